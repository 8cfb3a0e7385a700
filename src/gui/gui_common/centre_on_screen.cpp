/*
 * Centres a window's whole frame, title bar included, on the usable area of the screen it is on.
 */
#include "gui/gui_common/centre_on_screen.h"

#include <QScreen>
#include <QWidget>

namespace rx42 {

void centre_on_screen(QWidget* window)
{
    // A window without a screen is left where it is.
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

}  // namespace rx42
