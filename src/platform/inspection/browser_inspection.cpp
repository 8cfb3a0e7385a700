// What the browser component takes from the inspection channel: frame lists with ids and names,
// scripts and texts of any frame, the frame under a point, the element inspected in the
// developer tools, and the headers of the main frame's requests and responses.

#include "platform/browser/browser_component_p.h"

#include "platform/browser/frame_reports.h"
#include "platform/inspection/inspection_channel.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QWebEngineContextMenuRequest>

namespace rx42 {

namespace {

using Reply = InspectionChannel::Reply;

// How many requests the Network domain follows before it is renewed (a few hundred kB of the
// page renderer's memory).
constexpr int kRequestsPerRenewal = 500;

// The DevTools point of a point of the view: CSS pixels of the main frame's viewport.
QJsonObject location_params(const QPoint& point, double zoom)
{
    if (zoom <= 0.0)
        zoom = 1.0;
    return QJsonObject{{"x", int(point.x() / zoom)},
                       {"y", int(point.y() / zoom)},
                       {"includeUserAgentShadowDOM", false},
                       {"ignorePointerEventsNone", true}};
}

}  // namespace

void BrowserComponent::wire_inspection()
{
    InspectionChannel& channel = *inspection_;
    // Headers only: the runtime keeps no bodies or post data for the channel. The visible
    // developer tools keep what their network panel shows.
    channel.enable_domain(QStringLiteral("Network.enable"),
                          QJsonObject{{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 0}},
                          QJsonObject{{"maxPostDataSize", 65536}});

    const auto main_frame_now = [this]() {
        FrameInfo frame = main_frame();
        frame.id = inspection_->target_id();
        frame.identifier = frame.id.isEmpty() ? 0 : frame_number(frame.id);
        return frame;
    };
    resource_headers_ = std::make_unique<ResourceHeaderTracker>(
        [this, main_frame_now](const ResourceHeaders& request) {
            if (initialized() && on_before_resource_load)
                on_before_resource_load(current_, main_frame_now(), request);
        },
        [this, main_frame_now](const ResourceHeaders& response) {
            if (initialized() && on_resource_response)
                on_resource_response(current_, main_frame_now(), response);
        });
    // The frame reporter's reports are the program's, not the page's requests.
    resource_headers_->ignore_scheme(QString::fromLatin1(FrameReportHandler::kScheme));
    channel.on_ready = [this]() {
        // Re-attached to the same page (the developer tools opened or closed): the requests under
        // way are still the same.
        if (inspection_->target_id() != last_target_id_) {
            resource_headers_->reset();
            last_target_id_ = inspection_->target_id();
        }
        resource_headers_->set_main_frame(inspection_->target_id());
    };
    channel.subscribe(QStringLiteral("Network.requestWillBeSent"), [this](const QJsonObject& params) {
        resource_headers_->request_will_be_sent(params);
        // The page's renderer keeps a record of every request while the domain is enabled.
        if (++requests_since_renewal_ >= kRequestsPerRenewal) {
            requests_since_renewal_ = 0;
            inspection_->renew_domains();
        }
    });
    channel.subscribe(QStringLiteral("Network.requestWillBeSentExtraInfo"),
                      [this](const QJsonObject& params) { resource_headers_->request_extra_info(params); });
    channel.subscribe(QStringLiteral("Network.responseReceived"),
                      [this](const QJsonObject& params) { resource_headers_->response_received(params); });
    channel.subscribe(QStringLiteral("Network.responseReceivedExtraInfo"),
                      [this](const QJsonObject& params) { resource_headers_->response_extra_info(params); });
}

void BrowserComponent::inspect_element_at(const QPoint& point)
{
    Browser* b = current();
    if (!b || !b->page || !b->view)
        return;
    if (!inspection_->available()) {
        // Qt WebEngine inspects an element only at the position of the view's last context menu.
        const QWebEngineContextMenuRequest* request = b->view->lastContextMenuRequest();
        if (request && request->position() == point)
            b->page->triggerAction(QWebEnginePage::InspectElement);
        return;
    }
    inspection_->send(QStringLiteral("DOM.getNodeForLocation"), location_params(point, b->page->zoomFactor()),
                      [this](const Reply& at) {
                          if (at.ok())
                              inspection_->reveal_node(at.result.value(QLatin1String("backendNodeId")).toInt());
                      });
}

}  // namespace rx42
