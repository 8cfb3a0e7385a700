// The window itself: geometry, moves, the F12 key, full-screen pages and the developer tools.

#include "gui/main_window/main_window.h"

#include "platform/browser/browser_panel.h"
#include "core/common/handler_guard.h"
#include "gui/widgets/dock_splitter.h"
#include "gui/widgets/panel_status_bar.h"
#include "platform/os/os.h"
#include "platform/shell/run_later.h"

#include <QKeyEvent>
#include <QTabWidget>

namespace rx42 {

// --- Geometry -----------------------------------------------------------------------------------

int MainWindow::left() const
{
    return frameGeometry().x();
}

int MainWindow::top() const
{
    return frameGeometry().y();
}

int MainWindow::height() const
{
    return frameGeometry().height();
}

int MainWindow::width() const
{
    return frameGeometry().width();
}

void MainWindow::set_left(int left)
{
    move(left, frameGeometry().y());
}

void MainWindow::set_top(int top)
{
    move(frameGeometry().x(), top);
}

// Before the first show the frame is not known: the size given then is the outer size, and the
// first show takes the frame off it (take_frame_off_the_first_size).
void MainWindow::set_height(int height)
{
    const int frame = frameGeometry().height() - QWidget::height();
    resize(QWidget::width(), qMax(0, height - frame));
}

void MainWindow::set_width(int width)
{
    const int frame = frameGeometry().width() - QWidget::width();
    resize(qMax(0, width - frame), QWidget::height());
}

void MainWindow::take_frame_off_the_first_size()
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

void MainWindow::frame_may_have_changed()
{
    const QSize frame = frameGeometry().size() - QWidget::size();
    if (outer_size_pending_.isValid() && !frame.isNull()) {
        const QSize outer = outer_size_pending_;
        outer_size_pending_ = QSize();
        resize(outer - frame);
    }
    // place_browser_panel places the browser panel by the outer height; the frame can become known
    // without a resize.
    if (height() != form_resize_height_)
        run_handler([this]() { place_browser_panel(); });
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    run_handler([this]() { place_browser_panel(); });
}

void MainWindow::place_browser_panel()
{
    if (!browser_panel())
        return;
    QWidget* panel = ui.browser_panel;
    const int top = panel->y();
    // The window's height with its frame.
    form_resize_height_ = height();
    panel->setGeometry(10, top, ui.tabs->width() - 40, form_resize_height_ - top - 100);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    browser_component.notify_move_or_resize_started();
    // The window manager frames a window by moving it into its frame.
    frame_may_have_changed();
}

// --- F12 ----------------------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    bool handled = false;
    run_handler([&]() { handled = filter_application_key(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

bool MainWindow::filter_application_key(QObject* receiver, QEvent* event)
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

void MainWindow::show_devtools(const std::optional<QPoint>& point)
{
    ui.devtools_splitter->show();
    ui.DevTools->show();
    ui.DevTools->setFixedWidth(frameGeometry().width() / 4);
    browser_component.show_dev_tools(point, devtools_panel_);
    emit devtools_shown(point);
}

void MainWindow::hide_devtools()
{
    browser_component.close_dev_tools(devtools_panel_);
    ui.devtools_splitter->hide();
    ui.DevTools->hide();
    ui.DevTools->setFixedWidth(0);
}

void MainWindow::hide_devtools_and_focus_page()
{
    hide_devtools();
    browser_component.set_focus(true);
}

// --- Full screen ----------------------------------------------------------------------------------

void MainWindow::browser_full_screen_changed(BrowserId browser, bool fullscreen)
{
    if (!browser_component.is_same_browser(browser))
        return;
    // Changing the border shows the window anew; that is not a new start_browser.
    changing_border_ = true;
    if (fullscreen) {
        ui.status_bar->hide();
        if (isMaximized())
            showNormal();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showMaximized();
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                       | Qt::WindowCloseButtonHint);
        showNormal();
        ui.status_bar->show();
    }
    changing_border_ = false;
}

}  // namespace rx42
