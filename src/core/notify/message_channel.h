#pragma once

#include "core/notify/notify_message.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace rx42 {

// One channel's delivery: messages go out one at a time, in order, paced, through the transport
// a subclass gives (transmit). It never blocks its caller: enqueue only queues, and the transport
// answers later through finished().
//
// - A rate limit (the server's retry-after) is waited out as long as the server asks, and does not
//   count as a failed attempt.
// - A network error or a 5xx is tried again after 1 s, 2 s, 4 s, ... (at most longest_retry_ms), up
//   to `attempts` tries; then the message has failed.
// - Anything else the server refuses has failed at once.
// - The queue holds at most `capacity` messages. A message arriving at a full queue drops the
//   oldest of the lowest priority queued (the new one itself when its priority is lower still); a
//   purchase message is never dropped, however full the queue.
// Every message ends in exactly one outcome: "sent", "failed", "dropped" or, when the queue is
// given up (abandon), "not_delivered". A failure of each kind is reported once in `problem` (a
// protocol line) until a message goes through again.
class MessageChannel : public QObject {
    Q_OBJECT
public:
    struct Tuning {
        int pace_ms = 0;               // at least this long from one message's start to the next's
        int first_retry_ms = 1000;
        int longest_retry_ms = 60000;
        int attempts = 6;
        int request_timeout_ms = 20000;  // the transport's timeout for one request
        int capacity = 50;
    };

    MessageChannel(NotifyChannelKind kind, Tuning tuning, QObject* parent = nullptr);
    ~MessageChannel() override;

    NotifyChannelKind kind() const { return kind_; }
    QString name() const { return notify_channel_name(kind_); }
    const Tuning& tuning() const { return tuning_; }
    // Whether the channel can send at all (set up); a channel that cannot drops nothing: it is
    // simply not given messages.
    virtual bool configured() const = 0;

    void enqueue(const NotifyMessage& message);
    // Messages queued or on their way.
    int pending() const { return int(queue_.size()) + (in_flight_ ? 1 : 0); }
    // Gives up every queued message (and the one on its way) as "not_delivered".
    void abandon(const QString& why);

    // What the transport found.
    struct Result {
        enum Kind { sent, retry, rate_limited, failed };
        Kind kind = sent;
        int retry_after_ms = 0;  // rate_limited: as the server asked
        QString detail;          // why, for the journal and the protocol (never a secret)
    };

signals:
    void outcome(const rx42::NotifyMessage& message, const QString& channel, const QString& outcome,
                 const QString& detail);
    void problem(const QString& line);
    void idle();

protected:
    // Sends one message; the subclass calls finished() exactly once for it, later (never from
    // inside transmit).
    virtual void transmit(const NotifyMessage& message) = 0;
    // Drops what is on its way for abandon() (the subclass aborts its request without calling
    // finished()).
    virtual void cancel_transmission() {}
    void finished(const Result& result);

private:
    void send_next();
    void schedule(int delay_ms);
    void settle(const QString& outcome, const QString& detail);
    void report(const QString& key, const QString& line);

    NotifyChannelKind kind_;
    Tuning tuning_;
    QList<NotifyMessage> queue_;
    std::optional<NotifyMessage> in_flight_;
    bool transmitting_ = false;
    int attempts_ = 0;
    QTimer wait_;
    QElapsedTimer last_start_;
    QSet<QString> reported_;
};

}  // namespace rx42
