#pragma once

#include "core/common/scheduler.h"
#include "core/events/robot_events.h"
#include "core/journal/notify_journal.h"
#include "core/notify/message_channel.h"
#include "core/notify/notify_settings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace rx42 {

// Turns the robot's events into messages and hands each to every channel that is set up and has
// that event on (or silent). It never waits for a channel: the channels only queue.
//
// Besides the events it makes two messages of its own on the Scheduler: the reminder five minutes
// before a purchase's pay-by time while it is unpaid, and the daily summary at the hour set
// (checks, purchases and best spread of the day, unpaid purchases). Every message's outcome on
// every channel is a row of the journal's notifications table.
class Notifier final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReminderBeforeMs = 5 * 60 * 1000;

    // now: local time; empty: the current time.
    Notifier(RobotEvents& events, Scheduler& scheduler, std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~Notifier() override;

    void set_settings(const NotifySettings& settings);
    const NotifySettings& settings() const { return settings_; }
    // The run number and practice label of every message's header.
    void set_origin(const QString& run, bool practice);
    // The journal of outcomes and of the summary's counts; may be null.
    void set_journal(NotifyJournal* journal) { journal_ = journal; }
    void add_channel(MessageChannel* channel);
    const QList<QPointer<MessageChannel>>& channels() const { return channels_; }

    // A test message on every channel that is set up ("Проверить"); false when none is.
    bool send_test();
    // A reply to a remote command, on Telegram only.
    void send_reply(const QString& text);
    // Any message, to every channel, by the modes of its event.
    void send(const NotifyMessage& message);
    // Messages still queued or on their way on any channel.
    int pending() const;
    // Gives up what is still queued: each recorded as not delivered.
    void abandon_pending();

    NotifyOrigin origin() const;

signals:
    // Every outcome on every channel, after its journal row.
    void delivered(const rx42::NotifyMessage& message, const QString& channel, const QString& outcome,
                   const QString& detail);
    // A protocol line of a channel (a failure reported once, a dropped message).
    void problem(const QString& line);

private:
    void on_event(NotifyEvent event, const QString& body);
    void on_purchase(NotifyEvent event, const PurchaseEvent& purchase);
    void unpaid_changed(const QList<PurchaseEvent>& unpaid);
    void remind(qint64 id);
    void schedule_summary();
    void send_summary();
    void record(const NotifyMessage& message, const QString& channel, const QString& outcome, const QString& detail);

    RobotEvents& events_;
    Scheduler& scheduler_;
    std::function<QDateTime()> now_;
    NotifySettings settings_;
    QString run_;
    bool practice_ = false;
    NotifyJournal* journal_ = nullptr;
    QList<QPointer<MessageChannel>> channels_;
    QList<PurchaseEvent> unpaid_;
    QHash<qint64, Scheduler::TaskId> reminders_;
    Scheduler::TaskId summary_task_ = 0;
};

}  // namespace rx42
