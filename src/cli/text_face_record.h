#pragma once

#include <optional>
#include <string>

#include "render/text_face.h"

namespace tarvelon {

/// All that the renderer prints for valid data, and so all that a kept face holds: the 43
/// data characters of the line, and "_" before the check character.
std::u16string PrintedCharacters();

/// After draw has written a PNG with text (the human-readable line or the check character)
/// at scale, keeps the canvas font's face for that scale (see text_face_cache.h), unless one
/// this program kept still stands, so that the next such draw can run without Qt. The
/// capture is kept only when symbols drawn from it give the command line's own PNG files
/// byte for byte. Returns the face for scale, kept or captured now, or nullopt when there is
/// none. Never prints: a face not kept only means that the next draw runs on Qt again.
std::optional<TextFace> KeepTextFaceFor(int scale);

}  // namespace tarvelon
