#include "platform/browser/frame_tracker.h"
#include "platform/inspection/dom_location.h"

#include "platform/browser/frame_reports.h"
#include "platform/inspection/inspection_channel.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace rx42 {

namespace {

using Reply = InspectionChannel::Reply;

// How long a finished frame element waits for its document's report before its load counts as
// failed. The document reports when it is created, long before its element finishes loading;
// this only covers reports that travel a little slower than the element's.
constexpr int kLateReportMs = 250;

// Frame elements whose load is a network load, which can fail: the others (about:blank, srcdoc,
// data:, javascript:) never do.
bool is_network_load(const QString& src)
{
    const QString scheme = QUrl(src).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file")
        || scheme == QLatin1String("ftp");
}

QString child_path(const QString& parent, const QString& index)
{
    return parent.isEmpty() ? index : parent + QLatin1Char('.') + index;
}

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

}  // namespace

FrameTracker::FrameTracker(InspectionChannel& channel, Owner owner)
    : channel_(channel)
    , owner_(std::move(owner))
{
}

// --- Frames as the frame reporter tells them ---------------------------------------------------

void FrameTracker::watch(BrowserId browser, QWebEnginePage& page)
{
    FrameReportHandler* reports = owner_.reports();
    if (!reports)
        return;
    const QString token = reports->add_receiver([this, browser](const QString& kind, const QUrlQuery& message) {
        report(browser, kind, message);
    });
    report_tokens_[browser] = token;
    QWebEngineScript reporter;
    reporter.setName(QStringLiteral("rx42-frame-reporter"));
    reporter.setWorldId(FrameReportHandler::kWorld);
    reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reporter.setRunsOnSubFrames(true);
    reporter.setSourceCode(frame_reporter_script(token));
    page.scripts().insert(reporter);
}

FrameInfo FrameTracker::frame_info(BrowserId browser, const QString& path) const
{
    FrameInfo frame;
    frame.valid = true;
    frame.is_main = path.isEmpty();
    frame.browser = browser;
    frame.path = path;
    if (const auto known = browsers_.find(browser); known != browsers_.end()) {
        if (const auto it = known->second.frames.find(path); it != known->second.frames.end()) {
            frame.name = it->second.name;
            frame.url = it->second.url;
            return frame;
        }
    }
    if (path.isEmpty()) {
        if (const QWebEnginePage* page = owner_.page_of(browser))
            frame.url = page->url().toString();
    }
    return frame;
}

void FrameTracker::report(BrowserId id, const QString& kind, const QUrlQuery& report)
{
    if (!owner_.page_of(id))
        return;
    Frames& b = browsers_[id];
    const auto value = [&report](const char* key) {
        return report.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    const QString path = value("p");
    if (kind == QLatin1String("doc")) {
        if (path.isEmpty()) {
            // A new main document: the frames of the old one are gone.
            b.frames.clear();
        }
        b.frames[path] = Frame{value("n"), value("u")};
        if (value("u") != QLatin1String("about:blank"))
            ++b.documents[path];
        return;
    }
    if (kind == QLatin1String("load")) {
        b.frames[path] = Frame{value("n"), value("u")};
        // The main frame's load end comes from the runtime itself.
        if (!path.isEmpty())
            emit sub_frame_loaded(id, frame_info(id, path));
        return;
    }
    if (kind == QLatin1String("child")) {
        const QString src = value("s");
        if (value("d") == QLatin1String("1") || !is_network_load(src))
            return;
        check_sub_frame(id, child_path(path, value("i")), value("n"), src, false);
    }
}

// A frame element finished loading. If no document was reported for its frame since the last
// check, the runtime showed its error page there: the load failed.
void FrameTracker::check_sub_frame(BrowserId id, const QString& path, const QString& name, const QString& src, bool late)
{
    const auto known = browsers_.find(id);
    if (known == browsers_.end() || !owner_.page_of(id))
        return;
    Frames& b = known->second;
    const quint64 seen = b.documents.value(path);
    if (seen > b.documents_checked.value(path)) {
        b.documents_checked[path] = seen;
        return;
    }
    if (!late) {
        QTimer::singleShot(kLateReportMs, this, [this, id, path, name, src]() { check_sub_frame(id, path, name, src, true); });
        return;
    }
    b.frames[path] = Frame{name, src};
    emit sub_frame_failed(id, frame_info(id, path), src);
}

void FrameTracker::forget(BrowserId browser)
{
    if (const auto token = report_tokens_.find(browser); token != report_tokens_.end()) {
        if (FrameReportHandler* reports = owner_.reports())
            reports->remove_receiver(token->second);
        report_tokens_.erase(token);
    }
    browsers_.erase(browser);
}

// --- Frames as the inspection channel tells them -----------------------------------------------

qint64 FrameTracker::frame_number(const QString& frame_id)
{
    auto it = frame_numbers_.find(frame_id);
    if (it == frame_numbers_.end())
        it = frame_numbers_.insert(frame_id, ++last_frame_number_);
    return it.value();
}

QVector<FrameInfo> FrameTracker::frames_of_tree(BrowserId browser, const QJsonObject& tree)
{
    QVector<FrameInfo> frames;
    const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        const QJsonObject f = node.value(QLatin1String("frame")).toObject();
        FrameInfo frame;
        frame.valid = true;
        frame.is_main = f.value(QLatin1String("parentId")).toString().isEmpty();
        frame.browser = browser;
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

void FrameTracker::request_frames(FramesHandler done)
{
    const BrowserId browser = owner_.current();
    channel_.send(QStringLiteral("Page.getFrameTree"), {}, [this, browser, done](const Reply& reply) {
        if (!reply.ok() || browser != owner_.current() || !owner_.initialized()) {
            done(false, {});
            return;
        }
        done(true, frames_of_tree(browser, reply.result.value(QLatin1String("frameTree")).toObject()));
    });
}

void FrameTracker::evaluate_in_frame(const QString& frame_id, const QString& code, TextHandler done)
{
    // A world of the component's own in that frame: it shares the frame's document, not the
    // page's script objects; the runtime keeps one per frame and name.
    const QJsonObject world{{"frameId", frame_id}, {"worldName", QStringLiteral("rx42")}};
    channel_.send(QStringLiteral("Page.createIsolatedWorld"), world, [this, code, done](const Reply& created) {
        if (!created.ok())
            return;  // the frame is gone
        // Silent: an error in the script is not reported on the page's console.
        const QJsonObject evaluate{{"expression", code},
                                   {"contextId", created.result.value(QLatin1String("executionContextId"))},
                                   {"silent", true},
                                   {"returnByValue", bool(done)}};
        channel_.send(QStringLiteral("Runtime.evaluate"), evaluate, [done](const Reply& result) {
            if (!done || !result.ok() || result.result.contains(QLatin1String("exceptionDetails")))
                return;
            const QJsonValue value = result.result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
            if (value.isString())
                done(value.toString());
        });
    });
}

void FrameTracker::evaluate_in_frame_main_world(const QString& frame_id, const QString& code)
{
    // The frame's own script context (the one its page's scripts run in) is known by the event
    // the runtime sends for every context when the Runtime domain is switched on. Switched off
    // first, so that the events come again where it was on already (the visible developer
    // tools), and off again afterwards unless those tools use it.
    auto context = std::make_shared<int>(0);
    const int subscription = channel_.subscribe(
        QStringLiteral("Runtime.executionContextCreated"), [frame_id, context](const QJsonObject& params) {
            const QJsonObject created = params.value(QLatin1String("context")).toObject();
            const QJsonObject about = created.value(QLatin1String("auxData")).toObject();
            if (*context == 0 && about.value(QLatin1String("frameId")).toString() == frame_id
                && about.value(QLatin1String("isDefault")).toBool())
                *context = created.value(QLatin1String("id")).toInt();
        });
    channel_.send(QStringLiteral("Runtime.disable"));
    channel_.send(QStringLiteral("Runtime.enable"), {}, [this, subscription, context, code](const Reply&) {
        channel_.unsubscribe(subscription);
        if (!channel_.front_end_open())
            channel_.send(QStringLiteral("Runtime.disable"));
        if (*context == 0)
            return;  // the frame is gone
        const QJsonObject evaluate{{"expression", code}, {"contextId", *context}, {"silent", true}};
        channel_.send(QStringLiteral("Runtime.evaluate"), evaluate);
    });
}

void FrameTracker::find_clicked_frame(BrowserId browser, const QPoint& position, std::function<void(const FrameInfo&)> found)
{
    QWebEnginePage* page = owner_.page_of(browser);
    if (!page) {
        found(FrameInfo{});
        return;
    }
    if (browser != owner_.current() || !channel_.available()) {
        // Without the channel the frame under the point is known only when there is just one.
        const auto known = browsers_.find(browser);
        const bool single = known == browsers_.end() || known->second.frames.size() <= 1;
        found(single ? frame_info(browser, QString()) : FrameInfo{});
        return;
    }
    channel_.send(
        QStringLiteral("DOM.getNodeForLocation"), dom_location_params(position, page->zoomFactor()),
        [this, browser, found](const Reply& at) {
            // No node there (outside the document): the main frame was clicked.
            const QString frame_id = at.ok() ? at.result.value(QLatin1String("frameId")).toString() : channel_.target_id();
            channel_.send(QStringLiteral("Page.getFrameTree"), {}, [this, browser, frame_id, found](const Reply& tree) {
                if (tree.ok() && browser == owner_.current()) {
                    for (const FrameInfo& frame : frames_of_tree(browser, tree.result.value(QLatin1String("frameTree")).toObject())) {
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

// --- Scripts and texts of frames -----------------------------------------------------------------

void FrameTracker::execute(QWebEnginePage& page, const FrameInfo& frame, const QString& code, const QString& script_url)
{
    if (frame.is_main) {
        page.runJavaScript(with_script_url(failing_silently(code), script_url), QWebEngineScript::MainWorld);
        return;
    }
    // A frame the inspection channel found runs it there, of whatever origin, in the frame's
    // main world as in the main frame (its page's own window.print, for one); the channel serves
    // the component's own browser only.
    if (!frame.id.isEmpty()) {
        if (frame.browser == owner_.current())
            evaluate_in_frame_main_world(frame.id, with_script_url(code, script_url));
        return;
    }
    static const QString walk = QStringLiteral(
        "(function (path, code) {"
        "  var w = window; var steps = path.split('.');"
        "  for (var i = 0; i < steps.length; i++) { w = w.frames[Number(steps[i])]; if (!w) return; }"
        "  try { w.eval(code); } catch (e) {}"
        "})(%1, %2);");
    page.runJavaScript(walk.arg(js_literal(frame.path), js_literal(with_script_url(code, script_url))),
                       QWebEngineScript::MainWorld);
}

void FrameTracker::retrieve(QWebEnginePage& page, const QString& frame_name, bool html, TextHandler done)
{
    QPointer<FrameTracker> self(this);
    const auto deliver = [self, done](const QString& text) {
        if (self)
            done(text);
    };
    if (frame_name.isEmpty()) {
        if (html)
            page.toHtml(deliver);
        else
            page.toPlainText(deliver);
        return;
    }
    // A named sub-frame: through the inspection channel, of whatever origin.
    if (channel_.available()) {
        request_frames([self, frame_name, html, deliver](bool ok, const QVector<FrameInfo>& frames) {
            if (!self || !ok)
                return;
            for (const FrameInfo& frame : frames) {
                if (frame.name != frame_name)
                    continue;
                self->evaluate_in_frame(frame.id,
                                        html ? QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''")
                                             : QStringLiteral("document.body ? document.body.innerText : ''"),
                                        deliver);
                return;
            }
        });
        return;
    }
    // Without it: readable from the main frame when it shares its origin.
    static const QString script = QStringLiteral(
        "(function (name, html) {"
        "  function find(w) {"
        "    for (var i = 0; i < w.frames.length; i++) {"
        "      var f = w.frames[i];"
        "      try { if (f.name === name) return f; } catch (e) {}"
        "      var inner = find(f); if (inner) return inner;"
        "    }"
        "    return null;"
        "  }"
        "  var f = find(window);"
        "  if (!f) return null;"
        "  try { return html ? f.document.documentElement.outerHTML : f.document.body.innerText; }"
        "  catch (e) { return null; }"
        "})(%1, %2)");
    page.runJavaScript(script.arg(js_literal(frame_name), html ? QStringLiteral("true") : QStringLiteral("false")),
                       FrameReportHandler::kWorld, [deliver](const QVariant& value) {
                           if (value.typeId() == QMetaType::QString)
                               deliver(value.toString());
                       });
}

}  // namespace rx42
