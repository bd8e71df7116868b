#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/text_face.h"

// The human-readable line's font as the command line on Qt captured it, kept per scale in the
// user's cache so that draw can print the line without Qt. A kept face stands only while
// nothing that chose or drew it has changed: it names the files it came from (the Qt
// program and every library it had loaded, fontconfig's configuration, font and cache
// folders) with their inode, size and times, and the environment that steers Qt and
// fontconfig; any difference and the face is not used.
namespace tarvelon {

/// What a kept face depends on, beside its own bytes.
struct FaceProvenance {
    std::string maker;               ///< the program that captured it
    std::vector<std::string> paths;  ///< files and folders, present or not
};

/// The environment variables that can change which font Qt picks or how it draws it, as
/// "NAME=value", sorted. QT_QPA_PLATFORM is not among them: the command line sets it.
std::vector<std::string> FontEnvironment();

/// The face kept for scale, when the record is the user's own, whole, and everything it
/// depends on is as it was when the face was kept. Never prints.
std::optional<TextFace> LoadKeptFace(int scale);

/// Whether the folder for kept faces exists (made if need be) and takes new files.
bool FacesCanBeKept();

/// Whether a record for scale that maker made stands (as for LoadKeptFace), with a face or
/// with none. Another program (another version, which may capture more) keeps its own.
bool KeptRecordStands(int scale, const std::string& maker);

/// Keeps face for scale with what it depends on, or, with face null, that there is none for
/// as long as that stands; false when it cannot be written. Never prints.
bool KeepFace(int scale, const TextFace* face, const FaceProvenance& provenance);

}  // namespace tarvelon
