#pragma once

#include "core/events/robot_events.h"
#include "core/journal/notify_journal.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace rx42 {

// The purchases waiting to be paid, and what holds back a new purchase chain: a pause (from the
// window or a remote /pause) or as many unpaid purchases as `max_unpaid` allows (0: no guard).
//
// Every live confirmed purchase is unpaid until it is marked paid (the window's button, a remote
// /paid or the message's button). A dry run's purchases never are. With a journal attached the
// purchases and their marks live in it (NotifyJournal's payments), so the guard holds across
// restarts; a row that cannot be written is kept in memory for this run (the guard still holds).
class UnpaidPurchases {
public:
    static constexpr int kDefaultPaymentMinutes = 15;
    static constexpr int kDefaultMaxUnpaid = 1;

    // now: the local time (tests pass a clock of their own).
    UnpaidPurchases(RobotEvents& events, std::function<QDateTime()> now);

    // The journal of the purchases and marks: reads the unpaid ones of live (or practice) runs and
    // announces them (unpaid_changed). Without it, nothing outlives the run.
    void attach_journal(std::unique_ptr<NotifyJournal> journal, bool practice);
    NotifyJournal* journal() const { return journal_.get(); }
    bool practice() const { return practice_; }

    void set_max_unpaid(int count) { max_unpaid_ = qMax(0, count); }
    int max_unpaid() const { return max_unpaid_; }
    void set_payment_minutes(int minutes) { payment_minutes_ = qMax(1, minutes); }
    int payment_minutes() const { return payment_minutes_; }

    // A purchase was confirmed (or, dry run, would have been): its pay-by time set, and, when live,
    // recorded unpaid with its id. Returns it as announced.
    PurchaseEvent confirmed(PurchaseEvent purchase);
    // Marks one unpaid purchase paid (id 0: the oldest). False when there is none such.
    bool mark_paid(qint64 id, const QString& how);

    // Why no new purchase chain may start now; nullopt when one may.
    std::optional<QString> hold_reason() const;
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    const QList<PurchaseEvent>& unpaid() const { return unpaid_; }

private:
    RobotEvents& events_;
    std::function<QDateTime()> now_;
    std::unique_ptr<NotifyJournal> journal_;
    bool practice_ = false;
    // No guard until the window sets it from the settings (whose default is kDefaultMaxUnpaid).
    int max_unpaid_ = 0;
    int payment_minutes_ = kDefaultPaymentMinutes;
    bool paused_ = false;
    QList<PurchaseEvent> unpaid_;
    qint64 memory_ids_ = 0;  // ids of purchases kept only in memory: -1, -2, ...
};

}  // namespace rx42
