// The browser component's developer tools, header hooks and page tools: each is carried out by a
// collaborator (DeveloperTools, MainFrameHeaders, PageTools, ImageDownload, the cookie flush) on
// the component's current browser; the component raises their events in order with its others.

#include "platform/browser/browser_component_p.h"

#include "platform/browser/browser_panel.h"
#include "platform/browser/cookie_flush.h"
#include "platform/browser/frame_reports.h"
#include "platform/browser/frame_tracker.h"
#include "platform/inspection/developer_tools.h"
#include "platform/inspection/inspection_channel.h"
#include "platform/inspection/main_frame_headers.h"
#include "platform/network/browser_preferences.h"
#include "platform/network/connection_preferences.h"
#include "platform/runtime/browser_runtime.h"

namespace rx42 {

// --- Developer tools and header hooks -------------------------------------------------------

void BrowserComponent::wire_inspection()
{
    const auto main_frame_now = [this]() {
        FrameInfo frame = main_frame();
        frame.id = inspection_->target_id();
        frame.identifier = frame.id.isEmpty() ? 0 : frames_->frame_number(frame.id);
        return frame;
    };
    dev_tools_ = std::make_unique<DeveloperTools>(*inspection_);
    headers_ = std::make_unique<MainFrameHeaders>(
        // The frame reporter's reports are the program's, not the page's requests.
        *inspection_, QString::fromLatin1(FrameReportHandler::kScheme));
    // The channel delivers on the window thread in order (its own WindowThreadQueue).
    connect(headers_.get(), &MainFrameHeaders::request_headers, this,
            [this, main_frame_now](const ResourceHeaders& request) {
                if (initialized())
                    emit before_resource_load(current_, main_frame_now(), request);
            });
    connect(headers_.get(), &MainFrameHeaders::response_headers, this,
            [this, main_frame_now](const ResourceHeaders& response) {
                if (initialized())
                    emit resource_response(current_, main_frame_now(), response);
            });
}

void BrowserComponent::show_dev_tools(const std::optional<QPoint>& inspect, BrowserPanel* panel)
{
    Browser* b = current();
    if (!initialized() || !panel || !b->page || !b->view)
        return;
    dev_tools_->show(*panel);
    if (inspect)
        dev_tools_->inspect_element_at(*b->view, *inspect);
}

void BrowserComponent::close_dev_tools(BrowserPanel* panel)
{
    dev_tools_->close(panel);
}

bool BrowserComponent::dev_tools_shown() const
{
    return dev_tools_->shown();
}

// --- Zoom steps, documents, keys, snapshot --------------------------------------------------

int BrowserComponent::zoom_step() const
{
    return page_tools_->zoom_step();
}

void BrowserComponent::inc_zoom_step()
{
    if (initialized())
        page_tools_->inc_zoom_step(*current()->page);
}

void BrowserComponent::dec_zoom_step()
{
    if (initialized())
        page_tools_->dec_zoom_step(*current()->page);
}

void BrowserComponent::reset_zoom_step()
{
    if (initialized())
        page_tools_->reset_zoom_step(*current()->page);
}

void BrowserComponent::load_data(const QByteArray& bytes, const QString& mime_type, const QString& charset)
{
    if (initialized())
        PageTools::load_data(*current()->page, runtime_.local_documents(), bytes, mime_type, charset);
}

void BrowserComponent::send_key_events(const QVector<KeyEvent>& events)
{
    Browser* b = current();
    if (initialized() && b->view)
        rx42::send_key_events(*b->view, events);
}

bool BrowserComponent::take_snapshot(QImage& bitmap) const
{
    const Browser* b = current();
    if (!b || !b->view || b->view->size().isEmpty())
        return false;
    bitmap = b->view->grab().toImage();
    return !bitmap.isNull();
}

// --- Tools that answer later ----------------------------------------------------------------

void BrowserComponent::resolve_host(const QString& url)
{
    if (!initialized())
        return;
    page_tools_->resolve_host(url, raiser(&BrowserComponent::resolved_host_available));
}

void BrowserComponent::download_image(const QString& url)
{
    if (!initialized())
        return;
    page_tools_->download_image(runtime_.profile(), url, raiser(&BrowserComponent::download_image_finished));
}

bool BrowserComponent::flush_cookies()
{
    if (!initialized())
        return false;
    return flush_cookie_store(runtime_.profile(), page_tools_.get(), raiser(&BrowserComponent::cookies_flushed));
}

void BrowserComponent::print_to_pdf(const QString& file_path)
{
    if (!initialized() || file_path.isEmpty())
        return;
    page_tools_->print_to_pdf(*current()->page, file_path, raiser(&BrowserComponent::pdf_print_finished));
}

void BrowserComponent::save_preferences(const QString& file_path)
{
    Browser* b = current();
    if (!initialized() || file_path.isEmpty() || !b->page)
        return;
    // What the file may show of the connection values: whether the secrets are set, not what.
    const QString text = browser_preferences_text(
        *b->page, qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts),
        ConnectionReport(connection_->settings()), download_folder ? download_folder() : QString());
    // Written after the events now due, and reported like the runtime's own asynchronous save.
    page_tools_->write_later(file_path, text, raiser(&BrowserComponent::preferences_saved));
}

void BrowserComponent::visit_navigation_entries(bool current_only, NavigationVisitor visitor)
{
    Browser* b = current();
    if (!initialized() || !b->page || !visitor)
        return;
    const QVector<PageTools::NavigationEntry> entries = PageTools::navigation_entries(*b->page, current_only);
    const int total = int(entries.size());
    post([entries, total, visitor]() {
        for (const PageTools::NavigationEntry& entry : entries) {
            if (!visitor(entry.url, entry.current, entry.index, total))
                break;
        }
    });
}

}  // namespace rx42
