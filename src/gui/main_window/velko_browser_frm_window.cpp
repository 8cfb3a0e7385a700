// The window itself: geometry, moves, the F12 key, full-screen pages and the developer tools.

#include "gui/main_window/velko_browser_frm.h"

#include "platform/browser/browser_panel.h"
#include "core/common/handler_guard.h"
#include "gui/main_window/dock_splitter.h"
#include "gui/main_window/panel_status_bar.h"
#include "platform/os/os.h"
#include "platform/shell/run_later.h"

#include <QKeyEvent>
#include <QTabWidget>

namespace rx42 {

// --- Geometry -----------------------------------------------------------------------------------

int TVelkoBrowserFrm::left() const
{
    return frameGeometry().x();
}

int TVelkoBrowserFrm::top() const
{
    return frameGeometry().y();
}

int TVelkoBrowserFrm::height() const
{
    return frameGeometry().height();
}

int TVelkoBrowserFrm::width() const
{
    return frameGeometry().width();
}

void TVelkoBrowserFrm::set_left(int left)
{
    move(left, frameGeometry().y());
}

void TVelkoBrowserFrm::set_top(int top)
{
    move(frameGeometry().x(), top);
}

// Before the first show the frame is not known: the size given then is the outer size, and the
// first show takes the frame off it (take_frame_off_the_first_size).
void TVelkoBrowserFrm::set_height(int height)
{
    const int frame = frameGeometry().height() - QWidget::height();
    resize(QWidget::width(), qMax(0, height - frame));
}

void TVelkoBrowserFrm::set_width(int width)
{
    const int frame = frameGeometry().width() - QWidget::width();
    resize(qMax(0, width - frame), QWidget::height());
}

void TVelkoBrowserFrm::take_frame_off_the_first_size()
{
    // The show event comes before the window is mapped, and before the window manager has told
    // Qt the frame: ask for the frame now, so that the window appears at its outer size at once.
    constexpr int frame_answer_timeout_ms = 1000;
    const QSize outer = QWidget::size();
    if (const std::optional<QMargins> frame = os::frame_before_first_show(windowHandle(), frame_answer_timeout_ms)) {
        if (!frame->isNull())
            resize(outer.shrunkBy(*frame));
        return;
    }
    // A window manager that does not tell the frame in advance: the window takes its outer size
    // once the frame is known.
    outer_size_pending_ = outer;
}

void TVelkoBrowserFrm::frame_may_have_changed()
{
    const QSize frame = frameGeometry().size() - QWidget::size();
    if (outer_size_pending_.isValid() && !frame.isNull()) {
        const QSize outer = outer_size_pending_;
        outer_size_pending_ = QSize();
        resize(outer - frame);
    }
    // FormResize places the browser panel by the outer height; the frame can become known
    // without a resize.
    if (height() != form_resize_height_)
        run_handler([this]() { FormResize(); });
}

void TVelkoBrowserFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    run_handler([this]() { FormResize(); });
}

void TVelkoBrowserFrm::FormResize()
{
    if (!CEFWindowParent1())
        return;
    QWidget* panel = ui.CEFWindowParent1;
    const int top = panel->y();
    // The window's height with its frame.
    form_resize_height_ = height();
    panel->setGeometry(10, top, ui.PageControl1->width() - 40, form_resize_height_ - top - 100);
}

void TVelkoBrowserFrm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    Chromium1.notify_move_or_resize_started();
    // The window manager frames a window by moving it into its frame.
    frame_may_have_changed();
}

// --- F12 ----------------------------------------------------------------------------------------

bool TVelkoBrowserFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    bool handled = false;
    run_handler([&]() { handled = ApplicationEvents1Message(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

bool TVelkoBrowserFrm::ApplicationEvents1Message(QObject* receiver, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F12)
        return false;
    // Keys typed into a page belong to the browser: F12 works while a control of a window has
    // the keyboard focus.
    if (is_in_browser_view(qobject_cast<QWidget*>(receiver)))
        return false;
    if (!receiver->isWidgetType())
        return false;
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
        // The panel's own state, whichever tab is in front. F12 inspects no element.
        if (!ui.DevTools->isHidden())
            run_later(this, [this]() { hide_devtools_and_focus_page(); });
        else
            run_later(this, [this]() { show_devtools(std::nullopt); });
    }
    return true;
}

// --- Developer tools ------------------------------------------------------------------------------

void TVelkoBrowserFrm::show_devtools(const std::optional<QPoint>& point)
{
    ui.Splitter1->show();
    ui.DevTools->show();
    ui.DevTools->setFixedWidth(frameGeometry().width() / 4);
    Chromium1.show_dev_tools(point, devtools_panel_);
    emit devtools_shown(point);
}

void TVelkoBrowserFrm::hide_devtools()
{
    Chromium1.close_dev_tools(devtools_panel_);
    ui.Splitter1->hide();
    ui.DevTools->hide();
    ui.DevTools->setFixedWidth(0);
}

void TVelkoBrowserFrm::hide_devtools_and_focus_page()
{
    hide_devtools();
    Chromium1.set_focus(true);
}

// --- Full screen ----------------------------------------------------------------------------------

void TVelkoBrowserFrm::Chromium1FullScreenModeChange(BrowserId browser, bool fullscreen)
{
    if (!Chromium1.is_same_browser(browser))
        return;
    // Changing the border shows the window anew; that is not a new FormShow.
    changing_border_ = true;
    if (fullscreen) {
        ui.StatusBar1->hide();
        if (isMaximized())
            showNormal();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showMaximized();
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                       | Qt::WindowCloseButtonHint);
        showNormal();
        ui.StatusBar1->show();
    }
    changing_border_ = false;
}

}  // namespace rx42
