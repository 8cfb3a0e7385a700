#pragma once

#include <QIcon>
#include <QPixmap>

namespace rx42 {

// The program's icon drawn at one size (square, transparent corners). Needs a QGuiApplication.
// The window's icon and the package's theme icons are drawn by it.
QPixmap program_icon_pixmap(int size);
// The program's icon at the sizes a window, its pop-ups and the tray ask for.
QIcon program_icon();

}  // namespace rx42
