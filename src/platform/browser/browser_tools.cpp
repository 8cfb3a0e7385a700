// Tools of the browser component: focus, audio, zoom and the context menu. The developer
// tools and the page tools are in browser_page_tools.cpp.

#include "platform/browser/browser_component_p.h"

#include "platform/browser/frame_tracker.h"
#include "core/common/handler_guard.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>

#include <cmath>
#include <vector>

namespace rx42 {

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
    // The zoom level is the base-1.2 logarithm of the zoom factor, so a factor of 1.44 reads as
    // level 2, 1.0 as level 0, and 1/1.2 as level -1.
    return std::log(b->page->zoomFactor()) / std::log(1.2);
}

void BrowserComponent::set_zoom_level(double level)
{
    // Inverts zoom_level: level 2 sets factor 1.2² = 1.44, and level 0 sets 1.0.
    if (initialized())
        current()->page->setZoomFactor(std::pow(1.2, level));
}

double BrowserComponent::zoom_pct() const
{
    const Browser* b = current();
    // A factor of 1.5 gives 150; with no browser or page the result is 0.
    return b && b->page ? b->page->zoomFactor() * 100.0 : 0.0;
}

// --- Context menu -----------------------------------------------------------------------------

void BrowserComponent::WebView::contextMenuEvent(QContextMenuEvent* event)
{
    // The component builds the menu for this view's browser; null means that browser is gone and
    // no menu shows.
    QMenu* menu = owner_.create_context_menu(id, event->pos(), this);
    if (!menu)
        return;
    // Nothing else keeps the menu, so it deletes itself once it is closed.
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
    // The menu's own window flags are passed again so it stays a pop-up window while parented to
    // the view.
    menu->setParent(parent, menu->windowFlags());
    ContextMenuParams params;
    params.position = position;
    if (const QWebEngineContextMenuRequest* request = b->view->lastContextMenuRequest()) {
        params.link_url = request->linkUrl().toString();
        params.selection_text = request->selectedText();
    }
    const FrameInfo frame = frames_->frame_info(id, QString());
    ContextMenuModel model;
    // The handlers fill the model synchronously; once they return, the model's items are final.
    run_handler([&]() { emit before_context_menu(id, frame, params, model); });
    // With no host items, the runtime's menu, or an empty one, is returned as it is and no frame
    // lookup starts.
    if (model.items().isEmpty())
        return menu;
    // The frame under the pointer is looked for while the menu is open; a command chosen before
    // it is known waits for it.
    struct Clicked {
        bool known = false;
        FrameInfo frame;
        std::vector<std::function<void(const FrameInfo&)>> waiting;
    };
    // Shared between the lookup callback and every action's slot, so it outlives this call for as
    // long as either holds it.
    auto clicked = std::make_shared<Clicked>();
    frames_->find_clicked_frame(id, position, [clicked](const FrameInfo& found) {
        clicked->known = true;
        clicked->frame = found;
        // The queued commands are moved out before they run, so each runs once and the list is
        // left empty.
        std::vector<std::function<void(const FrameInfo&)>> waiting;
        waiting.swap(clicked->waiting);
        for (const auto& command : waiting)
            command(found);
    });
    for (const ContextMenuModel::Item& item : model.items()) {
        // A command id of 0 marks a separator, not an action.
        if (item.command_id == 0) {
            menu->addSeparator();
            continue;
        }
        const int command = item.command_id;
        QAction* action = menu->addAction(item.label);
        // A command triggered after the component has been destroyed emits nothing.
        QPointer<BrowserComponent> self(this);
        connect(action, &QAction::triggered, this, [self, id, params, command, clicked]() {
            const auto run = [self, id, params, command](const FrameInfo& frame) {
                bool handled = false;
                if (self)
                    run_handler([&]() { emit self->context_menu_command(id, frame, params, command, 0, handled); });
            };
            // When the frame is already known, the command runs at once; otherwise the lookup
            // callback runs it later with the found frame.
            if (clicked->known)
                run(clicked->frame);
            else
                clicked->waiting.push_back(run);
        });
    }
    return menu;
}

}  // namespace rx42
