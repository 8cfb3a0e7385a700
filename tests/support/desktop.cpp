/*
 * Asks the X server directly, over Qt's own XCB connection, where a window's frame is, which
 * extents the window manager announced and which processes own windows, and sends the window
 * manager close and frame-extents requests. Each function first takes the connection from Qt's X11
 * native interface and gives an empty or false result when there is none, so the calls do nothing
 * off X11. Each reply is held through owned, and outermost's climb up the parent chain is what
 * frame_on_screen and wait_until_framed use to find the frame. The waits poll the server through
 * QTest::qWaitFor, which keeps Qt's event loop running between tries.
 */
#include "desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace rx42::testing::desktop {

namespace {

// XCB hands each reply over as a malloc'd block that the caller must free; wrapping it frees it on
// every return path, and a failed request's null reply becomes an empty pointer.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, &std::free);
}

// Null without a QGuiApplication or on a platform other than X11, which every caller turns into
// its empty result.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's ancestor that is a child of the root window: the frame, or the window itself.
// XCB_WINDOW_NONE when the window is gone.
xcb_window_t outermost(xcb_connection_t* c, xcb_window_t window, xcb_window_t* root = nullptr)
{
    // One server round trip per level: for a client window W reparented into frame F under root R,
    // W's parent is F, so the loop moves to F, whose parent is R, and F is returned; an
    // unreparented W returns at once.
    for (;;) {
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        // The query fails once the window has been destroyed.
        if (!tree)
            return XCB_WINDOW_NONE;
        if (root)
            *root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Viewable means mapped with every ancestor mapped; a failed request counts as not viewable.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

bool available()
{
    // A window manager is the client that redirects the root window's structure requests.
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // Only the first screen's root is checked.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    // all_event_masks is the union of every client's selection on the root, and the X server lets
    // only one client at a time select substructure redirect there.
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

QRect frame_on_screen(const QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->windowHandle())
        return {};
    // windowHandle is checked first so that winId is read only from a window that already has a
    // native handle.
    const xcb_window_t frame = outermost(c, xcb_window_t(window->winId()));
    if (frame == XCB_WINDOW_NONE)
        return {};
    // A child of the root: its position is the screen position.
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    if (!geometry)
        return {};
    const int border = geometry->border_width;
    // X places x and y at the outer corner of the border but leaves the border out of width and
    // height: a 800x600 frame with border 1 gives 802x602.
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

QMargins frame_extents(const QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->windowHandle())
        return {};
    const char name[] = "_NET_FRAME_EXTENTS";
    // only_if_exists is 1: if no client has interned the name, no window manager can have set the
    // property, and the result is null margins.
    const auto atom = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit cardinals are 16 bytes; a missing property, another type or another length gives
    // null margins.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {};
    const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    // The property is ordered left, right, top, bottom while QMargins takes left, top, right,
    // bottom: extents {1, 1, 20, 1} give QMargins(1, 20, 1, 1).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
}

bool wait_until_framed(const QWidget* window, int timeout_ms)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    return QTest::qWaitFor(
        [&]() {
            if (!window->windowHandle() || !viewable(c, xcb_window_t(window->winId())))
                return false;
            const xcb_window_t frame = outermost(c, xcb_window_t(window->winId()));
            // A frame other than the window itself means the window manager has reparented it; the
            // last test waits until Qt has taken in the frame geometry the server already has.
            return frame != xcb_window_t(window->winId()) && !frame_extents(window).isNull()
                   && window->frameGeometry() == frame_on_screen(window);
        },
        timeout_ms);
}

// True as soon as the message is flushed; it does not wait for the window to close.
bool request_close(const QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window->windowHandle())
        return false;
    static const char name[] = "_NET_CLOSE_WINDOW";
    const auto atom = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom->atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // from a pager: a user's request
    // Sent to the root with both substructure masks, so that the client holding substructure
    // redirect on the root, the window manager, receives it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // XCB buffers requests, and without the flush the message could stay unsent while the test
    // waits.
    xcb_flush(c);
    return true;
}

bool settle_window_manager(int timeout_ms)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const auto atom = [c](const char* name) {
        const auto reply =
            owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Never mapped: nothing of it shows.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const bool answered = QTest::qWaitFor(
        [&]() {
            const auto reply =
                owned(xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
            // Passes once the window manager has written the four cardinals onto the probe.
            return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16;
        },
        timeout_ms);
    // Destroyed whether or not the answer came, and flushed so the destroy reaches the server.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    QGuiApplication::sync();
    return answered;
}

QSet<qint64> processes_with_windows()
{
    QSet<qint64> pids;
    xcb_connection_t* c = connection();
    if (!c)
        return pids;
    const char name[] = "_NET_WM_PID";
    const auto atom = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return pids;
    QList<xcb_window_t> pending;
    // Starts from every screen's root; takeLast makes the walk depth-first, with two round trips
    // for each window on the display.
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem; xcb_screen_next(&roots))
        pending.append(roots.data->root);
    while (!pending.isEmpty()) {
        const xcb_window_t window = pending.takeLast();
        const auto pid = owned(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4)
            pids.insert(*static_cast<const quint32*>(xcb_get_property_value(pid.get())));
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        // A window destroyed since its parent was listed has no tree and is skipped.
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            pending.append(children[i]);
    }
    return pids;
}

QString save_screenshot(const QString& name)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window id 0 grabs the whole screen.
    const QPixmap shot = screen->grabWindow(0);
    const QString path = QDir::current().filePath(name + QStringLiteral(".png"));
    // Empty when the grab is null or the file cannot be written.
    return !shot.isNull() && shot.save(path) ? path : QString();
}

}  // namespace rx42::testing::desktop
