/*
 * Keeps one developer tools view, shown inside a browser panel, whose page the inspection channel
 * supplies so that the channel goes on through it. show first closes a view held in another panel,
 * then fills the given panel. close returns the page to the channel before deleting the view,
 * while discard detaches it from the inspected page and deletes the view without telling the
 * channel. inspect_element_at asks the backend for the node under a point and lets the channel
 * reveal it, or falls back to Qt's InspectElement action when the channel is unavailable.
 */
#include "platform/inspection/developer_tools.h"
#include "platform/inspection/dom_location.h"

#include "platform/browser/browser_panel.h"
#include "platform/inspection/inspection_channel.h"

#include <QJsonObject>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace rx42 {

namespace {

using Reply = InspectionChannel::Reply;

}  // namespace

DeveloperTools::DeveloperTools(InspectionChannel& channel)
    : channel_(channel)
{
}

DeveloperTools::~DeveloperTools()
{
    delete view_;
}

void DeveloperTools::show(BrowserPanel& panel)
{
    if (view_ && view_->parentWidget() == &panel)
        return;
    close(nullptr);
    // Their page takes the place of the inspection channel's hidden one; the channel goes on
    // through it.
    auto* view = new QWebEngineView(&panel);
    view->setPage(channel_.open_front_end(view));
    panel.set_child_window(view);
    view_ = view;
}

void DeveloperTools::close(BrowserPanel* panel)
{
    if (!view_ || (panel && view_->parentWidget() != panel))
        return;
    channel_.close_front_end();
    delete view_;
}

void DeveloperTools::discard(QWebEnginePage* inspected_page)
{
    if (!view_)
        return;
    if (inspected_page)
        inspected_page->setDevToolsPage(nullptr);
    delete view_;
}

void DeveloperTools::inspect_element_at(QWebEngineView& inspected, const QPoint& point)
{
    QWebEnginePage* page = inspected.page();
    if (!page)
        return;
    if (!channel_.available()) {
        // Qt WebEngine inspects an element only at the position of the view's last context menu.
        const QWebEngineContextMenuRequest* request = inspected.lastContextMenuRequest();
        if (request && request->position() == point)
            page->triggerAction(QWebEnginePage::InspectElement);
        return;
    }
    // The reply's backendNodeId goes to reveal_node, which waits until the tools have loaded; a
    // failed lookup selects nothing.
    channel_.send(QStringLiteral("DOM.getNodeForLocation"), dom_location_params(point, page->zoomFactor()),
                  [channel = &channel_](const Reply& at) {
                      if (at.ok())
                          channel->reveal_node(at.result.value(QLatin1String("backendNodeId")).toInt());
                  });
}

}  // namespace rx42
