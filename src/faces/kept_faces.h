#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/text_face.h"

// A font's face as the command line on Qt draws the human-readable line, kept per scale so
// that later draws print the line without Qt: written by the command line on Qt, loaded by
// whatever draws without it.
namespace tarvelon {

/// All that the renderer prints for valid data, and so all that a kept face holds: the 43
/// data characters of the line, and "_" before the check character.
std::u16string PrintedCharacters();

/// Writing: after draw has written a PNG with text (the human-readable line or the check
/// character) at scale, keeps the canvas font's face for that scale in the user's cache,
/// unless one this program kept still stands, so that the next such draw can run without Qt.
/// The capture is kept only when symbols drawn from it give the command line's own PNG files
/// byte for byte. Returns the face for scale, kept or captured now, or nullopt when there is
/// none. Never prints: a face not kept only means that the next draw runs on Qt again.
/// Runs on Qt (the canvas's font is Qt's).
std::optional<TextFace> KeepTextFace(int scale);

/// Loading, without Qt: the face kept for scale, when the program that kept it is of build
/// (a GNU build ID in hex) and everything the face depends on is as it was when it was kept
/// (face_records.h); nullopt otherwise, and for an empty build. Never blocks, never prints.
std::optional<TextFace> LoadTextFace(int scale, std::string_view build);

}  // namespace tarvelon
