#include "platform/browser/browser_component_p.h"

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/browser/frame_reports.h"
#include "platform/downloads/download_watch.h"
#include "platform/inspection/developer_tools.h"
#include "platform/inspection/inspection_channel.h"
#include "platform/inspection/main_frame_headers.h"
#include "platform/network/connection_preferences.h"

#include <QAuthenticator>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>
#include <QWebEngineCertificateError>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace rx42 {

namespace {

// The robot's reading and click scripts run in a world of their own: they see the page's
// document, not its scripts' objects, so a page that replaces DOM methods or getters can neither
// change what they read or click nor see them run (an error's stack taken in a page's function
// they call would name them).
constexpr quint32 kRobotWorld = QWebEngineScript::ApplicationWorld;

// A token for script source URLs that no page writes under by chance.
QString random_token()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Posted to the component for every event handed to the window thread.
const QEvent::Type kEventDue = QEvent::Type(QEvent::registerEventType());

BrowserId next_browser_id()
{
    static BrowserId last = 0;
    return ++last;
}

// The runtime names its network errors "ERR_..."; Qt WebEngine prefixes them with "net::".
QString error_name(const QString& text)
{
    return text.startsWith(QLatin1String("net::")) ? text.mid(5) : text;
}

constexpr int kErrAborted = -3;

// The top-level window of a pop-up browser. Closing it asks the component to close the
// browser; the component destroys the window when the browser goes.
class PopupWindow final : public QWidget {
public:
    explicit PopupWindow(std::function<bool()> close_requested)
        : close_requested_(std::move(close_requested))
    {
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
    int severity = CONSOLE_INFO;
    if (level == WarningMessageLevel)
        severity = CONSOLE_WARNING;
    else if (level == ErrorMessageLevel)
        severity = CONSOLE_ERROR;
    owner_.console_message(id, severity, message, line, source);
}

QWebEnginePage* BrowserComponent::WebPage::createWindow(WebWindowType)
{
    return owner_.create_popup(id);
}

bool BrowserComponent::WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    bool cancel = false;
    if (owner_.on_before_browse) {
        const QString address = url.toString();
        run_handler([&]() { owner_.on_before_browse(id, address, isMainFrame, type == NavigationTypeRedirect, cancel); });
    }
    return !cancel;
}

void BrowserComponent::WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    owner_.javascript_dialog(id, JSDIALOGTYPE_ALERT, securityOrigin, msg, QString(), nullptr);
}

bool BrowserComponent::WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return owner_.javascript_dialog(id, JSDIALOGTYPE_CONFIRM, securityOrigin, msg, QString(), nullptr);
}

bool BrowserComponent::WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                                 const QString& defaultValue, QString* result)
{
    return owner_.javascript_dialog(id, JSDIALOGTYPE_PROMPT, securityOrigin, msg, defaultValue, result);
}

// --- Life cycle -------------------------------------------------------------------------------

BrowserComponent::BrowserComponent(BrowserRuntime& runtime, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , inspection_(std::make_unique<InspectionChannel>(runtime))
    , connection_(std::make_unique<ConnectionPreferences>(runtime))
    , downloads_(make_download_watch())
    , page_tools_(std::make_unique<PageTools>())
    , script_token_(random_token())
    , typed_token_(random_token())
{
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
    dev_tools_->discard(b ? b->page.data() : nullptr);
    for (auto& [id, browser] : browsers_) {
        if (browser->view)
            browser->view->disconnect(this);
        if (browser->page)
            browser->page->disconnect(this);
        if (runtime_.frame_reports())
            runtime_.frame_reports()->remove_receiver(browser->token);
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
    if (!panel || !runtime_.global_context_initialized() || current_ || pending_)
        return false;
    auto* view = new WebView(*this, nullptr);
    auto* page = new WebPage(*this, runtime_.profile(), view);
    Browser& browser = *add_browser(view, page, false);
    pending_ = browser.id;
    view->setPage(page);
    panel->set_child_window(view);
    inspection_->attach(page);
    downloads_->watch(runtime_.profile());

    const BrowserId id = browser.id;
    post([this, id]() {
        if (!find(id))
            return;
        pending_ = 0;
        current_ = id;
        if (on_after_created)
            on_after_created(id);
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
    static_cast<WebView*>(view)->id = browser.id;
    static_cast<WebPage*>(page)->id = browser.id;
    browsers_.emplace(browser.id, std::move(owned));

    QWebEngineSettings* settings = page->settings();
    // Failed loads show the runtime's error page until the host loads its own; sub-frame
    // failures are recognised by it (browser_frames.cpp).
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

    const BrowserId id = browser.id;
    if (FrameReportHandler* reports = runtime_.frame_reports()) {
        browser.token = reports->add_receiver([this, id](const QString& kind, const QUrlQuery& report) {
            frame_report(id, kind, report);
        });
        QWebEngineScript reporter;
        reporter.setName(QStringLiteral("rx42-frame-reporter"));
        reporter.setWorldId(FrameReportHandler::kWorld);
        reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
        reporter.setRunsOnSubFrames(true);
        reporter.setSourceCode(frame_reporter_script(browser.token));
        page->scripts().insert(reporter);
    }
    wire(browser);
    return &browser;
}

void BrowserComponent::wire(Browser& browser)
{
    const BrowserId id = browser.id;
    QWebEnginePage* page = browser.page;
    connect(browser.view, &QObject::destroyed, this, [this, id]() { browser_gone(id); });
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, id](const QWebEngineLoadingInfo& info) { loading_changed(id, info); });
    connect(page, &QWebEnginePage::loadProgress, this, [this, id](int percent) {
        const double progress = percent / 100.0;
        post([this, id, progress]() {
            if (on_loading_progress_change)
                on_loading_progress_change(id, progress);
        });
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this, id](const QString& title) {
        post([this, id, title]() {
            if (on_title_change)
                on_title_change(id, title);
        });
    });
    connect(page, &QWebEnginePage::linkHovered, this, [this, id](const QString& url) {
        post([this, id, url]() {
            if (on_status_message)
                on_status_message(id, url);
        });
    });
    connect(page, &QWebEnginePage::certificateError, this,
            [this, id](const QWebEngineCertificateError& error) { certificate_error(id, error); });
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this, id](QWebEngineFullScreenRequest request) {
        const bool fullscreen = request.toggleOn();
        request.accept();
        post([this, id, fullscreen]() {
            if (on_fullscreen_mode_change)
                on_fullscreen_mode_change(id, fullscreen);
        });
    });
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, id]() { request_close(id); });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this, id](const QUrl& url, QAuthenticator* authenticator, const QString& host) {
                proxy_authentication(id, url, authenticator, host);
            });
    connect(page, &QWebEnginePage::printRequested, this, [this, id]() { print_requested(id); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, id](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                render_process_terminated(id, int(status), exit_code);
            });
    connect(page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool ok) {
        post([this, ok]() {
            if (on_pdf_print_finished)
                on_pdf_print_finished(ok);
        });
    });
}

QWebEnginePage* BrowserComponent::create_popup(BrowserId opener)
{
    if (!find(opener) || !runtime_.profile())
        return nullptr;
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
    popup->resize(800, 600);
    connect(page, &QWebEnginePage::geometryChangeRequested, popup, [popup](const QRect& geometry) {
        if (geometry.width() > 0 && geometry.height() > 0)
            popup->resize(geometry.size());
    });
    popup->show();
    post([this, id]() {
        if (find(id) && on_after_created)
            on_after_created(id);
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
    return initialized() && browser != 0 && browser == current_;
}

void BrowserComponent::close_browser(bool force_close)
{
    Browser* b = current();
    if (!b || b->closing)
        return;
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
    b->closing = true;
    if (id == current_)
        closed_ = true;
    // Its dialogs are cancelled; the browser goes once their loops have left the stack.
    cancel_modal_dialogs(id);
    when_settled([this, id]() {
        post([this, id]() {
            if (!find(id))
                return;
            TCefCloseBrowserAction action = cbaClose;
            if (on_close)
                run_handler([&]() { on_close(id, action); });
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

bool BrowserComponent::javascript_dialog(BrowserId id, TCefJsDialogType type, const QUrl& origin, const QString& message,
                                         const QString& default_text, QString* answer)
{
    Browser* b = find(id);
    if (!b || b->closing || !b->view)
        return false;
    bool suppress = false;
    if (on_jsdialog)
        run_handler([&]() { on_jsdialog(id, origin.toString(), type, message, suppress); });
    b = find(id);
    if (suppress || !b || b->closing || !b->view)
        return false;

    // Shown as the runtime shows it, but as plain text.
    static const char* const titles[] = {"Javascript Alert - %1", "Javascript Confirm - %1", "Javascript Prompt - %1"};
    const QString title = QString::fromLatin1(titles[type]).arg(origin.toString());
    QPointer<QInputDialog> input;
    QPointer<QMessageBox> box;
    QPointer<QDialog> dialog;
    if (type == JSDIALOGTYPE_PROMPT) {
        input = new QInputDialog(b->view);
        input->setWindowTitle(title);
        input->setLabelText(message);
        input->setTextValue(default_text);
        for (QLabel* label : input->findChildren<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        dialog = input.data();
    } else {
        const QMessageBox::StandardButtons buttons =
            type == JSDIALOGTYPE_CONFIRM ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
        box = new QMessageBox(QMessageBox::Information, title, message, buttons, b->view);
        box->setTextFormat(Qt::PlainText);
        dialog = box.data();
    }
    modal_dialogs_.emplace_back(id, dialog.data());
    int result = QDialog::Rejected;
    {
        ModalScope scope(*this);
        result = dialog->exec();
    }
    // Gone with its view, or cancelled by the browser's closing: not answered.
    bool accepted = false;
    if (dialog) {
        if (type == JSDIALOGTYPE_PROMPT)
            accepted = result == QDialog::Accepted;
        else
            accepted = type == JSDIALOGTYPE_ALERT || result == QMessageBox::Ok;
        if (accepted && input && answer)
            *answer = input->textValue();
        delete dialog;
    }
    return accepted;
}

void BrowserComponent::cancel_modal_dialogs(BrowserId id)
{
    // Rejecting a dialog only asks its loop to end; the list is tidied when a loop is left. A
    // print preview still being made is not shown yet: the print takes the cancel from the flag.
    for (const auto& [browser, dialog] : modal_dialogs_) {
        if (browser == id && dialog)
            QMetaObject::invokeMethod(dialog.data(), "reject");
    }
    if (printing_browser_ == id) {
        print_cancelled_ = true;
        if (print_wait_)
            print_wait_->quit();
    }
}

void BrowserComponent::when_settled(std::function<void()> action)
{
    if (modal_depth_ == 0) {
        action();
        return;
    }
    after_modal_.push_back(std::move(action));
}

void BrowserComponent::modal_left()
{
    // Each dialog is deleted once its loop has returned.
    modal_dialogs_.erase(std::remove_if(modal_dialogs_.begin(), modal_dialogs_.end(),
                                        [](const auto& entry) { return entry.second.isNull(); }),
                         modal_dialogs_.end());
    if (--modal_depth_ > 0 || after_modal_.empty())
        return;
    // Run from the event loop, once the frames below the loop (the page waiting for its
    // answer) have returned too.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (modal_depth_ > 0)
                return;  // another loop began meanwhile; its end runs them
            std::vector<std::function<void()>> actions;
            actions.swap(after_modal_);
            for (auto& action : actions)
                action();
        },
        Qt::QueuedConnection);
}

void BrowserComponent::apply_close_action(BrowserId id, TCefCloseBrowserAction action)
{
    Browser* b = find(id);
    if (!b)
        return;
    switch (action) {
    case cbaCancel:
        b->closing = false;
        if (id == current_)
            closed_ = false;
        break;
    case cbaDelay:
        // The host destroys the panel, and the view with it (browser_gone).
        break;
    case cbaClose:
        if (auto* popup = static_cast<PopupWindow*>(b->popup_window.data())) {
            popup->released = true;
            popup->close();
            popup->deleteLater();
        } else if (b->view) {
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
    if (runtime_.frame_reports())
        runtime_.frame_reports()->remove_receiver(browser.token);
    // A pop-up's window goes with its browser (unless it is already on its way).
    if (auto* popup = static_cast<PopupWindow*>(browser.popup_window.data()); popup && !popup->released) {
        popup->released = true;
        popup->deleteLater();
    }
    if (id == current_ || id == pending_)
        inspection_->detach();
    if (id == current_)
        dev_tools_->discard(nullptr);
    browsers_.erase(it);
    for (auto awaited = awaited_.begin(); awaited != awaited_.end();)
        awaited = awaited->second == id ? awaited_.erase(awaited) : std::next(awaited);
    if (current_ == id)
        current_ = 0;
    if (pending_ == id)
        pending_ = 0;
    // The browser is dropped before the event is raised.
    post([this, id]() {
        if (on_before_close)
            on_before_close(id);
    });
}

void BrowserComponent::set_browser_window_icon(BrowserId browser, const QIcon& icon)
{
    if (QWidget* window = browser_window(browser))
        window->setWindowIcon(icon);
}

QWidget* BrowserComponent::browser_window(BrowserId browser) const
{
    const Browser* b = find(browser);
    return b ? b->popup_window.data() : nullptr;
}

QWebEnginePage* BrowserComponent::page_of(BrowserId browser) const
{
    const Browser* b = find(browser);
    return b ? b->page.data() : nullptr;
}

// --- Events -----------------------------------------------------------------------------------

void BrowserComponent::post(std::function<void()> event)
{
    events_.push_back(std::move(event));
    QCoreApplication::postEvent(this, new QEvent(kEventDue));
}

bool BrowserComponent::event(QEvent* event)
{
    if (event->type() != kEventDue)
        return QObject::event(event);
    ++events_due_;
    if (delivering_)
        return true;  // a handler is running (a modal box); its caller delivers this one next
    delivering_ = true;
    const QPointer<BrowserComponent> alive(this);
    while (events_due_ > 0 && !events_.empty()) {
        --events_due_;
        std::function<void()> next = std::move(events_.front());
        events_.pop_front();
        run_handler(next);
        if (!alive)
            return true;  // a handler destroyed the component (and its window)
    }
    delivering_ = false;
    return true;
}

void BrowserComponent::loading_changed(BrowserId id, const QWebEngineLoadingInfo& info)
{
    Browser* b = find(id);
    if (!b || !b->page)
        return;
    const bool loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    const bool back = b->page->history()->canGoBack();
    const bool forward = b->page->history()->canGoForward();
    FrameInfo frame = frame_info(*b, QString());
    frame.url = info.url().toString();
    if (!loading)
        b->first_load_ended = true;

    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
            || info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // An HTTP error status still shows the server's page: a finished load.
            const int status = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
            post([this, id, frame, status]() {
                if (on_load_end)
                    on_load_end(id, frame, status);
            });
        } else {
            const int code = info.errorCode();
            const QString text = error_name(info.errorString());
            const QString url = info.url().toString();
            post([this, id, frame, code, text, url]() {
                if (on_load_error)
                    on_load_error(id, frame, code, text, url);
            });
        }
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
        const QString url = info.url().toString();
        post([this, id, frame, url]() {
            if (on_load_error)
                on_load_error(id, frame, kErrAborted, QStringLiteral("ERR_ABORTED"), url);
        });
        break;
    }
    }
    post([this, id, loading, back, forward]() {
        if (on_loading_state_change)
            on_loading_state_change(id, loading, back, forward);
    });
}

void BrowserComponent::certificate_error(BrowserId id, const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    bool go_on = false;
    if (on_certificate_error) {
        const int code = int(error.type());
        const QString url = error.url().toString();
        run_handler([&]() { go_on = on_certificate_error(id, code, url); });
    }
    if (go_on)
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}

void BrowserComponent::console_message(BrowserId id, int level, const QString& message, int line, const QString& source)
{
    // The runtime's own error pages log to the console too; that is not the page talking.
    if (source.startsWith(QLatin1String("chrome-error:")))
        return;
    post([this, id, level, message, source, line]() {
        if (on_console_message)
            on_console_message(id, level, message, source, line);
    });
    // The debugging script's lines answer the robot; the page's own never do. Scripts run in the
    // order handed over: a robot's reading script sent before this one has answered by now, or
    // never will.
    if (const std::optional<quint64> typed = typed_script_of_source(source)) {
        answer_scripts_before(*typed);
        post_answer(id, PageAnswer{message, false});
    }
}

// --- Navigation -------------------------------------------------------------------------------

void BrowserComponent::go_back()
{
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

void BrowserComponent::load_string(const QString& html, const FrameInfo& frame)
{
    Browser* b = find(frame.browser);
    if (!initialized() || html.isEmpty() || !frame.valid || !b || b->closing || !b->page)
        return;
    if (frame.is_main) {
        const QByteArray data = html.toUtf8().toBase64();
        b->page->load(QUrl(QStringLiteral("data:text/html;charset=utf-8;base64,") + QString::fromLatin1(data)));
        return;
    }
    // A sub-frame is reached through the main frame; its page comes from the frame scheme,
    // which the page's content security policy does not block.
    if (FrameReportHandler* reports = runtime_.frame_reports())
        b->page->runJavaScript(navigate_frame_script(frame.path, reports->add_page(html)), FrameReportHandler::kWorld);
}

FrameInfo BrowserComponent::main_frame() const
{
    const Browser* b = current();
    return b ? frame_info(*b, QString()) : FrameInfo{};
}

// --- Scripts ----------------------------------------------------------------------------------

namespace {

// The script URL goes with the script as its source URL: console messages name it.
QString with_script_url(const QString& code, const QString& script_url)
{
    if (script_url.isEmpty())
        return code;
    return code + QStringLiteral("\n//# sourceURL=") + QUrl(script_url).toString(QUrl::FullyEncoded);
}

// A script handed to the page fails silently: the runtime would otherwise report its uncaught
// error on the console, the very channel the robot takes its answers from, and a missing element
// would come back as a price or an order count. Declarations stay global (var is not
// block-scoped), and the text runs as given.
QString failing_silently(const QString& code)
{
    return QStringLiteral("try {\n") + code + QStringLiteral("\n} catch (rx42_script_error) {}");
}

// A script's source URL goes first: the console then names it for a syntax error anywhere in the
// script too (the engine takes it from the comment as it reads the script). Line numbers are one
// higher than in the text handed over.
QString with_source_url_first(const QString& code, const QString& source_url)
{
    return QStringLiteral("//# sourceURL=") + source_url + u'\n' + code;
}

// One of the robot's own scripts. It runs at the top level of the robot's world, so that its
// declarations (var) stay global there, inside try/catch: an error in it never reaches the console.
// Its console.log goes to a stand-in that keeps the text, and the completion value carries the
// outcome: [true, text] at its end (text null when it logged nothing), [false, null] when it
// failed. So the answer is exactly what the script logged, whatever the page does to its own
// console (many pages wrap console.log, and then the console names the wrapper as the source of
// every line), and it never travels through the console or the runtime's log.
QString robot_script(const QString& code)
{
    return QStringLiteral("{ let rx42_logged = null;"
                          " const console = { log: function (value) { rx42_logged = '' + value; } };\n"
                          "try {\n")
        + code + QStringLiteral("\n;[true, rx42_logged]} catch (rx42_script_error) {[false, null]} }");
}

}  // namespace

std::optional<quint64> BrowserComponent::typed_script_of_source(const QString& source) const
{
    const QString prefix = typed_source_prefix();
    if (!source.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const quint64 script = QStringView(source).mid(prefix.size()).toULongLong(&ok);
    return ok && script > 0 && script <= last_script_ ? std::optional<quint64>(script) : std::nullopt;
}

void BrowserComponent::render_process_terminated(BrowserId id, int status, int exit_code)
{
    const Browser* b = find(id);
    if (!b || b->closing || destroying_)
        return;
    RendererEnd how = RendererEnd::abnormal;
    switch (QWebEnginePage::RenderProcessTerminationStatus(status)) {
    case QWebEnginePage::NormalTerminationStatus:
        how = RendererEnd::normal;
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        how = RendererEnd::abnormal;
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        how = RendererEnd::crashed;
        break;
    case QWebEnginePage::KilledTerminationStatus:
        how = RendererEnd::killed;
        break;
    }
    post([this, id, how, exit_code]() {
        if (on_render_process_terminated)
            on_render_process_terminated(id, how, exit_code);
    });
    // The scripts that page was running went with it: each reading answers now, in the order
    // handed over, instead of never. Their completions, should any still come, find nothing
    // waiting.
    for (auto awaited = awaited_.begin(); awaited != awaited_.end();) {
        if (awaited->second != id) {
            ++awaited;
            continue;
        }
        const quint64 lost = awaited->first;
        awaited = awaited_.erase(awaited);
        post_answer(id, PageAnswer{QString(), true, lost});
    }
}

QString BrowserComponent::typed_source_prefix() const
{
    return QStringLiteral("rx42-typed-") + typed_token_ + u'-';
}

void BrowserComponent::execute_in_main_frame(const QString& code)
{
    run_script(code, false);
}

quint64 BrowserComponent::execute_for_answer(const QString& code)
{
    if (!initialized()) {
        // The step that sent it waits for an answer: before the browser exists nothing can read
        // the page. A browser being closed takes the robot with it: nothing answers then.
        const quint64 script = ++last_script_;
        if (!closed_)
            post_answer(0, PageAnswer{QString(), true, script});
        return script;
    }
    return run_script(code, true);
}

quint64 BrowserComponent::run_script(const QString& code, bool answers)
{
    if (!initialized())
        return 0;
    // One source URL for all of them: the engine compiles a text it has seen before only once.
    const QString text = with_source_url_first(robot_script(code), QStringLiteral("rx42-script-") + script_token_);
    const quint64 script = ++last_script_;
    if (!answers) {
        current()->page->runJavaScript(text, kRobotWorld);
        return script;
    }
    awaited_.emplace(script, current_);
    const QPointer<BrowserComponent> self(this);
    current()->page->runJavaScript(text, kRobotWorld, [self, script](const QVariant& result) {
        if (self && !self->destroying_)
            self->script_finished(script, result);
    });
    return script;
}

void BrowserComponent::execute_as_typed(const QString& code)
{
    if (!initialized())
        return;
    const quint64 script = ++last_script_;
    current()->page->runJavaScript(with_source_url_first(code, typed_source_prefix() + QString::number(script)),
                                   QWebEngineScript::MainWorld);
}

void BrowserComponent::script_finished(quint64 script, const QVariant& result)
{
    answer_scripts_before(script);
    const auto awaited = awaited_.find(script);
    if (awaited == awaited_.end())
        return;
    const BrowserId browser = awaited->second;
    awaited_.erase(awaited);
    // Anything but [true, text] (a failure, or no value at all when the page went away) is a
    // script that did not run through. A script that logged nothing answers an empty text, as
    // one that logged an empty text.
    const QVariantList outcome = result.toList();
    const bool ran_through = outcome.size() == 2 && outcome.at(0).typeId() == QMetaType::Bool && outcome.at(0).toBool();
    post_answer(browser, ran_through ? PageAnswer{outcome.at(1).toString(), false, script}
                                     : PageAnswer{QString(), true, script});
}

void BrowserComponent::answer_scripts_before(quint64 script)
{
    while (!awaited_.empty() && awaited_.begin()->first < script) {
        const auto [lost, browser] = *awaited_.begin();
        awaited_.erase(awaited_.begin());
        post_answer(browser, PageAnswer{QString(), true, lost});
    }
}

void BrowserComponent::post_answer(BrowserId browser, const PageAnswer& answer)
{
    // A browser being closed answers nothing more.
    if (browser != 0) {
        const Browser* b = find(browser);
        if (!b || b->closing)
            return;
    }
    post([this, browser, answer]() {
        if (on_script_answer)
            on_script_answer(browser, answer);
    });
}

void BrowserComponent::execute_javascript(const FrameInfo& frame, const QString& code, const QString& script_url, int)
{
    Browser* b = find(frame.browser);
    if (!initialized() || !frame.valid || !b || b->closing || !b->page)
        return;
    if (frame.is_main) {
        b->page->runJavaScript(with_script_url(failing_silently(code), script_url), QWebEngineScript::MainWorld);
        return;
    }
    // A frame the inspection channel found runs it there, of whatever origin, in the frame's
    // main world as in the main frame (its page's own window.print, for one).
    if (!frame.id.isEmpty()) {
        if (b->id == current_)
            evaluate_in_frame_main_world(frame.id, with_script_url(code, script_url));
        return;
    }
    static const QString walk = QStringLiteral(
        "(function (path, code) {"
        "  var w = window; var steps = path.split('.');"
        "  for (var i = 0; i < steps.length; i++) { w = w.frames[Number(steps[i])]; if (!w) return; }"
        "  try { w.eval(code); } catch (e) {}"
        "})(%1, %2);");
    b->page->runJavaScript(walk.arg(js_literal(frame.path), js_literal(with_script_url(code, script_url))),
                           QWebEngineScript::MainWorld);
}

}  // namespace rx42
