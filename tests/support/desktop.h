#pragma once

// Looking at the desktop of a DESKTOP test (tests/support/with_openbox.sh: Xvfb with openbox):
// what the X server and the window manager, not Qt, say about a window, and screenshots.

#include <QMargins>
#include <QRect>
#include <QSet>
#include <QString>

class QWidget;

namespace rx42::testing::desktop {

// The test runs on an X display with a window manager (a DESKTOP test, or by hand through
// with_openbox.sh).
bool available();

// The outer rectangle of a top-level window on the screen as the X server has it: the window
// manager's frame window around it (the window itself when it has no frame). Null when the
// window is not on an X display.
QRect frame_on_screen(const QWidget* window);

// The frame the window manager announced for the window (_NET_FRAME_EXTENTS); null when none.
QMargins frame_extents(const QWidget* window);

// Waits until the window is shown in its frame: mapped, reparented by the window manager, its
// frame extents announced, and Qt's idea of the frame equal to the X server's.
bool wait_until_framed(const QWidget* window, int timeout_ms = 15000);

// An ordering barrier with the window manager, for checks that it did NOT do something (a late
// configure of a window). The window manager is another client of the X server and handles its
// events one at a time, in order: it is asked for the frame extents of a window made for the
// purpose (_NET_REQUEST_FRAME_EXTENTS), and once its answer is there, whatever it did before for
// other windows has reached the X server, and QGuiApplication::sync() then delivers the events
// that caused here. False when the window manager did not answer within `timeout_ms`.
bool settle_window_manager(int timeout_ms = 15000);

// The processes that own a window on the display, by the process id each window carries
// (_NET_WM_PID), framed or not, shown or hidden.
QSet<qint64> processes_with_windows();

// Asks the window manager to close the window, as its close button does (_NET_CLOSE_WINDOW): the
// window gets the window system's close request, never a call of close() of ours.
bool request_close(const QWidget* window);

// Saves a screenshot of the whole screen as <name>.png in the working folder and returns its
// path (empty when it could not be taken). Call it where a desktop test fails, while its windows
// are still up, so that the picture shows what a user would have seen.
QString save_screenshot(const QString& name);

}  // namespace rx42::testing::desktop
