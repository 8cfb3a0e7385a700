// Tools of the browser component: developer tools, focus, audio, zoom, printing, snapshots,
// navigation history, tasks, the preferences file and the context menu.

#include "platform/browser/browser_component_p.h"

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/atomic_file.h"
#include "core/common/handler_guard.h"
#include "platform/inspection/inspection_channel.h"

#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMenu>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>

#include <cmath>

namespace rx42 {

// --- Developer tools --------------------------------------------------------------------------

void BrowserComponent::show_dev_tools(const QPoint& inspect, BrowserPanel* panel)
{
    Browser* b = current();
    if (!initialized() || !panel || !b->page)
        return;
    if (!devtools_view_ || devtools_panel_ != panel) {
        if (devtools_view_) {
            inspection_->close_front_end();
            delete devtools_view_;
        }
        // Their page takes the place of the inspection channel's hidden one; the channel goes on
        // through it.
        auto* view = new QWebEngineView(panel);
        view->setPage(inspection_->open_front_end(view));
        panel->set_child_window(view);
        devtools_view_ = view;
        devtools_panel_ = panel;
    }
    if (inspect != NO_POINT)
        inspect_element_at(inspect);
}

void BrowserComponent::close_dev_tools(BrowserPanel* panel)
{
    if (!devtools_view_ || (panel && devtools_panel_ != panel))
        return;
    inspection_->close_front_end();
    delete devtools_view_;
    devtools_panel_ = nullptr;
}

bool BrowserComponent::dev_tools_shown() const
{
    return devtools_view_ != nullptr;
}

// --- Browser state ----------------------------------------------------------------------------

void BrowserComponent::set_focus(bool focus)
{
    Browser* b = current();
    if (!initialized() || !b->view)
        return;
    if (focus)
        b->view->setFocus(Qt::OtherFocusReason);
    else
        b->view->clearFocus();
}

bool BrowserComponent::audio_muted() const
{
    const Browser* b = current();
    return b && b->page && b->page->isAudioMuted();
}

void BrowserComponent::set_audio_muted(bool muted)
{
    if (initialized())
        current()->page->setAudioMuted(muted);
}

double BrowserComponent::zoom_level() const
{
    const Browser* b = current();
    if (!b || !b->page)
        return 0.0;
    return std::log(b->page->zoomFactor()) / std::log(1.2);
}

void BrowserComponent::set_zoom_level(double level)
{
    if (initialized())
        current()->page->setZoomFactor(std::pow(1.2, level));
}

double BrowserComponent::zoom_pct() const
{
    const Browser* b = current();
    return b && b->page ? b->page->zoomFactor() * 100.0 : 0.0;
}

// --- Printing, snapshots ----------------------------------------------------------------------

void BrowserComponent::print_to_pdf(const QString& file_path)
{
    if (!initialized() || file_path.isEmpty())
        return;
    // The runtime hands the document over; it is written here as one step, so that a failure
    // never leaves a half-written file in place of an older one.
    const QPointer<BrowserComponent> self(this);
    // The runtime's default margins of 1 cm (Qt WebEngine's own default is none); backgrounds
    // are left out by the profile's settings (BrowserRuntime).
    QWebEnginePage* page = current()->page;
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    page->printToPdf([self, file_path](const QByteArray& pdf) {
        if (!self)
            return;
        const bool ok = !pdf.isEmpty() && write_file_atomically(file_path, pdf);
        self->post([self, ok]() {
            if (self->on_pdf_print_finished)
                self->on_pdf_print_finished(ok);
        });
    }, layout);
}

bool BrowserComponent::take_snapshot(QImage& bitmap) const
{
    const Browser* b = current();
    if (!b || !b->view || b->view->size().isEmpty())
        return false;
    bitmap = b->view->grab().toImage();
    return !bitmap.isNull();
}

// --- Navigation history, tasks ----------------------------------------------------------------

void BrowserComponent::visit_navigation_entries(bool current_only)
{
    Browser* b = current();
    if (!initialized() || !b->page || !on_navigation_visitor_result_available)
        return;
    QWebEngineHistory* history = b->page->history();
    const QList<QWebEngineHistoryItem> items = history->items();
    const int now = history->currentItemIndex();
    QVector<std::tuple<QString, bool, int>> entries;
    for (int i = 0; i < items.size(); ++i) {
        if (!current_only || i == now)
            entries.append({items.at(i).url().toString(), i == now, i});
    }
    const int total = int(entries.size());
    post([this, entries, total]() {
        for (const auto& [url, is_current, index] : entries) {
            if (!on_navigation_visitor_result_available || !on_navigation_visitor_result_available(url, is_current, index, total))
                break;
        }
    });
}

void BrowserComponent::save_preferences(const QString& file_path)
{
    Browser* b = current();
    if (!initialized() || file_path.isEmpty() || !b->page)
        return;
    // What the file may show of the connection values: whether the secrets are set, not what.
    const ConnectionSettings& c = connection_;
    ConnectionReport connection;
    connection.proxy_type = c.proxy_type;
    connection.proxy_scheme = c.proxy_scheme;
    connection.proxy_server = c.proxy_server;
    connection.proxy_port = c.proxy_port;
    connection.proxy_username = c.proxy_username;
    connection.proxy_password_set = !c.proxy_password.isEmpty();
    connection.proxy_script_url = c.proxy_script_url;
    connection.proxy_bypass_list = c.proxy_bypass_list;
    connection.max_connections_per_proxy = c.max_connections_per_proxy;
    connection.custom_header_name = c.custom_header_name;
    connection.custom_header_value_set = !c.custom_header_value.isEmpty();
    const QString text = browser_preferences_text(
        *b->page, qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts),
        connection, download_folder ? download_folder() : QString());
    // Written after the events now due, and reported like the runtime's own asynchronous save.
    QTimer::singleShot(0, this, [this, file_path, text]() {
        const bool ok = write_file_atomically(file_path, text.toUtf8());
        post([this, ok]() {
            if (on_prefs_available)
                on_prefs_available(ok);
        });
    });
}

void BrowserComponent::execute_task(int task_id, int delay_ms)
{
    QTimer::singleShot(qMax(0, delay_ms), this, [this, task_id]() {
        post([this, task_id]() {
            if (on_execute_task)
                on_execute_task(task_id);
        });
    });
}

// --- Context menu -----------------------------------------------------------------------------

void BrowserComponent::WebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = owner_.create_context_menu(id, event->pos(), this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

QMenu* BrowserComponent::create_context_menu(BrowserId id, const QPoint& position, QWidget* parent)
{
    Browser* b = find(id);
    if (!b || !b->view)
        return nullptr;
    // The runtime's own items need the request of a right click; without one the menu holds
    // only the host's items.
    QMenu* menu = b->view->lastContextMenuRequest() ? b->view->createStandardContextMenu() : new QMenu;
    menu->setParent(parent, menu->windowFlags());
    ContextMenuParams params;
    params.x = position.x();
    params.y = position.y();
    if (const QWebEngineContextMenuRequest* request = b->view->lastContextMenuRequest()) {
        params.link_url = request->linkUrl().toString();
        params.selection_text = request->selectedText();
    }
    const FrameInfo frame = frame_info(*b, QString());
    ContextMenuModel model;
    if (on_before_context_menu)
        run_handler([&]() { on_before_context_menu(id, frame, params, model); });
    if (model.items().isEmpty())
        return menu;
    // The frame under the pointer is looked for while the menu is open; a command chosen before
    // it is known waits for it.
    struct Clicked {
        bool known = false;
        FrameInfo frame;
        std::vector<std::function<void(const FrameInfo&)>> waiting;
    };
    auto clicked = std::make_shared<Clicked>();
    find_clicked_frame(id, position, [clicked](const FrameInfo& found) {
        clicked->known = true;
        clicked->frame = found;
        std::vector<std::function<void(const FrameInfo&)>> waiting;
        waiting.swap(clicked->waiting);
        for (const auto& command : waiting)
            command(found);
    });
    for (const ContextMenuModel::Item& item : model.items()) {
        if (item.command_id == 0) {
            menu->addSeparator();
            continue;
        }
        const int command = item.command_id;
        QAction* action = menu->addAction(item.label);
        QPointer<BrowserComponent> self(this);
        connect(action, &QAction::triggered, this, [self, id, params, command, clicked]() {
            const auto run = [self, id, params, command](const FrameInfo& frame) {
                if (self && self->on_context_menu_command)
                    run_handler([&]() { self->on_context_menu_command(id, frame, params, command, 0); });
            };
            if (clicked->known)
                run(clicked->frame);
            else
                clicked->waiting.push_back(run);
        });
    }
    return menu;
}

}  // namespace rx42
