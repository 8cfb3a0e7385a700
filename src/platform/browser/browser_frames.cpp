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
    return b ? frame_info(*b, QString()) : FrameInfo{};
}

void BrowserComponent::execute_javascript(const FrameInfo& frame, const QString& code, const QString& script_url, int)
{
    Browser* b = find(frame.browser);
    if (!initialized() || !frame.valid || !b || b->closing || !b->page)
        return;
    frames_->execute(*b->page, b->id == current_, frame, code, script_url);
}

// --- Frames -----------------------------------------------------------------------------------

FrameInfo BrowserComponent::frame_info(const Browser& browser, const QString& path) const
{
    return frames_->frame_info(browser.id, path);
}

qint64 BrowserComponent::frame_number(const QString& frame_id)
{
    return frames_->frame_number(frame_id);
}

void BrowserComponent::find_clicked_frame(BrowserId browser, const QPoint& position, std::function<void(const FrameInfo&)> found)
{
    frames_->find_clicked_frame(browser, position, std::move(found));
}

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
            else if (on_text_result_available)
                on_text_result_available(text);
        });
    });
}

}  // namespace rx42
