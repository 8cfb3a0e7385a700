// What the browser component takes from the inspection channel: frame lists with ids and names,
// scripts and texts of any frame, the frame under a point. The developer tools and the header
// hooks have their own collaborators (browser_page_tools.cpp).

#include "platform/browser/browser_component_p.h"

#include "platform/browser/frame_reports.h"
#include "platform/inspection/inspection_channel.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>

namespace rx42 {

namespace {

using Reply = InspectionChannel::Reply;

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

qint64 BrowserComponent::frame_number(const QString& frame_id)
{
    auto it = frame_numbers_.find(frame_id);
    if (it == frame_numbers_.end())
        it = frame_numbers_.insert(frame_id, ++last_frame_number_);
    return it.value();
}

QVector<FrameInfo> BrowserComponent::frames_of_tree(const QJsonObject& tree)
{
    QVector<FrameInfo> frames;
    const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        const QJsonObject f = node.value(QLatin1String("frame")).toObject();
        FrameInfo frame;
        frame.valid = true;
        frame.is_main = f.value(QLatin1String("parentId")).toString().isEmpty();
        frame.browser = current_;
        frame.id = f.value(QLatin1String("id")).toString();
        frame.identifier = frame_number(frame.id);
        frame.name = f.value(QLatin1String("name")).toString();
        frame.url = f.value(QLatin1String("url")).toString() + f.value(QLatin1String("urlFragment")).toString();
        frames.append(frame);
        for (const QJsonValue& child : node.value(QLatin1String("childFrames")).toArray())
            walk(child.toObject());
    };
    walk(tree);
    // Frame ids are never used again: the numbers of frames that are gone can go.
    QSet<QString> present;
    for (const FrameInfo& frame : frames)
        present.insert(frame.id);
    for (auto it = frame_numbers_.begin(); it != frame_numbers_.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = frame_numbers_.erase(it);
    }
    return frames;
}

void BrowserComponent::request_frames(FramesHandler done)
{
    if (!done)
        return;
    if (!initialized()) {
        post([done]() { done(false, {}); });
        return;
    }
    const BrowserId browser = current_;
    inspection_->send(QStringLiteral("Page.getFrameTree"), {}, [this, browser, done](const Reply& reply) {
        if (!reply.ok() || browser != current_ || !initialized()) {
            done(false, {});
            return;
        }
        done(true, frames_of_tree(reply.result.value(QLatin1String("frameTree")).toObject()));
    });
}

void BrowserComponent::evaluate_in_frame(const QString& frame_id, const QString& code, std::function<void(const QString&)> done)
{
    // A world of the component's own in that frame: it shares the frame's document, not the
    // page's script objects; the runtime keeps one per frame and name.
    const QJsonObject world{{"frameId", frame_id}, {"worldName", QStringLiteral("rx42")}};
    inspection_->send(QStringLiteral("Page.createIsolatedWorld"), world, [this, code, done](const Reply& created) {
        if (!created.ok())
            return;  // the frame is gone
        // Silent: an error in the script is not reported on the page's console.
        const QJsonObject evaluate{{"expression", code},
                                   {"contextId", created.result.value(QLatin1String("executionContextId"))},
                                   {"silent", true},
                                   {"returnByValue", bool(done)}};
        inspection_->send(QStringLiteral("Runtime.evaluate"), evaluate, [done](const Reply& result) {
            if (!done || !result.ok() || result.result.contains(QLatin1String("exceptionDetails")))
                return;
            const QJsonValue value = result.result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
            if (value.isString())
                done(value.toString());
        });
    });
}

void BrowserComponent::evaluate_in_frame_main_world(const QString& frame_id, const QString& code)
{
    // The frame's own script context (the one its page's scripts run in) is known by the event
    // the runtime sends for every context when the Runtime domain is switched on. Switched off
    // first, so that the events come again where it was on already (the visible developer
    // tools), and off again afterwards unless those tools use it.
    auto context = std::make_shared<int>(0);
    const int subscription = inspection_->subscribe(
        QStringLiteral("Runtime.executionContextCreated"), [frame_id, context](const QJsonObject& params) {
            const QJsonObject created = params.value(QLatin1String("context")).toObject();
            const QJsonObject about = created.value(QLatin1String("auxData")).toObject();
            if (*context == 0 && about.value(QLatin1String("frameId")).toString() == frame_id
                && about.value(QLatin1String("isDefault")).toBool())
                *context = created.value(QLatin1String("id")).toInt();
        });
    inspection_->send(QStringLiteral("Runtime.disable"));
    inspection_->send(QStringLiteral("Runtime.enable"), {}, [this, subscription, context, code](const Reply&) {
        inspection_->unsubscribe(subscription);
        if (!inspection_->front_end_open())
            inspection_->send(QStringLiteral("Runtime.disable"));
        if (*context == 0)
            return;  // the frame is gone
        const QJsonObject evaluate{{"expression", code}, {"contextId", *context}, {"silent", true}};
        inspection_->send(QStringLiteral("Runtime.evaluate"), evaluate);
    });
}

void BrowserComponent::find_clicked_frame(BrowserId browser, const QPoint& position, std::function<void(const FrameInfo&)> found)
{
    Browser* b = find(browser);
    if (!b || !b->page) {
        found(FrameInfo{});
        return;
    }
    if (browser != current_ || !inspection_->available()) {
        // Without the channel the frame under the point is known only when there is just one.
        found(b->frames.size() <= 1 ? frame_info(*b, QString()) : FrameInfo{});
        return;
    }
    inspection_->send(
        QStringLiteral("DOM.getNodeForLocation"), location_params(position, b->page->zoomFactor()),
        [this, browser, found](const Reply& at) {
            // No node there (outside the document): the main frame was clicked.
            const QString frame_id = at.ok() ? at.result.value(QLatin1String("frameId")).toString() : inspection_->target_id();
            inspection_->send(QStringLiteral("Page.getFrameTree"), {}, [this, browser, frame_id, found](const Reply& tree) {
                if (tree.ok() && browser == current_) {
                    for (const FrameInfo& frame : frames_of_tree(tree.result.value(QLatin1String("frameTree")).toObject())) {
                        if (frame.id == frame_id || (frame_id.isEmpty() && frame.is_main)) {
                            found(frame);
                            return;
                        }
                    }
                }
                found(FrameInfo{});
            });
        });
}

}  // namespace rx42
