// Frames of the browser component: loading into a frame, scripts and texts of frames, frame lists
// and the frame under a point, over the frame tracker (frame_tracker.h).

#include "platform/browser/browser_component_p.h"

#include "platform/browser/frame_reports.h"
#include "platform/browser/frame_tracker.h"
#include "platform/runtime/browser_runtime.h"

namespace rx42 {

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
    return b ? frames_->frame_info(b->id, QString()) : FrameInfo{};
}

void BrowserComponent::execute_javascript(const FrameInfo& frame, const QString& code, const QString& script_url, int)
{
    Browser* b = find(frame.browser);
    if (!initialized() || !frame.valid || !b || b->closing || !b->page)
        return;
    frames_->execute(*b->page, frame, code, script_url);
}

// --- Frames -----------------------------------------------------------------------------------

void BrowserComponent::request_frames(FramesHandler done)
{
    if (!done)
        return;
    if (!initialized()) {
        post([done]() { done(false, {}); });
        return;
    }
    frames_->request_frames(std::move(done));
}

void BrowserComponent::retrieve_html(const QString& frame_name, std::function<void(const QString&)> done)
{
    retrieve(frame_name, true, std::move(done));
}

void BrowserComponent::retrieve_text(const QString& frame_name, std::function<void(const QString&)> done)
{
    retrieve(frame_name, false, std::move(done));
}

void BrowserComponent::retrieve(const QString& frame_name, bool html, std::function<void(const QString&)> done)
{
    Browser* b = current();
    if (!initialized() || !b->page)
        return;
    frames_->retrieve(*b->page, frame_name, html, [this, done](const QString& text) {
        post([this, done, text]() {
            if (done)
                done(text);
            else
                emit text_result_available(text);
        });
    });
}

}  // namespace rx42
