#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace tarvelon {

/// The sizes the icon is drawn in, in pixels; each is a multiple of the 16-pixel design.
inline constexpr std::array<int, 6> kIconSizesPx{16, 32, 48, 64, 128, 256};

/// Draws the program's icon, a small barcode label, at sizePx x sizePx. Every pixel is either
/// opaque or fully transparent. Precondition: sizePx is a positive multiple of 16.
QImage DrawIcon(int sizePx);

/// The icon in every size of kIconSizesPx. Needs a QGuiApplication.
QIcon AppIcon();

}  // namespace tarvelon
