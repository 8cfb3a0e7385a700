// Frames of the browser component: names, sub-frame load ends and failures, frame text. Qt
// WebEngine 6.4 has no frame API; the frame reporter (frame_reports.h) provides the load events,
// the inspection channel (browser_inspection.cpp) the frame lists and frames of other origins.

#include "platform/browser/browser_component_p.h"

#include "platform/runtime/browser_runtime.h"
#include "platform/browser/frame_reports.h"
#include "platform/inspection/inspection_channel.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineScript>

namespace rx42 {

namespace {

// How long a finished frame element waits for its document's report before its load counts as
// failed. The document reports when it is created, long before its element finishes loading;
// this only covers reports that travel a little slower than the element's.
constexpr int kLateReportMs = 250;

constexpr int kErrFailed = -2;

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

}  // namespace

FrameInfo BrowserComponent::frame_info(const Browser& browser, const QString& path) const
{
    FrameInfo frame;
    frame.valid = true;
    frame.is_main = path.isEmpty();
    frame.browser = browser.id;
    frame.path = path;
    const auto it = browser.frames.find(path);
    if (it != browser.frames.end()) {
        frame.name = it->second.name;
        frame.url = it->second.url;
    } else if (path.isEmpty() && browser.page) {
        frame.url = browser.page->url().toString();
    }
    return frame;
}

void BrowserComponent::frame_report(BrowserId id, const QString& kind, const QUrlQuery& report)
{
    Browser* b = find(id);
    if (!b)
        return;
    const auto value = [&report](const char* key) {
        return report.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    const QString path = value("p");
    if (kind == QLatin1String("doc")) {
        if (path.isEmpty()) {
            // A new main document: the frames of the old one are gone.
            b->frames.clear();
        }
        b->frames[path] = Frame{value("n"), value("u")};
        if (value("u") != QLatin1String("about:blank"))
            ++b->documents[path];
        return;
    }
    if (kind == QLatin1String("load")) {
        b->frames[path] = Frame{value("n"), value("u")};
        // The main frame's load end comes from the runtime itself (loading_changed).
        if (path.isEmpty())
            return;
        const FrameInfo frame = frame_info(*b, path);
        post([this, id, frame]() {
            if (on_load_end)
                on_load_end(id, frame, 0);
        });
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
void BrowserComponent::check_sub_frame(BrowserId id, const QString& path, const QString& name, const QString& src,
                                       bool late)
{
    Browser* b = find(id);
    if (!b)
        return;
    const quint64 seen = b->documents.value(path);
    if (seen > b->documents_checked.value(path)) {
        b->documents_checked[path] = seen;
        return;
    }
    if (!late) {
        QTimer::singleShot(kLateReportMs, this, [this, id, path, name, src]() { check_sub_frame(id, path, name, src, true); });
        return;
    }
    b->frames[path] = Frame{name, src};
    const FrameInfo frame = frame_info(*b, path);
    post([this, id, frame, src]() {
        if (on_load_error)
            on_load_error(id, frame, kErrFailed, QStringLiteral("ERR_FAILED"), src);
    });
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
    const auto deliver = [this, done](const QString& text) {
        post([this, done, text]() {
            if (done)
                done(text);
            else if (on_text_result_available)
                on_text_result_available(text);
        });
    };
    QPointer<BrowserComponent> self(this);
    if (frame_name.isEmpty()) {
        const auto result = [self, deliver](const QString& text) {
            if (self)
                deliver(text);
        };
        if (html)
            b->page->toHtml(result);
        else
            b->page->toPlainText(result);
        return;
    }
    // A named sub-frame: through the inspection channel, of whatever origin.
    if (inspection_->available()) {
        request_frames([self, frame_name, html, deliver](bool ok, const QVector<FrameInfo>& frames) {
            if (!self || !ok)
                return;
            for (const FrameInfo& frame : frames) {
                if (frame.name != frame_name)
                    continue;
                self->evaluate_in_frame(
                    frame.id,
                    html ? QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''")
                         : QStringLiteral("document.body ? document.body.innerText : ''"),
                    [self, deliver](const QString& text) {
                        if (self)
                            deliver(text);
                    });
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
    b->page->runJavaScript(script.arg(js_literal(frame_name), html ? QStringLiteral("true") : QStringLiteral("false")),
                           FrameReportHandler::kWorld, [self, deliver](const QVariant& value) {
                               if (self && value.typeId() == QMetaType::QString)
                                   deliver(value.toString());
                           });
}

}  // namespace rx42
