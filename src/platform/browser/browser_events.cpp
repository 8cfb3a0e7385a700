// What the pages of the browser component report, raised as the component's events (the signals
// of browser_component.h), in the order the runtime reported it.

#include "platform/browser/browser_component_p.h"

#include "core/common/handler_guard.h"
#include "platform/browser/frame_tracker.h"
#include "platform/browser/robot_scripts.h"

#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>

namespace rx42 {

namespace {

// The runtime names its network errors "ERR_..."; Qt WebEngine prefixes them with "net::".
QString error_name(const QString& text)
{
    return text.startsWith(QLatin1String("net::")) ? text.mid(5) : text;
}

constexpr int kErrAborted = -3;
// A sub-frame's failure: Qt WebEngine 6.4 does not say why it failed.
constexpr int kErrFailed = -2;

}  // namespace

void BrowserComponent::loading_changed(BrowserId id, const QWebEngineLoadingInfo& info)
{
    Browser* b = find(id);
    if (!b || !b->page)
        return;
    const bool loading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    const bool back = b->page->history()->canGoBack();
    const bool forward = b->page->history()->canGoForward();
    FrameInfo frame = frames_->frame_info(id, QString());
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
            raise_load_end(id, frame, status);
        } else {
            raise_load_error(id, frame, info.errorCode(), error_name(info.errorString()), info.url().toString());
        }
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        raise_load_error(id, frame, kErrAborted, QStringLiteral("ERR_ABORTED"), info.url().toString());
        break;
    }
    raise(&BrowserComponent::loading_state_changed, id, loading, back, forward);
}

void BrowserComponent::raise_load_end(BrowserId id, const FrameInfo& frame, int status)
{
    raise(&BrowserComponent::load_ended, id, frame, status);
}

void BrowserComponent::raise_load_error(BrowserId id, const FrameInfo& frame, int code, const QString& text,
                                        const QString& url)
{
    raise(&BrowserComponent::load_failed, id, frame, code, text, url);
}

void BrowserComponent::raise_sub_frame_failed(BrowserId id, const FrameInfo& frame, const QString& url)
{
    raise_load_error(id, frame, kErrFailed, QStringLiteral("ERR_FAILED"), url);
}

void BrowserComponent::page_certificate_error(BrowserId id, const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    bool go_on = false;
    const int code = int(error.type());
    const QString url = error.url().toString();
    run_handler([&]() { emit certificate_error(id, code, url, go_on); });
    if (go_on)
        answer.acceptCertificate();
    else
        answer.rejectCertificate();
}

void BrowserComponent::page_console_message(BrowserId id, int level, const QString& message, int line,
                                            const QString& source)
{
    // The runtime's own error pages log to the console too; that is not the page talking.
    if (source.startsWith(QLatin1String("chrome-error:")))
        return;
    raise(&BrowserComponent::console_message, id, level, message, source, line);
    scripts_->console_line(id, message, source);
}

void BrowserComponent::page_renderer_ended(BrowserId id, int status, int exit_code)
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
    raise(&BrowserComponent::render_process_terminated, id, how, exit_code);
    // The readings that page was running answer right after this event.
    scripts_->page_lost(id);
}

}  // namespace rx42
