/*
 * Owns every web view and page of the component in browsers_, keyed by counter ids. There is at
 * most one main browser, held in pending_ until its posted creation event and in current_ after
 * it, plus any number of pop-ups. Page callbacks and signals become the component's signals.
 * Closing takes two steps: request_close marks the browser closing, cancels its dialogs and, once
 * the modal loops have settled, posts close_requested and applies the host's action. The browser
 * is dropped only when its view is destroyed (browser_gone). Scripts, frames, dialogs and printing
 * go to helper objects wired in the constructor.
 */
#include "platform/browser/browser_component_p.h"

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/downloads/download_watch.h"
#include "platform/inspection/developer_tools.h"
#include "platform/inspection/inspection_channel.h"
#include "platform/inspection/main_frame_headers.h"
#include "platform/network/connection_preferences.h"
#include "platform/browser/window_thread_queue.h"
#include "platform/browser/robot_scripts.h"
#include "platform/browser/modal_loops.h"
#include "platform/browser/frame_tracker.h"

#include <QAuthenticator>
#include <QCloseEvent>
#include <QMetaMethod>
#include <QVBoxLayout>

#include <memory>
#include <QWebEngineCertificateError>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace rx42 {

namespace {

// Ids start at 1 and are never reused within a process, so 0 can mean no browser in current_,
// pending_ and post_answer.
BrowserId next_browser_id()
{
    static BrowserId last = 0;
    return ++last;
}

// The top-level window of a pop-up browser. Closing it asks the component to close the
// browser; the component destroys the window when the browser goes.
class PopupWindow final : public QWidget {
public:
    explicit PopupWindow(std::function<bool()> close_requested)
        : close_requested_(std::move(close_requested))
    {
        // The window is not deleted when it closes; the component deletes it in
        // apply_close_action, browser_gone or its destructor.
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    void host(QWidget* view) { layout()->addWidget(view); }

    // Set by the component when the browser may go: the window then closes for real.
    bool released = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // A released window, or one whose browser is already gone (the callback returns false),
        // closes at once. Otherwise the close is ignored and the callback has started
        // request_close, which later closes the window with released set.
        if (released || !close_requested_()) {
            event->accept();
            return;
        }
        event->ignore();
    }

private:
    std::function<bool()> close_requested_;
};

}  // namespace

// --- Pages and views --------------------------------------------------------------------------

void BrowserComponent::WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                                         int line, const QString& source)
{
    // Levels other than warning and error are reported as info.
    int severity = CONSOLE_INFO;
    if (level == WarningMessageLevel)
        severity = CONSOLE_WARNING;
    else if (level == ErrorMessageLevel)
        severity = CONSOLE_ERROR;
    owner_.page_console_message(id, severity, message, line, source);
}

QWebEnginePage* BrowserComponent::WebPage::createWindow(WebWindowType)
{
    // A window the page opens becomes a pop-up browser; a null result refuses it.
    return owner_.create_popup(id);
}

bool BrowserComponent::WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    bool cancel = false;
    const QString address = url.toString();
    // cancel starts false, so the navigation goes on unless a before_browse handler sets it.
    run_handler([&]() { emit owner_.before_browse(id, address, isMainFrame, type == NavigationTypeRedirect, cancel); });
    return !cancel;
}

void BrowserComponent::WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    // The alert's result is ignored; only confirm and prompt return theirs.
    owner_.page_javascript_dialog(id, JSDIALOGTYPE_ALERT, securityOrigin, msg, QString(), nullptr);
}

bool BrowserComponent::WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return owner_.page_javascript_dialog(id, JSDIALOGTYPE_CONFIRM, securityOrigin, msg, QString(), nullptr);
}

bool BrowserComponent::WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                                 const QString& defaultValue, QString* result)
{
    return owner_.page_javascript_dialog(id, JSDIALOGTYPE_PROMPT, securityOrigin, msg, defaultValue, result);
}

// --- Life cycle -------------------------------------------------------------------------------

BrowserComponent::BrowserComponent(BrowserRuntime& runtime, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , events_(std::make_unique<WindowThreadQueue>())
    , inspection_(std::make_unique<InspectionChannel>(runtime))
    , connection_(std::make_unique<ConnectionPreferences>(runtime))
    , downloads_(make_download_watch())
    , page_tools_(std::make_unique<PageTools>())
    , scripts_(std::make_unique<RobotScripts>())
    , frames_(std::make_unique<FrameTracker>(*inspection_, FrameTracker::Owner{
          [this](BrowserId id) { return page_of(id); },
          [this]() { return current_; },
          [this]() { return initialized(); },
          [&runtime]() { return runtime.frame_reports(); }}))
    , modal_(std::make_unique<ModalLoops>([this](BrowserId id) { return open_view(id); },
                                          [&runtime]() { return runtime.enable_print_preview(); }))
{
    // Every script answer goes through post_answer, which drops answers for browsers that are
    // closing or gone.
    connect(scripts_.get(), &RobotScripts::answered, this, &BrowserComponent::post_answer);
    connect(frames_.get(), &FrameTracker::sub_frame_loaded, this,
            [this](BrowserId id, const FrameInfo& frame) { raise_load_end(id, frame, 0); });
    connect(frames_.get(), &FrameTracker::sub_frame_failed, this, &BrowserComponent::raise_sub_frame_failed);
    wire_inspection();
}

BrowserComponent::~BrowserComponent()
{
    // Pages about to go may still call back the results of scripts in flight.
    destroying_ = true;
    downloads_->end();
    inspection_->detach();
    // Pages go before the runtime's profile: destroy every view (its page is its child) now.
    const Browser* b = current();
    // The developer tools are discarded for the current page while it still exists.
    dev_tools_->discard(b ? b->page.data() : nullptr);
    for (auto& [id, browser] : browsers_) {
        // Disconnecting first keeps a view's destroyed signal from reaching browser_gone, which
        // would erase from browsers_ while this loop walks it.
        if (browser->view)
            browser->view->disconnect(this);
        if (browser->page)
            browser->page->disconnect(this);
        frames_->forget(id);
        // Deleting a pop-up's window deletes the view it hosts; a main browser's view is deleted
        // directly.
        if (browser->popup_window)
            delete browser->popup_window;
        else
            delete browser->view;
    }
    browsers_.clear();
    // The request interceptor (connection_) goes after the pages it serves.
}

BrowserComponent::Browser* BrowserComponent::find(BrowserId browser) const
{
    const auto it = browsers_.find(browser);
    return it == browsers_.end() ? nullptr : it->second.get();
}

BrowserComponent::Browser* BrowserComponent::current() const
{
    return current_ ? find(current_) : nullptr;
}

bool BrowserComponent::create_browser(BrowserPanel* panel)
{
    // Allows a single main browser: refuses while one exists or is still being created, and before
    // the runtime's global context is up.
    if (!panel || !runtime_.global_context_initialized() || current_ || pending_)
        return false;
    // The view is created without a parent and handed to the panel; the page is the view's child.
    auto* view = new WebView(*this, nullptr);
    auto* page = new WebPage(*this, runtime_.profile(), view);
    Browser& browser = *add_browser(view, page, false);
    pending_ = browser.id;
    view->setPage(page);
    panel->set_child_window(view);
    inspection_->attach(page);
    downloads_->watch(runtime_.profile());

    const BrowserId id = browser.id;
    // The browser becomes current only in this posted event, after create_browser has returned. If
    // the browser went in between, the event does nothing, and pending_ was already cleared by
    // browser_gone.
    post([this, id]() {
        if (!find(id))
            return;
        pending_ = 0;
        current_ = id;
        emit after_created(id);
    });
    // A new browser shows an empty page.
    page->load(QUrl(QStringLiteral("about:blank")));
    return true;
}

BrowserComponent::Browser* BrowserComponent::add_browser(QWebEngineView* view, QWebEnginePage* page, bool popup)
{
    auto owned = std::make_unique<Browser>();
    Browser& browser = *owned;
    browser.id = next_browser_id();
    browser.view = view;
    browser.page = page;
    browser.popup = popup;
    // The casts hold because both callers pass a WebView and a WebPage.
    static_cast<WebView*>(view)->id = browser.id;
    static_cast<WebPage*>(page)->id = browser.id;
    browsers_.emplace(browser.id, std::move(owned));

    QWebEngineSettings* settings = page->settings();
    // Failed loads show the runtime's error page until the host loads its own; sub-frame
    // failures are recognised by it (frame_tracker.cpp).
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    // PDF documents always open in the built-in viewer.
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // Pop-ups open on a user's gesture only (a click); a page's own window.open() is blocked, as
    // desktop browsers block it.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Per browser Qt WebEngine can only keep WebRTC to the public interface; the stronger
    // policies come from the runtime's start-up switch (BrowserRuntime).
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, webrtc_ip_handling_policy_ != 0);
    // The custom header goes with every request of every browser of the component.
    page->setUrlRequestInterceptor(connection_->interceptor());

    frames_->watch(browser.id, *page);
    wire(browser);
    return &browser;
}

void BrowserComponent::wire(Browser& browser)
{
    const BrowserId id = browser.id;
    QWebEnginePage* page = browser.page;
    // The view's destruction is where a browser is dropped from browsers_; every handler below
    // captures only the id and looks the browser up again.
    connect(browser.view, &QObject::destroyed, this, [this, id]() { browser_gone(id); });
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, id](const QWebEngineLoadingInfo& info) { loading_changed(id, info); });
    connect(page, &QWebEnginePage::loadProgress, this,
            [this, id](int percent) { raise(&BrowserComponent::loading_progress_changed, id, percent / 100.0); });
    connect(page, &QWebEnginePage::titleChanged, this,
            [this, id](const QString& title) { raise(&BrowserComponent::title_changed, id, title); });
    connect(page, &QWebEnginePage::linkHovered, this,
            [this, id](const QString& url) { raise(&BrowserComponent::status_message, id, url); });
    connect(page, &QWebEnginePage::certificateError, this,
            [this, id](const QWebEngineCertificateError& error) { page_certificate_error(id, error); });
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this, id](QWebEngineFullScreenRequest request) {
        const bool fullscreen = request.toggleOn();
        // Every full-screen request is accepted; the host only learns the new mode.
        request.accept();
        raise(&BrowserComponent::fullscreen_mode_changed, id, fullscreen);
    });
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, id]() { request_close(id); });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this, id](const QUrl& url, QAuthenticator* authenticator, const QString& host) {
                proxy_authentication(id, url, authenticator, host);
            });
    connect(page, &QWebEnginePage::printRequested, this, [this, id]() { page_print_requested(id); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, id](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                page_renderer_ended(id, int(status), exit_code);
            });
}

QWebEnginePage* BrowserComponent::create_popup(BrowserId opener)
{
    if (!find(opener) || !runtime_.profile())
        return nullptr;
    // The close callback is built before add_browser hands out the id, so it reads it through this
    // shared cell. Until the id is stored the cell holds 0, find finds nothing, and a close is
    // accepted at once.
    auto popup_id = std::make_shared<BrowserId>(0);
    auto* popup = new PopupWindow([this, popup_id]() {
        if (!find(*popup_id))
            return false;
        request_close(*popup_id);
        return true;
    });
    auto* view = new WebView(*this, popup);
    auto* page = new WebPage(*this, runtime_.profile(), view);
    Browser& browser = *add_browser(view, page, true);
    const BrowserId id = browser.id;
    *popup_id = id;
    browser.popup_window = popup;
    popup->host(view);
    view->setPage(page);
    // A default size until the page asks for a geometry; requests with a zero width or height are
    // ignored.
    popup->resize(800, 600);
    connect(page, &QWebEnginePage::geometryChangeRequested, popup, [popup](const QRect& geometry) {
        if (geometry.width() > 0 && geometry.height() > 0)
            popup->resize(geometry.size());
    });
    popup->show();
    // A pop-up's creation is reported a turn later, like the main browser's, but it never becomes
    // current_.
    post([this, id]() {
        if (find(id))
            emit after_created(id);
    });
    return page;
}

bool BrowserComponent::first_load_ended() const
{
    const Browser* b = current();
    return b && b->first_load_ended;
}

bool BrowserComponent::initialized() const
{
    const Browser* b = current();
    return b && !b->closing;
}

BrowserId BrowserComponent::browser_id() const
{
    return current_;
}

bool BrowserComponent::is_same_browser(BrowserId browser) const
{
    // Id 0 never counts as the same browser.
    return initialized() && browser != 0 && browser == current_;
}

void BrowserComponent::close_browser(bool force_close)
{
    Browser* b = current();
    if (!b || b->closing)
        return;
    // A forced close, or a browser without a page, skips the page's beforeunload and starts the
    // close directly.
    if (!force_close && b->page) {
        // The page may keep itself open (beforeunload); when it agrees the runtime raises
        // windowCloseRequested, which continues below.
        b->page->triggerAction(QWebEnginePage::RequestClose);
        return;
    }
    request_close(b->id);
}

void BrowserComponent::request_close(BrowserId id)
{
    Browser* b = find(id);
    if (!b || b->closing)
        return;
    // Set first: a second request returns above, and open_view gives no view from now on, so no
    // new dialog or print starts.
    b->closing = true;
    // browser_closed_ stays set until a host cancels the close; post_answer uses it for answers
    // asked for without a browser.
    if (id == current_)
        browser_closed_ = true;
    // Its dialogs are cancelled; the browser goes once their loops have left the stack.
    modal_->cancel(id);
    // The close waits until the cancelled dialogs' loops have left the stack, then one more posted
    // turn. close_requested thus runs outside any dialog, and the action defaults to cbaClose when
    // the handler leaves it alone.
    modal_->when_settled([this, id]() {
        post([this, id]() {
            if (!find(id))
                return;
            CloseBrowserAction action = cbaClose;
            run_handler([&]() { emit close_requested(id, action); });
            apply_close_action(id, action);
        });
    });
    // The component's browser takes the pop-ups with it.
    if (id == current_ || id == pending_) {
        QVector<BrowserId> popups;
        for (const auto& [other, browser] : browsers_) {
            if (browser->popup)
                popups.append(other);
        }
        for (BrowserId popup : popups)
            request_close(popup);
    }
}

// --- Page dialogs -----------------------------------------------------------------------------

bool BrowserComponent::page_javascript_dialog(BrowserId id, TCefJsDialogType type, const QUrl& origin,
                                              const QString& message, const QString& default_text, QString* answer)
{
    // An unknown or closing browser gets no dialog: confirm and prompt then answer false.
    if (!open_view(id))
        return false;
    bool suppress = false;
    run_handler([&]() { emit javascript_dialog(id, origin.toString(), type, message, suppress); });
    // The view is looked up again after the handler, which may have started closing the browser.
    QWebEngineView* view = suppress ? nullptr : open_view(id);
    if (!view)
        return false;
    return modal_->page_dialog(id, view, type, origin.toString(), message, default_text, answer);
}

void BrowserComponent::page_print_requested(BrowserId id)
{
    // When anything is connected to print_requested the host decides what to do; otherwise the
    // page is printed directly.
    if (isSignalConnected(QMetaMethod::fromSignal(&BrowserComponent::print_requested))) {
        raise(&BrowserComponent::print_requested, id);
        return;
    }
    print(id);
}

bool BrowserComponent::print(BrowserId browser)
{
    // 0 means the current browser.
    const BrowserId id = browser ? browser : current_;
    if (!open_view(id))
        return false;
    return modal_->print(id);
}

bool BrowserComponent::printing() const
{
    return modal_->printing() != 0;
}

void BrowserComponent::apply_close_action(BrowserId id, CloseBrowserAction action)
{
    Browser* b = find(id);
    if (!b)
        return;
    switch (action) {
    case cbaCancel:
        // Cancelling clears closing, so the browser gives its view to dialogs and printing and
        // passes its answers again.
        b->closing = false;
        if (id == current_)
            browser_closed_ = false;
        break;
    case cbaDelay:
        // The host destroys the panel, and the view with it (browser_gone).
        break;
    case cbaClose:
        // released is set before close() so the window's closeEvent accepts instead of starting a
        // new close request. deleteLater then destroys the window and its view, and the view's
        // destruction reaches browser_gone.
        if (auto* popup = static_cast<PopupWindow*>(b->popup_window.data())) {
            popup->released = true;
            popup->close();
            popup->deleteLater();
        } else if (b->view) {
            // Deleting the view raises its destroyed signal, which reaches browser_gone.
            b->view->deleteLater();
        }
        break;
    }
}

void BrowserComponent::browser_gone(BrowserId id)
{
    const auto it = browsers_.find(id);
    if (it == browsers_.end())
        return;
    Browser& browser = *it->second;
    frames_->forget(id);
    // A pop-up's window goes with its browser (unless it is already on its way).
    if (auto* popup = static_cast<PopupWindow*>(browser.popup_window.data()); popup && !popup->released) {
        popup->released = true;
        popup->deleteLater();
    }
    // Inspection follows the main browser only, whether it is current or still pending.
    if (id == current_ || id == pending_)
        inspection_->detach();
    if (id == current_)
        dev_tools_->discard(nullptr);
    // The entry is erased before before_close is raised, so the event's handlers no longer find
    // the browser.
    browsers_.erase(it);
    scripts_->forget(id);
    if (current_ == id)
        current_ = 0;
    if (pending_ == id)
        pending_ = 0;
    // The browser is dropped before the event is raised.
    raise(&BrowserComponent::before_close, id);
}

void BrowserComponent::set_browser_window_icon(BrowserId browser, const QIcon& icon)
{
    if (QWidget* window = browser_window(browser))
        window->setWindowIcon(icon);
}

QWidget* BrowserComponent::browser_window(BrowserId browser) const
{
    const Browser* b = find(browser);
    // Only pop-ups have a window of their own; for the main browser this is null, and
    // set_browser_window_icon does nothing.
    return b ? b->popup_window.data() : nullptr;
}

QWebEnginePage* BrowserComponent::page_of(BrowserId browser) const
{
    const Browser* b = find(browser);
    return b ? b->page.data() : nullptr;
}

QWebEngineView* BrowserComponent::open_view(BrowserId browser) const
{
    const Browser* b = find(browser);
    // A closing browser gives no view, so no dialog or print opens on it.
    return b && !b->closing ? b->view.data() : nullptr;
}

// --- Events -----------------------------------------------------------------------------------

void BrowserComponent::post(std::function<void()> event)
{
    events_->post(std::move(event));
}

// --- Navigation -------------------------------------------------------------------------------

void BrowserComponent::go_back()
{
    // Pending preferences are applied before the check, even when no browser is ready.
    apply_pending_preferences();
    if (initialized() && can_go_back())
        current()->page->triggerAction(QWebEnginePage::Back);
}

void BrowserComponent::go_forward()
{
    apply_pending_preferences();
    if (initialized() && can_go_forward())
        current()->page->triggerAction(QWebEnginePage::Forward);
}

void BrowserComponent::reload()
{
    apply_pending_preferences();
    if (initialized())
        current()->page->triggerAction(QWebEnginePage::Reload);
}

void BrowserComponent::stop_load()
{
    if (initialized())
        current()->page->triggerAction(QWebEnginePage::Stop);
}

bool BrowserComponent::can_go_back() const
{
    const Browser* b = current();
    return b && b->page && b->page->history()->canGoBack();
}

bool BrowserComponent::can_go_forward() const
{
    const Browser* b = current();
    return b && b->page && b->page->history()->canGoForward();
}

void BrowserComponent::load_url(const QString& url)
{
    apply_pending_preferences();
    if (initialized())
        current()->page->load(QUrl(url));
}

QString BrowserComponent::document_url() const
{
    const Browser* b = current();
    return b && b->page ? b->page->url().toString() : QString();
}

// --- Scripts (robot_scripts.h) -------------------------------------------------------------------

void BrowserComponent::execute_in_main_frame(const QString& code)
{
    if (initialized())
        scripts_->run(*current()->page, current_, code, false);
}

quint64 BrowserComponent::execute_for_answer(const QString& code)
{
    // Without a ready browser scripts_ is still asked for the returned value, so a caller always
    // gets one.
    if (!initialized())
        return scripts_->run_without_browser();
    return scripts_->run(*current()->page, current_, code, true);
}

void BrowserComponent::execute_as_typed(const QString& code)
{
    if (initialized())
        scripts_->run_typed(*current()->page, code);
}

void BrowserComponent::post_answer(BrowserId browser, const PageAnswer& answer)
{
    // Pages being destroyed with the component may still complete scripts: nothing answers
    // then. A browser being closed answers nothing more, and once the component's browser has
    // begun to close (it takes the robot with it) neither does a reading asked for without one.
    if (destroying_)
        return;
    // An answer asked for without a browser comes with id 0, and is dropped once the main browser
    // has begun to close.
    if (browser == 0) {
        if (browser_closed_)
            return;
    } else {
        const Browser* b = find(browser);
        if (!b || b->closing)
            return;
    }
    raise(&BrowserComponent::script_answer, browser, answer);
}

}  // namespace rx42
