// The main window's life: creation, the browser's creation when the window is shown, the closing
// protocol and the component's signals connected to the window's handlers.

#include "gui/main_window/main_window.h"

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/shell/run_later.h"
#include "platform/shell/handler_connection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// A panel that fills a container of the form's layout.
BrowserPanel* fill_with_panel(QWidget* container)
{
    auto* panel = new BrowserPanel(container);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

}  // namespace

MainWindow::MainWindow(BrowserRuntime& runtime, Dialogs& dialogs, Startup startup, QWidget* parent)
    : QMainWindow(parent)
    , runtime_(runtime)
    , dialogs_(dialogs)
    , browser_component(runtime)
    , startup_(std::move(startup))
{
    ui.setup(this);
    lifecycle_ = std::make_unique<BrowserLifecycle>(browser_component, fill_with_panel(ui.browser_panel), *this, scheduler_);
    devtools_panel_ = fill_with_panel(ui.DevTools);
    bind_handlers();
    // F12 is taken from the application's events before any control sees it.
    qApp->installEventFilter(this);
    run_handler([this]() { finish_creation(); });
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    run_handler([this]() { about_to_be_destroyed(); });
}

void MainWindow::bind_handlers()
{
    const auto click = [this](QPushButton* button, void (MainWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler]() { run_handler([this, handler]() { (this->*handler)(); }); });
    };
    click(ui.BackBtn, &MainWindow::go_back);
    click(ui.ForwardBtn, &MainWindow::go_forward);
    click(ui.ReloadBtn, &MainWindow::reload_page);
    click(ui.StopBtn, &MainWindow::stop_loading);
    click(ui.GoBtn, &MainWindow::go_to_address);

    lifecycle_->creation_retry_timer().set_on_timer([this]() { retry_browser_creation(); });
    connect_handler(&lifecycle_->close_sentinel(), &Sentinel::closed, this, &MainWindow::sentinel_closed);

    // The component emits on the window thread, one event at a time in arrival order: the handlers
    // run inside that delivery (direct connections), each through run_handler (connect_handler).
    const BrowserComponent* c = &browser_component;
    connect_handler(c, &BrowserComponent::after_created, this, &MainWindow::browser_created);
    connect_handler(c, &BrowserComponent::close_requested, this, &MainWindow::browser_close_requested);
    connect_handler(c, &BrowserComponent::before_close, this, &MainWindow::browser_before_close);
    connect_handler(c, &BrowserComponent::fullscreen_mode_changed, this, &MainWindow::browser_full_screen_changed);
    connect_handler(c, &BrowserComponent::loading_state_changed, this, &MainWindow::browser_loading_state_changed);
    connect_handler(c, &BrowserComponent::loading_progress_changed, this, &MainWindow::browser_loading_progress_changed);
    connect_handler(c, &BrowserComponent::load_ended, this, &MainWindow::browser_load_ended);
    connect_handler(c, &BrowserComponent::load_failed, this, &MainWindow::browser_load_failed);
    connect_handler(c, &BrowserComponent::title_changed, this, &MainWindow::browser_title_changed);
    connect_handler(c, &BrowserComponent::status_message, this, &MainWindow::browser_status_message);
    connect_handler(c, &BrowserComponent::certificate_error, this, &MainWindow::browser_certificate_error);
    connect_handler(c, &BrowserComponent::render_process_terminated, this, &MainWindow::browser_renderer_ended);
}

// --- Creation ---------------------------------------------------------------------------------

void MainWindow::finish_creation()
{
    setWindowTitle(caption());
    // can_close and closing start clear with the lifecycle.
    ui.tabs->setCurrentWidget(ui.work_page);
    if (startup_.bind_browser_tools)
        startup_.bind_browser_tools(*this);
    // The trading automation and the settings file (window geometry first, then every other
    // setting), bound by the program's start-up.
    if (startup_.bind_and_read_settings)
        startup_.bind_and_read_settings(*this);
}

void MainWindow::about_to_be_destroyed()
{
    // The header lists and the navigation history are the context-menu tools' own and go with
    // them (children of the window).
}

// --- The browser ------------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        take_frame_off_the_first_size();
    }
    if (!event->spontaneous() && !changing_border_)
        run_handler([this]() { start_browser(); });
}

void MainWindow::start_browser()
{
    show_status_text(QStringLiteral("Initializing browser. Please wait..."));
    // WebRTC without non-proxied UDP: the page cannot learn the machine's addresses past a proxy.
    browser_component.set_webrtc_ip_handling_policy(3);
    browser_component.set_webrtc_multiple_routes(false);
    browser_component.set_webrtc_nonproxied_udp(false);
    lifecycle_->create_browser();
}

void MainWindow::retry_browser_creation()
{
    lifecycle_->retry_creation();
}

void MainWindow::browser_created(BrowserId browser)
{
    if (browser_component.is_same_browser(browser)) {
        run_later(this, [this]() { fit_panel_to_new_browser(); });
        return;
    }
    // A pop-up window the page opened carries the program's icon.
    browser_component.set_browser_window_icon(browser, QGuiApplication::windowIcon());
}

void MainWindow::fit_panel_to_new_browser()
{
    if (BrowserPanel* panel = browser_panel())
        panel->update_size();
}

// Both are asked for also while the window's members are made and when they go: the window's own
// resize and move events come from its construction on.
BrowserPanel* MainWindow::browser_panel() const
{
    return lifecycle_ ? lifecycle_->panel() : nullptr;
}

bool MainWindow::closing() const
{
    return lifecycle_ && lifecycle_->closing();
}

// --- Closing protocol ---------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close, asked by the user: what it would lose is asked first.
    if (event->spontaneous() && !may_close_at_users_request()) {
        event->ignore();
        return;
    }
    bool CanClose = false;
    run_handler([&]() { close_query(CanClose); });
    if (!CanClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool MainWindow::may_close_at_users_request()
{
    if (closing() || !question_before_closing)
        return true;
    bool yes = true;
    run_handler([&]() {
        const QString question = question_before_closing();
        yes = question.isEmpty() || dialogs_.question_box(question);
    });
    return yes;
}

void MainWindow::close_at_users_request()
{
    if (may_close_at_users_request())
        close();
}

void MainWindow::close_query(bool& CanClose)
{
    CanClose = lifecycle_->close_query();
}

void MainWindow::browser_close_requested(BrowserId browser, CloseBrowserAction& aAction)
{
    lifecycle_->browser_closing(browser, aAction);
}

void MainWindow::browser_before_close(BrowserId)
{
    lifecycle_->browser_gone();
}

void MainWindow::sentinel_closed()
{
    lifecycle_->sentinel_closed();
}

// --- The robot's page ------------------------------------------------------------------------------

void MainWindow::browser_renderer_ended(BrowserId browser, RendererEnd how, int exitCode)
{
    if (closing() || !browser_component.is_same_browser(browser))
        return;
    emit page_renderer_ended(how, exitCode, browser_component.document_url());
}

}  // namespace rx42
