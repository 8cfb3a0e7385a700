#pragma once

#include "platform/browser/window_thread_queue.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWebEnginePage;

namespace rx42 {

class BrowserRuntime;

// The DevTools protocol of one inspected page (the browser component's current browser),
// reached inside the process: no port, no socket, nothing another process could use.
//
// Qt WebEngine 6.4 cannot read request or response headers, list frames with their ids and names,
// run a script in a chosen sub-frame or inspect the element at a point; the protocol can. Qt
// reaches it only through a DevTools page attached to the inspected page (setDevToolsPage). The
// channel attaches a hidden one of its own that loads the front-end's main document alone (every
// other front-end file is refused, so the front-end itself never starts) and hooks two functions
// the embedder provides there: one that sends a protocol message to the backend, one through
// which the embedder delivers the backend's messages. What the hook keeps for the channel reaches
// it through that DevTools page's own console (never the inspected page's console, which is the
// robot's answer channel), at the debug level, which the runtime does not write to its log.
//
// Commands and events:
// - send(): a command with a fresh id; its reply handler is called once, with the result or an
//   error text (the backend's error, a reply too large for the route, no inspected page, the
//   channel unavailable, or the route interrupted while the command was under way).
// - subscribe(): the handler sees every event of that method until unsubscribed.
// - Replies and events are handed to the window thread in the order the backend sent them, one
//   at a time, each through the application error handler (run_handler); a handler that opens a
//   modal box delays the next one until it returns.
// - enable_domain(): a command the channel sends each time it (re)attaches, before any queued
//   command (Network.enable, Page.enable). The channel itself enables nothing, the Debugger domain
//   least of all: a page's "debugger;" statement never stops the page because of the channel.
// Commands sent before the channel is ready wait for it.
//
// One DevTools page per inspected page: when the user opens the visible developer tools
// (open_front_end), their page takes the place of the hidden one; the channel goes on through
// them (the same hook, its own replies kept from the front-end, events copied to it) and
// re-enables its domains there. Closing them re-attaches the hidden page. Commands under way
// while the route changes are answered with an error.
//
// Start-up self-test: the hook reports whether the front-end offers the names it relies on. When
// they are missing (another Qt or Chromium), or the front-end does not answer, the channel turns
// unavailable for good: it detaches, answers every command with an error, and the runtime's log
// gets one line per process. The program goes on without it.
class InspectionChannel final : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QJsonObject result;
        QString error;  // empty on success
        bool ok() const { return error.isEmpty(); }
    };
    using ReplyHandler = std::function<void(const Reply& reply)>;
    using EventHandler = std::function<void(const QJsonObject& params)>;

    enum class State {
        detached,     // no inspected page
        attaching,    // the DevTools page loads, or the backend has not answered yet
        ready,        // commands go through
        unavailable,  // the self-test failed: never again in this channel
    };

    // The private names of the DevTools front-end the channel relies on.
    struct FrontEndNames {
        QString page_url = QStringLiteral("devtools://devtools/bundled/inspector.html");
        QString host = QStringLiteral("InspectorFrontendHost");
        QString send = QStringLiteral("sendMessageToBackend");
        QString api = QStringLiteral("DevToolsAPI");
        QString dispatch = QStringLiteral("dispatchMessage");
        QString dispatch_chunk = QStringLiteral("dispatchMessageChunk");
        QString front_end_api = QStringLiteral("InspectorFrontendAPI");
    };

    explicit InspectionChannel(BrowserRuntime& runtime, QObject* parent = nullptr);
    ~InspectionChannel() override;

    // Inspects `page` (nullptr: none). The channel never owns the inspected page; detach before
    // the page goes.
    void attach(QWebEnginePage* page);
    void detach();
    QWebEnginePage* inspected() const;

    State state() const { return state_; }
    bool ready() const { return state_ == State::ready; }
    bool available() const { return state_ != State::unavailable; }
    // Why the channel is unavailable; empty while it is not.
    const QString& unavailable_reason() const { return unavailable_reason_; }
    // The inspected page's target id, which is also its main frame's id; empty until ready.
    const QString& target_id() const { return target_id_; }

    void send(const QString& method, const QJsonObject& params = {}, ReplyHandler on_reply = {});
    int subscribe(const QString& method, EventHandler handler);
    void unsubscribe(int subscription);
    // `visible_params` are used while the visible developer tools carry the channel, so that the
    // channel does not take from them what the user sees there (response bodies, post data).
    void enable_domain(const QString& method, const QJsonObject& hidden_params = {}, const QJsonObject& visible_params = {});
    // Disables and enables again the domains of enable_domain, back to back, so that the backend
    // lets go of what it keeps for them (the Network domain keeps a record of every request of the
    // page until the page navigates, which a page that polls for days never does). Only on the
    // hidden page, while ready: the visible developer tools keep what they show.
    void renew_domains();

    // Turns the channel off for good, as a failed self-test does but without a line in the log:
    // for a run that uses none of what needs it. Queued commands fail with `reason`.
    void switch_off(const QString& reason) { become_unavailable(reason, false); }

    // --- The visible developer tools --------------------------------------------------------

    // A DevTools page for the visible developer tools, attached to the inspected page in place of
    // the hidden one; `parent` owns it (the view showing it). nullptr without an inspected page.
    QWebEnginePage* open_front_end(QObject* parent);
    // The visible developer tools are closing: the hidden page takes their place again.
    void close_front_end();
    bool front_end_open() const { return !visible_.isNull(); }
    // Selects the node in the visible developer tools' elements panel, once they have loaded.
    void reveal_node(int backend_node_id);

    // --- For tests ----------------------------------------------------------------------------

    static FrontEndNames front_end_names();
    static void set_front_end_names(const FrontEndNames& names);
    // The largest message (reply or event) the route carries, in characters; larger replies are
    // answered with an error. 0 restores the default (32 Mi characters).
    static void set_message_limit(int characters);
    static int message_limit();

    class FrontEndPage;

signals:
    // Each time the channel becomes ready (after its domains were enabled), in order with
    // replies and events.
    void channel_ready();

private:
    struct Pending {
        QString method;
        QJsonObject params;
        ReplyHandler on_reply;
    };

    void start_route();
    void drop_route(const QString& interruption);
    void become_unavailable(const QString& reason, bool logged = true);
    void incoming(FrontEndPage* page, const QString& message);
    void handle(FrontEndPage* page, QChar kind, const QString& payload);
    void hello(FrontEndPage* page);
    void probe();
    void became_ready(const QString& target_id);
    void transmit(qint64 id, const QString& method, const QJsonObject& params, ReplyHandler on_reply);
    void push_subscriptions();
    void reply_arrived(const QString& text);
    void event_arrived(const QString& text);
    void fail(ReplyHandler on_reply, const QString& error);
    void inject_reveal();

    BrowserRuntime& runtime_;
    QPointer<QWebEnginePage> inspected_;
    QPointer<FrontEndPage> hidden_;
    QPointer<FrontEndPage> visible_;
    FrontEndPage* route_ = nullptr;  // hidden_ or visible_, the page carrying the channel
    State state_ = State::detached;
    QString unavailable_reason_;
    QString target_id_;
    bool hello_ = false;
    bool front_end_loaded_ = false;  // the visible front-end has enabled its overlay
    int pending_reveal_ = 0;
    int crashes_ = 0;

    qint64 next_id_;
    std::deque<Pending> queued_;                   // waiting for the channel to be ready
    std::map<qint64, ReplyHandler> in_flight_;     // sent, not answered
    std::map<qint64, bool> probes_;
    struct Enable {
        QString method;
        QJsonObject hidden_params;
        QJsonObject visible_params;
    };
    std::vector<Enable> enables_;
    struct Subscription {
        int id = 0;
        QString method;
        EventHandler handler;
    };
    std::vector<Subscription> subscriptions_;
    int next_subscription_ = 0;

    QTimer hello_timer_;
    QTimer probe_timer_;
    int probe_attempts_ = 0;

    // Replies and events on their way to the window thread, in arrival order.
    WindowThreadQueue steps_;
};

}  // namespace rx42
