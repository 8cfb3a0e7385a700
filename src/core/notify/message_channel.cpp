/*
 * Queues notification messages for one channel and passes them one at a time to the transport that
 * a subclass provides, driven by a single-shot timer. enqueue appends a message and starts the
 * timer when nothing is moving. send_next takes the next message, keeps to the pace, and calls
 * transmit. finished sorts the transport's answer: it either reschedules the same message or
 * settles it and schedules the next one. in_flight_ holds the current message across its retries,
 * and transmitting_ marks the time between transmit and its answer. abandon ends the current
 * message and every queued one as "not_delivered".
 */
#include "core/notify/message_channel.h"

namespace rx42 {

MessageChannel::MessageChannel(NotifyChannelKind kind, Tuning tuning, QObject* parent)
    : QObject(parent)
    , kind_(kind)
    , tuning_(tuning)
{
    // The registration lets NotifyMessage travel through queued signal connections.
    qRegisterMetaType<NotifyMessage>();
    // The timer is the only driver of send_next: sends, pacing waits and retries all go through
    // schedule.
    wait_.setSingleShot(true);
    // A server's retry-after and the pace are lower bounds: a coarse timer may fire early.
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, &MessageChannel::send_next);
}

MessageChannel::~MessageChannel() = default;

void MessageChannel::enqueue(const NotifyMessage& message)
{
    if (queue_.size() >= tuning_.capacity) {
        // The oldest of the lowest priority in the queue goes; the new one when it is lower still.
        int lowest = -1;
        for (int i = 0; i < queue_.size(); ++i) {
            // Strict less-than keeps the first index on ties, so the oldest message of the lowest
            // priority is chosen. A new message of that same priority therefore evicts it rather
            // than being dropped.
            if (lowest < 0 || queue_[i].priority < queue_[lowest].priority)
                lowest = i;
        }
        const QString why = QStringLiteral("очередь %1 полна").arg(name());
        if (message.priority < queue_[lowest].priority) {
            emit outcome(message, name(), QStringLiteral("dropped"), why);
            emit problem(QStringLiteral("Уведомление отброшено (%1): %2").arg(why, notify_event_name(message.event)));
            return;
        }
        if (queue_[lowest].priority != NotifyMessage::Priority::purchase) {
            const NotifyMessage dropped = queue_.takeAt(lowest);
            emit outcome(dropped, name(), QStringLiteral("dropped"), why);
            emit problem(QStringLiteral("Уведомление отброшено (%1): %2").arg(why, notify_event_name(dropped.event)));
        }
        // Else only purchases are queued and this is one: it is kept beyond the bound.
    }
    queue_.append(message);
    // While a message is in flight or the timer is running, the chain of send_next calls will
    // reach the new message anyway.
    if (!in_flight_ && !wait_.isActive())
        schedule(0);
}

void MessageChannel::schedule(int delay_ms)
{
    wait_.start(qMax(0, delay_ms));
}

void MessageChannel::send_next()
{
    // in_flight_ survives retries, so a rescheduled call sends the same message again without
    // resetting attempts_.
    if (!in_flight_) {
        if (queue_.isEmpty()) {
            emit idle();
            return;
        }
        in_flight_ = queue_.takeFirst();
        attempts_ = 0;
    }
    // Waits out the rest of the pace. For example, with a pace of 1000 ms and the last start 300
    // ms ago, the message is tried again in 700 ms.
    if (tuning_.pace_ms > 0 && last_start_.isValid() && last_start_.elapsed() < tuning_.pace_ms) {
        schedule(int(tuning_.pace_ms - last_start_.elapsed()));
        return;
    }
    last_start_.start();
    transmitting_ = true;
    transmit(*in_flight_);
}

void MessageChannel::finished(const Result& result)
{
    // An answer that arrives when nothing is being transmitted, such as one after abandon, is
    // ignored.
    if (!in_flight_ || !transmitting_)
        return;
    transmitting_ = false;
    switch (result.kind) {
    case Result::sent:
        // A success clears the reported keys, so the next failure of each kind is reported again.
        reported_.clear();
        settle(QStringLiteral("sent"), {});
        break;
    case Result::rate_limited:
        report(QStringLiteral("429"), QStringLiteral("Уведомления %1: сервер просит подождать %2 с")
                                          .arg(name())
                                          .arg((result.retry_after_ms + 999) / 1000));
        // Returns without settling, so the same message is sent again with attempts_ unchanged.
        schedule(result.retry_after_ms);
        return;
    case Result::retry:
        // With `attempts` 6, the first five failures retry and the sixth settles the message as
        // failed.
        if (++attempts_ < tuning_.attempts) {
            report(QStringLiteral("retry"),
                   QStringLiteral("Уведомления %1 не доходят (%2), повторяем").arg(name(), result.detail));
            // The delay doubles with each attempt: with 1000 ms, attempts 1, 2 and 3 wait 1000,
            // 2000 and 4000 ms, capped at longest_retry_ms. The shift is capped at 20 so it cannot
            // grow past what an int can hold.
            schedule(qMin(tuning_.longest_retry_ms, tuning_.first_retry_ms << qMin(attempts_ - 1, 20)));
            return;
        }
        report(QStringLiteral("failed ") + result.detail,
               QStringLiteral("Уведомление %1 не отправлено: %2").arg(name(), result.detail));
        settle(QStringLiteral("failed"), result.detail);
        break;
    case Result::failed:
        report(QStringLiteral("failed ") + result.detail,
               QStringLiteral("Уведомление %1 не отправлено: %2").arg(name(), result.detail));
        settle(QStringLiteral("failed"), result.detail);
        break;
    }
    // After settling, the next message is started. When the queue is empty, send_next emits idle
    // instead.
    schedule(0);
}

void MessageChannel::settle(const QString& outcome_text, const QString& detail)
{
    // The message is copied out and in_flight_ cleared before the signal, so a slot that enqueues
    // sees the channel free.
    const NotifyMessage done = *in_flight_;
    in_flight_.reset();
    emit outcome(done, name(), outcome_text, detail);
}

void MessageChannel::report(const QString& key, const QString& line)
{
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    emit problem(line);
}

void MessageChannel::abandon(const QString& why)
{
    wait_.stop();
    if (in_flight_) {
        if (transmitting_)
            cancel_transmission();
        transmitting_ = false;
        settle(QStringLiteral("not_delivered"), why);
    }
    // The queue is emptied before any outcome is emitted, so slots see an empty queue.
    const QList<NotifyMessage> left = std::exchange(queue_, {});
    for (const NotifyMessage& message : left)
        emit outcome(message, name(), QStringLiteral("not_delivered"), why);
}

}  // namespace rx42
