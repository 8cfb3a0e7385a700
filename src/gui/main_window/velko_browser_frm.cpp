// The main window's life: creation, the browser's creation when the window is shown, the closing
// protocol and the component's signals connected to the window's handlers.

#include "gui/main_window/velko_browser_frm.h"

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

TVelkoBrowserFrm::TVelkoBrowserFrm(BrowserRuntime& runtime, Dialogs& dialogs, Startup startup, QWidget* parent)
    : QMainWindow(parent)
    , runtime_(runtime)
    , dialogs_(dialogs)
    , Chromium1(runtime)
    , startup_(std::move(startup))
{
    ui.setup(this);
    lifecycle_ = std::make_unique<BrowserLifecycle>(Chromium1, fill_with_panel(ui.CEFWindowParent1), *this, scheduler_);
    devtools_panel_ = fill_with_panel(ui.DevTools);
    bind_handlers();
    // F12 is taken from the application's events before any control sees it.
    qApp->installEventFilter(this);
    run_handler([this]() { FormCreate(); });
}

TVelkoBrowserFrm::~TVelkoBrowserFrm()
{
    qApp->removeEventFilter(this);
    run_handler([this]() { FormDestroy(); });
}

void TVelkoBrowserFrm::bind_handlers()
{
    const auto click = [this](QPushButton* button, void (TVelkoBrowserFrm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler]() { run_handler([this, handler]() { (this->*handler)(); }); });
    };
    click(ui.BackBtn, &TVelkoBrowserFrm::BackBtnClick);
    click(ui.ForwardBtn, &TVelkoBrowserFrm::ForwardBtnClick);
    click(ui.ReloadBtn, &TVelkoBrowserFrm::ReloadBtnClick);
    click(ui.StopBtn, &TVelkoBrowserFrm::StopBtnClick);
    click(ui.GoBtn, &TVelkoBrowserFrm::GoBtnClick);

    lifecycle_->Timer1().set_on_timer([this]() { Timer1Timer(); });
    connect_handler(&lifecycle_->CEFSentinel1(), &Sentinel::closed, this, &TVelkoBrowserFrm::CEFSentinel1Close);

    // The component emits on the window thread, one event at a time in arrival order: the handlers
    // run inside that delivery (direct connections), each through run_handler (connect_handler).
    const BrowserComponent* c = &Chromium1;
    connect_handler(c, &BrowserComponent::after_created, this, &TVelkoBrowserFrm::Chromium1AfterCreated);
    connect_handler(c, &BrowserComponent::close_requested, this, &TVelkoBrowserFrm::Chromium1Close);
    connect_handler(c, &BrowserComponent::before_close, this, &TVelkoBrowserFrm::Chromium1BeforeClose);
    connect_handler(c, &BrowserComponent::fullscreen_mode_changed, this, &TVelkoBrowserFrm::Chromium1FullScreenModeChange);
    connect_handler(c, &BrowserComponent::loading_state_changed, this, &TVelkoBrowserFrm::Chromium1LoadingStateChange);
    connect_handler(c, &BrowserComponent::loading_progress_changed, this, &TVelkoBrowserFrm::Chromium1LoadingProgressChange);
    connect_handler(c, &BrowserComponent::load_ended, this, &TVelkoBrowserFrm::Chromium1LoadEnd);
    connect_handler(c, &BrowserComponent::load_failed, this, &TVelkoBrowserFrm::Chromium1LoadError);
    connect_handler(c, &BrowserComponent::title_changed, this, &TVelkoBrowserFrm::Chromium1TitleChange);
    connect_handler(c, &BrowserComponent::status_message, this, &TVelkoBrowserFrm::Chromium1StatusMessage);
    connect_handler(c, &BrowserComponent::certificate_error, this, &TVelkoBrowserFrm::Chromium1CertificateError);
    connect_handler(c, &BrowserComponent::render_process_terminated, this, &TVelkoBrowserFrm::Chromium1RenderProcessTerminated);
}

// --- Creation ---------------------------------------------------------------------------------

void TVelkoBrowserFrm::FormCreate()
{
    setWindowTitle(caption());
    // can_close and closing start clear with the lifecycle.
    ui.PageControl1->setCurrentWidget(ui.TabSheet1);
    if (startup_.bind_browser_tools)
        startup_.bind_browser_tools(*this);
    // The trading automation and the settings file (window geometry first, then every other
    // setting), bound by the program's start-up.
    if (startup_.bind_and_read_settings)
        startup_.bind_and_read_settings(*this);
}

void TVelkoBrowserFrm::FormDestroy()
{
    // The header lists and the navigation history are the context-menu tools' own and go with
    // them (children of the window).
}

// --- The browser ------------------------------------------------------------------------------

void TVelkoBrowserFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        take_frame_off_the_first_size();
    }
    if (!event->spontaneous() && !changing_border_)
        run_handler([this]() { FormShow(); });
}

void TVelkoBrowserFrm::FormShow()
{
    show_status_text(QStringLiteral("Initializing browser. Please wait..."));
    // WebRTC without non-proxied UDP: the page cannot learn the machine's addresses past a proxy.
    Chromium1.set_webrtc_ip_handling_policy(3);
    Chromium1.set_webrtc_multiple_routes(false);
    Chromium1.set_webrtc_nonproxied_udp(false);
    lifecycle_->create_browser();
}

void TVelkoBrowserFrm::Timer1Timer()
{
    lifecycle_->retry_creation();
}

void TVelkoBrowserFrm::Chromium1AfterCreated(BrowserId browser)
{
    if (Chromium1.is_same_browser(browser)) {
        run_later(this, [this]() { BrowserCreatedMsg(); });
        return;
    }
    // A pop-up window the page opened carries the program's icon.
    Chromium1.set_browser_window_icon(browser, QGuiApplication::windowIcon());
}

void TVelkoBrowserFrm::BrowserCreatedMsg()
{
    if (BrowserPanel* panel = CEFWindowParent1())
        panel->update_size();
}

// Both are asked for also while the window's members are made and when they go: the window's own
// resize and move events come from its construction on.
BrowserPanel* TVelkoBrowserFrm::CEFWindowParent1() const
{
    return lifecycle_ ? lifecycle_->panel() : nullptr;
}

bool TVelkoBrowserFrm::closing() const
{
    return lifecycle_ && lifecycle_->closing();
}

// --- Closing protocol ---------------------------------------------------------------------------

void TVelkoBrowserFrm::closeEvent(QCloseEvent* event)
{
    // The window manager's close, asked by the user: what it would lose is asked first.
    if (event->spontaneous() && !may_close_at_users_request()) {
        event->ignore();
        return;
    }
    bool CanClose = false;
    run_handler([&]() { FormCloseQuery(CanClose); });
    if (!CanClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool TVelkoBrowserFrm::may_close_at_users_request()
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

void TVelkoBrowserFrm::close_at_users_request()
{
    if (may_close_at_users_request())
        close();
}

void TVelkoBrowserFrm::FormCloseQuery(bool& CanClose)
{
    CanClose = lifecycle_->close_query();
}

void TVelkoBrowserFrm::Chromium1Close(BrowserId browser, TCefCloseBrowserAction& aAction)
{
    lifecycle_->browser_closing(browser, aAction);
}

void TVelkoBrowserFrm::Chromium1BeforeClose(BrowserId)
{
    lifecycle_->browser_gone();
}

void TVelkoBrowserFrm::CEFSentinel1Close()
{
    lifecycle_->sentinel_closed();
}

// --- The robot's page ------------------------------------------------------------------------------

void TVelkoBrowserFrm::Chromium1RenderProcessTerminated(BrowserId browser, RendererEnd how, int exitCode)
{
    if (closing() || !Chromium1.is_same_browser(browser))
        return;
    emit page_renderer_ended(how, exitCode, Chromium1.document_url());
}

}  // namespace rx42
