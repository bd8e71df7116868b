#pragma once

#include <optional>
#include <string>
#include <string_view>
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
    std::string build;               ///< that program's build (its GNU build ID, in hex)
    std::vector<std::string> paths;  ///< files and folders, present or not
};

/// The environment variables that can change which font Qt picks or how it draws it, as
/// "NAME=value", sorted. QT_QPA_PLATFORM is not among them: the command line sets it.
std::vector<std::string> FontEnvironment();

/// A record that stands: the program that kept it, and its face (none when it keeps that
/// there is none).
struct KeptRecord {
    std::string maker;
    std::string build;
    std::optional<TextFace> face;
};

/// The record kept for scale, when its folder and it are the user's own (see KeepFace), it
/// is whole, and everything it depends on is as it was when it was kept. Never blocks (a
/// FIFO in its place is no record) and never prints.
std::optional<KeptRecord> LoadKeptRecord(int scale);

/// Whether faces can be kept: the folder exists (made with mode 0700 if need be), is a
/// directory of the user's own that no one else may enter, and its disk has room for a
/// record. Once false, or once KeepFace failed, it stays false for the rest of the process.
bool FacesCanBeKept();

/// Keeps face for scale with what it depends on, or, with face null, that there is none for
/// as long as that stands; false when it cannot be written. The record is written into a new
/// file of that folder and renamed over the old one there, never through a link. Never
/// prints.
bool KeepFace(int scale, const TextFace* face, const FaceProvenance& provenance);

}  // namespace tarvelon
