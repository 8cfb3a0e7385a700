/*
 * Carries DevTools protocol commands and events between the window thread and the backend of one
 * inspected page, through a DevTools page whose injected hook writes tagged lines to that page's
 * console. The hook reports hello ('H') or missing names ('X'); the channel then probes with
 * Target.getTargetInfo until the backend answers, becomes ready, and sends the enabled domains and
 * then the queued commands in order. Replies ('R') are matched by id to handlers in in_flight_,
 * events ('E') go to subscriptions, and both run later through steps_. Dropping the route fails
 * every command under way, and become_unavailable ends the channel for good, failing queued
 * commands too. Opening the visible front-end swaps the carrying page and restarts attachment
 * through it.
 */
#include "platform/inspection/inspection_channel.h"

#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/browser/frame_reports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>
#include <atomic>

namespace rx42 {

namespace {

// The channel's command ids start here; the visible front-end numbers its own from 1.
constexpr qint64 kFirstId = 1000000000;
// How long the front-end may take to load and the backend to answer before the channel gives up.
// Generous: a busy machine starts a renderer slowly, and giving up is for good.
constexpr int kHelloTimeoutMs = 30000;
// Time between Target.getTargetInfo probes once the hook has said hello.
constexpr int kProbeIntervalMs = 200;
// 30000 / 200 = 150 probes, so probing gives up about as late as the hello timeout.
constexpr int kProbeAttempts = kHelloTimeoutMs / kProbeIntervalMs;
// The route hands messages over in pieces of this many characters (a console message of tens of
// megabytes is lost on the way).
constexpr int kPiece = 1 << 20;
// 16 << 20 = 16,777,216 characters: the limit used when none is set or a non-positive one is
// given.
constexpr int kDefaultLimit = 16 << 20;
// Crashes of the DevTools page's renderer after which the channel stops re-attaching.
constexpr int kMaxCrashes = 3;

// Shared by every channel of the process: a page's hook configuration reads it at construction and
// MainDocumentOnly at each request, so a change reaches only what comes afterwards.
InspectionChannel::FrontEndNames& names_in_use()
{
    static InspectionChannel::FrontEndNames names;
    return names;
}

// Process-wide; copied into each page's hook configuration when the page is built, and read live
// by incoming() to cap gathered pieces.
std::atomic<int> limit_in_use{kDefaultLimit};
// The runtime's log gets one line per process about an unavailable channel.
std::atomic<bool> unavailability_logged{false};

// Eight random bytes from the system generator as 16 hex characters; each page's console prefix
// and control object name carry them, so the lines and calls of one page are told apart from
// another's.
QString random_token()
{
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// The hook installed in a DevTools page at its creation, in its main world, where the embedder's
// functions are. %1: its configuration.
const char* const kHookScript = R"JS(
(function (config) {
  'use strict';
  var names = config.names;
  var debug = console.debug.bind(console);
  function out(kind, text) {
    if (text.length <= config.piece) { debug(config.prefix + kind + text); return; }
    var at = 0;
    while (at < text.length) {
      var end = Math.min(at + config.piece, text.length);
      if (end < text.length) {
        var code = text.charCodeAt(end - 1);
        if (code >= 0xD800 && code <= 0xDBFF) end -= 1;
      }
      debug(config.prefix + (end >= text.length ? kind : '+') + text.substring(at, end));
      at = end;
    }
  }
  if (!config.visible) {
    // No front-end runs in the hidden page: whatever the embedder hands it goes nowhere.
    window[names.front_end_api] = new Proxy({}, { get: function () { return function () {}; } });
  }
  var host = window[names.host];
  var api = window[names.api];
  var missing = [];
  if (!host || typeof host[names.send] !== 'function') missing.push(names.host + '.' + names.send);
  if (!api || typeof api[names.dispatch] !== 'function') missing.push(names.api + '.' + names.dispatch);
  if (!api || typeof api[names.dispatch_chunk] !== 'function') missing.push(names.api + '.' + names.dispatch_chunk);
  if (missing.length) { out('X', missing.join(', ')); return; }

  var toBackend = host[names.send];
  var dispatch = api[names.dispatch];
  var dispatchChunk = api[names.dispatch_chunk];
  var events = Object.create(null);
  var overlayEnable = -1, overlaySeen = false;

  function tooLarge(id, length) {
    return JSON.stringify({ id: id, error: { code: -32000, message: 'The reply of ' + length
      + ' characters is larger than the inspection channel carries (' + config.limit + ').' } });
  }
  // True when the message is the channel's alone.
  function take(text) {
    var reply = /^\{"id":(\d+)[,}]/.exec(text);
    if (reply) {
      var id = Number(reply[1]);
      if (id >= config.base) {
        out('R', text.length <= config.limit ? text : tooLarge(id, text.length));
        return true;
      }
      if (id === overlayEnable) { overlayEnable = -1; out('F', ''); }
      return false;
    }
    if (text.lastIndexOf('{"method":"', 0) === 0 && !/"sessionId":"[^"]*"\}$/.test(text)) {
      var method = text.substring(11, text.indexOf('"', 11));
      if (events[method]) out(text.length <= config.limit ? 'E' : 'T', text.length <= config.limit ? text : method);
    }
    return false;
  }
  api[names.dispatch] = function (message) {
    if (typeof message === 'string' && take(message)) return;
    return dispatch.apply(this, arguments);
  };
  // The embedder splits only messages far larger than the channel carries: a reply of the
  // channel's is answered with an error, everything else goes on as it came.
  var swallowing = false;
  api[names.dispatch_chunk] = function (piece, size) {
    if (size) {
      swallowing = false;
      var reply = /^\{"id":(\d+)[,}]/.exec(piece);
      if (reply && Number(reply[1]) >= config.base) {
        swallowing = true;
        out('R', tooLarge(Number(reply[1]), size));
      } else if (/^\{"method":"/.test(piece) && !config.visible) {
        out('T', piece.substring(11, piece.indexOf('"', 11)));
      }
    }
    if (swallowing) return;
    return dispatchChunk.apply(this, arguments);
  };
  if (config.visible) {
    // The visible front-end has loaded once its overlay is enabled: it can then reveal a node.
    host[names.send] = function (message) {
      if (!overlaySeen && typeof message === 'string' && message.indexOf('"method":"Overlay.enable"') >= 0) {
        var id = /"id":(\d+)/.exec(message);
        if (id) { overlaySeen = true; overlayEnable = Number(id[1]); }
      }
      return toBackend.apply(this, arguments);
    };
  }
  window[config.control] = {
    send: function (text) { toBackend.call(host, text); },
    events: function (list) {
      events = Object.create(null);
      for (var i = 0; i < list.length; i++) events[list[i]] = true;
    },
    inject: function (text) { dispatch.call(api, text); }
  };
  out('H', '');
})(%1);
)JS";

// The hidden DevTools page loads the front-end's main document and nothing else, so that the
// front-end never starts: the channel is then the backend's only client.
class MainDocumentOnly final : public QWebEngineUrlRequestInterceptor {
public:
    explicit MainDocumentOnly(QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent)
    {
    }
    // Compares scheme, host and path only, so the main document loads whatever its query or
    // fragment; every other request, scripts and styles included, is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QUrl page(names_in_use().page_url);
        const bool main_document = url.scheme() == page.scheme() && url.host() == page.host() && url.path() == page.path();
        if (!main_document)
            info.block(true);
    }
};

}  // namespace

// A DevTools page of the channel: hands what the hook writes to its console to the channel.
class InspectionChannel::FrontEndPage final : public QWebEnginePage {
public:
    // Installs the hook as a main-world script that runs at document creation in the main frame
    // only, so it wraps the embedder's functions before any front-end code uses them; the hidden
    // page also gets the request filter and no image loading.
    FrontEndPage(InspectionChannel& channel, QWebEngineProfile* profile, QObject* parent, bool visible)
        : QWebEnginePage(profile, parent)
        , visible(visible)
        , token(random_token())
        , channel_(channel)
    {
        // The prefix marks the console lines meant for the channel; javaScriptConsoleMessage
        // strips it and passes the rest, a kind letter followed by its payload, to incoming().
        prefix = QStringLiteral("rx42-inspection:%1:").arg(token);
        control = QStringLiteral("rx42inspection_") + token;
        const FrontEndNames& n = names_in_use();
        QJsonObject names{{"host", n.host},         {"send", n.send},
                          {"api", n.api},           {"dispatch", n.dispatch},
                          {"dispatch_chunk", n.dispatch_chunk}, {"front_end_api", n.front_end_api}};
        // base tells the hook which reply ids are the channel's (kFirstId and above); limit is the
        // largest reply or event it forwards; piece is the length it cuts longer lines into,
        // moving a cut back by one so no surrogate pair is split.
        QJsonObject config{{"names", names},
                           {"prefix", prefix},
                           {"control", control},
                           {"visible", visible},
                           {"base", double(kFirstId)},
                           {"limit", limit_in_use.load()},
                           {"piece", kPiece}};
        QWebEngineScript hook;
        hook.setName(QStringLiteral("rx42-inspection"));
        hook.setWorldId(QWebEngineScript::MainWorld);
        hook.setInjectionPoint(QWebEngineScript::DocumentCreation);
        hook.setRunsOnSubFrames(false);
        // The compact JSON takes the place of %1, so the configuration reaches the script as an
        // object literal.
        hook.setSourceCode(QString::fromLatin1(kHookScript)
                               .arg(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))));
        scripts().insert(hook);
        if (!visible) {
            setUrlRequestInterceptor(new MainDocumentOnly(this));
            settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        }
    }

    const bool visible;
    const QString token;
    QString prefix;
    QString control;
    QString pieces;  // a message handed over in pieces, so far

    // Runs `call` on the hook's control object, if the hook is there.
    void call(const QString& call_text)
    {
        // The existence check makes a call before the hook has run, or after it stopped at missing
        // names (it then never creates the control object), do nothing.
        runJavaScript(QStringLiteral("window[%1] && window[%1].%2;").arg(js_literal(control), call_text),
                      QWebEngineScript::MainWorld);
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        // Every console level is read, but only lines with this page's prefix go on, so the
        // front-end's own logging is ignored.
        if (message.startsWith(prefix))
            channel_.incoming(this, message.mid(prefix.size()));
    }

private:
    InspectionChannel& channel_;
};

// --- Set-up -----------------------------------------------------------------------------------

InspectionChannel::InspectionChannel(BrowserRuntime& runtime, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , next_id_(kFirstId)
{
    hello_timer_.setSingleShot(true);
    hello_timer_.setInterval(kHelloTimeoutMs);
    // Started by start_route and stopped only by became_ready or drop_route, so it bounds the
    // whole wait for hello and the probes together: 30 seconds, then the channel gives up for
    // good.
    connect(&hello_timer_, &QTimer::timeout, this, [this]() {
        become_unavailable(QStringLiteral("the developer tools front-end did not answer"));
    });
    probe_timer_.setInterval(kProbeIntervalMs);
    connect(&probe_timer_, &QTimer::timeout, this, [this]() { probe(); });
}

InspectionChannel::~InspectionChannel()
{
    hello_timer_.stop();
    probe_timer_.stop();
    // The channel detaches the inspected page only when one of its own pages is attached to it.
    if (inspected_ && (hidden_ || visible_))
        inspected_->setDevToolsPage(nullptr);
    delete hidden_;
    // A visible front-end's page belongs to its view.
}

InspectionChannel::FrontEndNames InspectionChannel::front_end_names()
{
    return names_in_use();
}

void InspectionChannel::set_front_end_names(const FrontEndNames& names)
{
    names_in_use() = names;
}

void InspectionChannel::set_message_limit(int characters)
{
    // Pages built earlier keep the limit their hook received; only the gathering of pieces in
    // incoming() sees the new value at once.
    limit_in_use = characters > 0 ? characters : kDefaultLimit;
}

int InspectionChannel::message_limit()
{
    return limit_in_use;
}

void InspectionChannel::attach(QWebEnginePage* page)
{
    // Attaching the page already inspected keeps the route as it is.
    if (page == inspected_)
        return;
    detach();
    if (!page)
        return;
    inspected_ = page;
    // An unavailable channel still remembers the page, so detach and the plain visible tools of
    // open_front_end work on it, but it never starts a route.
    if (state_ == State::unavailable)
        return;
    start_route();
}

QWebEnginePage* InspectionChannel::inspected() const
{
    return inspected_;
}

void InspectionChannel::detach()
{
    if (!inspected_)
        return;
    drop_route(QStringLiteral("The inspected page is gone."));
    if (inspected_)
        inspected_->setDevToolsPage(nullptr);
    delete hidden_;
    // A visible front-end's page goes with its view.
    visible_ = nullptr;
    // A reveal waiting for the visible front-end is dropped along with the page it would have
    // shown.
    pending_reveal_ = 0;
    inspected_ = nullptr;
    // drop_route left the state at attaching; without a page it becomes detached, unless the
    // channel is unavailable, which it stays.
    if (state_ != State::unavailable)
        state_ = State::detached;
    // Commands waiting for a page that is gone are answered now.
    std::deque<Pending> waiting;
    // Swapping empties queued_ before any failure is posted, so nothing queued is sent later to
    // another page.
    waiting.swap(queued_);
    for (Pending& command : waiting)
        fail(std::move(command.on_reply), QStringLiteral("No page is inspected."));
}

// Attaches the page that carries the channel: the visible front-end when it is open, else a new
// hidden page.
void InspectionChannel::start_route()
{
    if (!inspected_ || state_ == State::unavailable)
        return;
    if (visible_) {
        route_ = visible_;
    } else {
        // A fresh hidden page each time, parented to the channel and sharing the inspected page's
        // profile.
        hidden_ = new FrontEndPage(*this, inspected_->profile(), this, false);
        connect(hidden_, &QWebEnginePage::renderProcessTerminated, this,
                [this, page = hidden_.data()](QWebEnginePage::RenderProcessTerminationStatus, int) {
                    // The raw pointer captured lets a crash of a page that no longer carries the
                    // channel be ignored.
                    if (route_ != page)
                        return;
                    drop_route(QStringLiteral("The developer tools' process ended."));
                    page->deleteLater();
                    // crashes_ is reset only in became_ready, so three crashes in a row without
                    // reaching ready end the channel; fewer build a new hidden page through
                    // start_route.
                    if (++crashes_ >= kMaxCrashes) {
                        become_unavailable(QStringLiteral("the developer tools' process ended repeatedly"));
                        return;
                    }
                    start_route();
                });
        route_ = hidden_;
        inspected_->setDevToolsPage(hidden_);
    }
    // Either page starts from scratch: it must say hello and then answer a probe before any
    // command goes out.
    state_ = State::attaching;
    hello_ = false;
    front_end_loaded_ = false;
    hello_timer_.start();
}

// The route goes (a page detached or replaced): commands under way get no reply from it.
void InspectionChannel::drop_route(const QString& interruption)
{
    hello_timer_.stop();
    probe_timer_.stop();
    // Probes of the old page are forgotten, so a late answer to one cannot make the new route
    // ready.
    probes_.clear();
    route_ = nullptr;
    target_id_.clear();
    std::map<qint64, ReplyHandler> interrupted;
    // Swapped out first, so the ids of the old route no longer match anything and the failures
    // posted below cover each command exactly once.
    interrupted.swap(in_flight_);
    for (auto& [id, on_reply] : interrupted)
        fail(std::move(on_reply), interruption);
    // The state is left at attaching, unless unavailable; detach then sets it to detached.
    if (state_ != State::unavailable)
        state_ = State::attaching;
}

void InspectionChannel::become_unavailable(const QString& reason, bool logged)
{
    // Runs once per channel: later reasons are ignored and unavailable_reason_ keeps the first.
    if (state_ == State::unavailable)
        return;
    drop_route(QStringLiteral("The inspection channel is not available: %1.").arg(reason));
    state_ = State::unavailable;
    unavailable_reason_ = reason;
    // The hidden page is detached only while it is the one attached; open visible tools stay
    // attached and go on working without the channel.
    if (inspected_ && hidden_ && !visible_)
        inspected_->setDevToolsPage(nullptr);
    // deleteLater, because this can run inside that page's own console callback, when an 'X' line
    // arrives through it.
    if (hidden_)
        hidden_->deleteLater();
    std::deque<Pending> waiting;
    waiting.swap(queued_);
    for (Pending& command : waiting)
        fail(std::move(command.on_reply), QStringLiteral("The inspection channel is not available: %1.").arg(reason));
    // logged is false only through switch_off; the exchange lets only the first channel of the
    // process that turns unavailable write the warning.
    if (logged && !unavailability_logged.exchange(true)) {
        runtime_.write_log(BrowserRuntime::LOGSEVERITY_WARNING,
                           QStringLiteral("Inspection channel unavailable (%1): frame lists, the clicked frame, element "
                                          "inspection and the header report are off.")
                               .arg(reason));
    }
}

// --- The route ----------------------------------------------------------------------------------

void InspectionChannel::incoming(FrontEndPage* page, const QString& message)
{
    // Lines from a page that no longer carries the channel, or with no kind letter, are dropped.
    if (page != route_ || message.isEmpty())
        return;
    const QChar kind = message.at(0);
    // '+' marks a piece of a long message that is not its last; the last piece comes with the
    // message's own kind letter.
    if (kind == QLatin1Char('+')) {
        page->pieces += QStringView(message).mid(1);
        // By default 16,777,216 + 1,048,576 characters.
        if (page->pieces.size() > limit_in_use + kPiece)
            page->pieces.clear();  // nothing of ours is that long
        return;
    }
    QString payload;
    // A message that came whole; otherwise the last piece completes the gathered ones, e.g. a
    // reply of 2.5 Mi characters arrives as '+' 1 Mi, '+' 1 Mi, then 'R' 0.5 Mi.
    if (page->pieces.isEmpty()) {
        payload = message.mid(1);
    } else {
        payload = page->pieces;
        payload += QStringView(message).mid(1);
        page->pieces.clear();
    }
    handle(page, kind, payload);
}

void InspectionChannel::handle(FrontEndPage* page, QChar kind, const QString& payload)
{
    // 'H' the hook is installed, 'X' names are missing, 'R' a reply to an id of kFirstId or above,
    // 'E' a subscribed event, 'T' the method of an event too large to carry, 'F' the visible
    // front-end's Overlay.enable was answered; other letters are ignored.
    switch (kind.unicode()) {
    case 'H':
        hello(page);
        break;
    case 'X':
        become_unavailable(QStringLiteral("the developer tools front-end lacks %1").arg(payload));
        break;
    case 'R':
        reply_arrived(payload);
        break;
    case 'E':
        event_arrived(payload);
        break;
    case 'T':
        runtime_.write_log(BrowserRuntime::LOGSEVERITY_WARNING,
                           QStringLiteral("Inspection channel: an event %1 was larger than the channel carries and was "
                                          "left out.")
                               .arg(payload));
        break;
    case 'F':
        front_end_loaded_ = true;
        inject_reveal();
        break;
    default:
        break;
    }
}

void InspectionChannel::hello(FrontEndPage* page)
{
    hello_ = true;
    // Pieces gathered before this hello belong to no message the new hook will finish.
    page->pieces.clear();
    // The hook forwards no event whose method it has not been told, so the subscribed methods go
    // to it now.
    push_subscriptions();
    // The backend takes messages only once the embedder has attached the page, a little after
    // the page has loaded: probe until it answers.
    probe_attempts_ = 0;
    // The first probe goes at once, then one every 200 ms.
    probe();
    probe_timer_.start();
}

void InspectionChannel::probe()
{
    // Stops quietly once ready or without a route; the timer itself is stopped by became_ready and
    // drop_route.
    if (!route_ || state_ == State::ready)
        return;
    // The 151st attempt gives up: 150 probes 200 ms apart span the same 30 seconds as the hello
    // timeout.
    if (++probe_attempts_ > kProbeAttempts) {
        become_unavailable(QStringLiteral("the protocol backend did not answer"));
        return;
    }
    // Probe ids come from the same counter as commands, so they are kFirstId or above and the hook
    // keeps their replies from the front-end.
    const qint64 id = next_id_++;
    probes_[id] = true;
    route_->call(QStringLiteral("send(%1)").arg(js_literal(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", double(id)}, {"method", "Target.getTargetInfo"}}).toJson(QJsonDocument::Compact)))));
}

void InspectionChannel::became_ready(const QString& target_id)
{
    probe_timer_.stop();
    hello_timer_.stop();
    probes_.clear();
    state_ = State::ready;
    target_id_ = target_id;
    crashes_ = 0;
    // The visible front-end gets each domain's visible_params, the hidden page its hidden_params.
    const bool visible = route_ && route_->visible;
    // Domains are enabled before queued commands; each gets a fresh id and no handler, so its
    // reply is simply dropped on arrival.
    for (const Enable& enable : enables_)
        transmit(next_id_++, enable.method, visible ? enable.visible_params : enable.hidden_params, {});
    std::deque<Pending> waiting;
    waiting.swap(queued_);
    // Queued commands go out in the order send() queued them.
    for (Pending& command : waiting)
        transmit(next_id_++, command.method, command.params, std::move(command.on_reply));
    // Posted, so it reaches the window thread in order with replies and events; ready() is checked
    // again because the route may have dropped by then.
    steps_.post([this]() {
        if (ready())
            emit channel_ready();
    });
}

void InspectionChannel::transmit(qint64 id, const QString& method, const QJsonObject& params, ReplyHandler on_reply)
{
    QJsonObject message{{"id", double(id)}, {"method", method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    // Registered before the message goes out, so its reply finds its handler whenever it comes; an
    // empty handler is kept too and skipped on arrival.
    in_flight_[id] = std::move(on_reply);
    // Needs route_ set: callers transmit only while ready or from became_ready, and ready always
    // has a route.
    route_->call(QStringLiteral("send(%1)").arg(js_literal(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)))));
}

void InspectionChannel::push_subscriptions()
{
    // Before hello the hook's control object may not exist yet; hello() pushes the list then.
    if (!route_ || !hello_)
        return;
    QJsonArray methods;
    // Duplicates collapse: two subscriptions to the same method send it once.
    for (const Subscription& s : subscriptions_) {
        if (!methods.contains(s.method))
            methods.append(s.method);
    }
    // Each call replaces the hook's whole set, so a method stops being forwarded once no
    // subscription uses it.
    route_->call(QStringLiteral("events(%1)").arg(QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact))));
}

void InspectionChannel::reply_arrived(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    // A missing or unreadable id becomes -1, which matches no probe or command.
    const qint64 id = qint64(message.value(QStringLiteral("id")).toDouble(-1));
    if (probes_.count(id)) {
        // Only the first probe answered with a result makes the channel ready; later answers and
        // error answers are just erased.
        if (state_ != State::ready && message.contains(QStringLiteral("result"))) {
            const QJsonObject target = message.value(QStringLiteral("result")).toObject().value(QStringLiteral("targetInfo")).toObject();
            became_ready(target.value(QStringLiteral("targetId")).toString());
        }
        probes_.erase(id);
        return;
    }
    const auto it = in_flight_.find(id);
    if (it == in_flight_.end())
        return;
    ReplyHandler on_reply = std::move(it->second);
    in_flight_.erase(it);
    // Commands sent without a handler end here.
    if (!on_reply)
        return;
    Reply reply;
    // An error without a message still counts as failure through the fallback text, since ok()
    // tests for an empty error.
    if (message.contains(QStringLiteral("error"))) {
        const QJsonObject error = message.value(QStringLiteral("error")).toObject();
        reply.error = error.value(QStringLiteral("message")).toString();
        if (reply.error.isEmpty())
            reply.error = QStringLiteral("The command failed.");
    } else {
        reply.result = message.value(QStringLiteral("result")).toObject();
    }
    // Run later on the window thread, in arrival order with events.
    steps_.post([on_reply = std::move(on_reply), reply]() { on_reply(reply); });
}

void InspectionChannel::event_arrived(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    // Subscribers are looked up only when the step runs, so a subscription made or removed before
    // then counts.
    steps_.post([this, method, params]() {
        // A handler may unsubscribe others (or itself): look each one up as it comes.
        std::vector<int> ids;
        for (const Subscription& s : subscriptions_) {
            if (s.method == method)
                ids.push_back(s.id);
        }
        for (int id : ids) {
            const auto s = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                                        [id](const Subscription& each) { return each.id == id; });
            if (s != subscriptions_.end()) {
                // Copied, so the handler stays alive even if it unsubscribes itself and its entry
                // is erased.
                const EventHandler handler = s->handler;
                run_handler([&]() { handler(params); });
            }
        }
    });
}

void InspectionChannel::fail(ReplyHandler on_reply, const QString& error)
{
    if (!on_reply)
        return;
    Reply reply;
    reply.error = error;
    // Posted rather than called, so a handler never runs inside send() or inside the code that
    // dropped the route.
    steps_.post([on_reply = std::move(on_reply), reply]() { on_reply(reply); });
}

// --- Commands and events --------------------------------------------------------------------------

void InspectionChannel::send(const QString& method, const QJsonObject& params, ReplyHandler on_reply)
{
    // Checks in order: unavailable, no inspected page, not yet ready (queued), ready (sent at
    // once).
    if (state_ == State::unavailable) {
        fail(std::move(on_reply), QStringLiteral("The inspection channel is not available: %1.").arg(unavailable_reason_));
        return;
    }
    if (!inspected_) {
        fail(std::move(on_reply), QStringLiteral("No page is inspected."));
        return;
    }
    if (state_ != State::ready) {
        // Waits until became_ready sends it; detach or become_unavailable fails it instead.
        queued_.push_back(Pending{method, params, std::move(on_reply)});
        return;
    }
    transmit(next_id_++, method, params, std::move(on_reply));
}

int InspectionChannel::subscribe(const QString& method, EventHandler handler)
{
    // Ids start at 1 and are never reused within a channel.
    const int id = ++next_subscription_;
    subscriptions_.push_back(Subscription{id, method, std::move(handler)});
    push_subscriptions();
    return id;
}

void InspectionChannel::unsubscribe(int subscription)
{
    // An unknown id is ignored.
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
        if (it->id == subscription) {
            subscriptions_.erase(it);
            push_subscriptions();
            return;
        }
    }
}

void InspectionChannel::enable_domain(const QString& method, const QJsonObject& hidden_params, const QJsonObject& visible_params)
{
    // Kept for every later attach; when already ready it also goes out now through the current
    // route.
    enables_.push_back(Enable{method, hidden_params, visible_params});
    if (ready())
        transmit(next_id_++, method, route_->visible ? visible_params : hidden_params, {});
}

void InspectionChannel::renew_domains()
{
    if (!ready() || !route_ || route_->visible)
        return;
    for (const Enable& enable : enables_) {
        // The domain is the text before the first dot: Network.enable gives Network.disable, sent
        // right before the enable again.
        const QString domain = enable.method.section(QLatin1Char('.'), 0, 0);
        transmit(next_id_++, domain + QStringLiteral(".disable"), {}, {});
        transmit(next_id_++, enable.method, enable.hidden_params, {});
    }
}

// --- The visible developer tools ----------------------------------------------------------------

QWebEnginePage* InspectionChannel::open_front_end(QObject* parent)
{
    if (!inspected_)
        return nullptr;
    // A second call returns the same page rather than a second front-end.
    if (visible_)
        return visible_;
    if (state_ == State::unavailable) {
        // The developer tools still work; only the channel does not go through them.
        auto* page = new QWebEnginePage(inspected_->profile(), parent);
        inspected_->setDevToolsPage(page);
        return page;
    }
    // Commands under way are failed before the switch, since their replies would come through a
    // page that no longer carries the channel.
    drop_route(QStringLiteral("The developer tools were opened while the command was under way."));
    visible_ = new FrontEndPage(*this, inspected_->profile(), parent, true);
    // Attaching the visible page detaches the hidden one, which is then of no use.
    if (hidden_)
        hidden_->deleteLater();
    // Attaching the visible page replaces the hidden one; start_route then finds visible_ and
    // makes it the route, with hello, probes and re-enabled domains as for the hidden page.
    inspected_->setDevToolsPage(visible_);
    start_route();
    return visible_;
}

void InspectionChannel::close_front_end()
{
    pending_reveal_ = 0;
    if (!visible_) {
        // Opened while the channel was unavailable: a plain page.
        if (inspected_ && inspected_->devToolsPage() && inspected_->devToolsPage() != hidden_)
            inspected_->setDevToolsPage(nullptr);
        return;
    }
    const bool carried = route_ == visible_;
    visible_ = nullptr;
    if (!inspected_)
        return;
    inspected_->setDevToolsPage(nullptr);
    // Only when the visible page carried the channel does a new hidden page start; the view still
    // owns and deletes the visible page.
    if (carried) {
        drop_route(QStringLiteral("The developer tools were closed while the command was under way."));
        start_route();
    }
}

void InspectionChannel::reveal_node(int backend_node_id)
{
    // Ignored unless the visible front-end carries the channel.
    if (!visible_ || route_ != visible_)
        return;
    // Stored and injected at once if the front-end has loaded, else when 'F' arrives; a later call
    // replaces an id still waiting.
    pending_reveal_ = backend_node_id;
    inject_reveal();
}

void InspectionChannel::inject_reveal()
{
    if (!pending_reveal_ || !front_end_loaded_ || !visible_ || route_ != visible_)
        return;
    // Fed to the front-end through the hook's inject as if the backend had sent it, so the
    // front-end selects the node; clearing pending_reveal_ first shows it only once.
    const QJsonObject event{{"method", "Overlay.inspectNodeRequested"},
                            {"params", QJsonObject{{"backendNodeId", pending_reveal_}}}};
    pending_reveal_ = 0;
    visible_->call(QStringLiteral("inject(%1)").arg(js_literal(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)))));
}

}  // namespace rx42
