#pragma once

#include "core/events/robot_events.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace rx42 {

// The notification side of the trade journal: two tables in the same file as JournalStore's,
// through a connection of its own, created as JournalStore creates its tables (CREATE TABLE IF NOT
// EXISTS), so that older programs read the file as before and ignore them.
//
//   notifications(id, run, at_ms, channel, event, outcome, detail, text)
//       one row per message and channel: outcome "sent", "failed", "dropped", "not_delivered",
//       or "ignored" for a remote command from a chat that is not the configured one; detail
//       says why (an HTTP status, a network error; never the bot token)
//   payments(id, run, confirmed_ms, pay_by_ms, currency, price, amount, spread, practice,
//            paid_ms, paid_how)
//       one row per live confirmed purchase; paid_ms is empty until it is marked paid. A practice
//       run's purchases carry practice=1 and count only for practice runs.
// Rows are synced to disk before a call returns (they are few). Window thread only.
class NotifyJournal {
public:
    // `run`: JournalStore::run_id() of this run. Never null; a journal that cannot be opened
    // answers every call with false / nullopt and says why in error().
    static std::unique_ptr<NotifyJournal> open(const QString& path, qint64 run);
    ~NotifyJournal();
    NotifyJournal(const NotifyJournal&) = delete;
    NotifyJournal& operator=(const NotifyJournal&) = delete;

    bool is_open() const { return open_; }
    const QString& error() const { return error_; }
    qint64 run() const { return run_; }

    bool add_notification(qint64 at_ms, const QString& channel, const QString& event, const QString& outcome,
                          const QString& detail, const QString& text);

    // A confirmed purchase to be paid: its id, or 0 when it could not be written.
    qint64 add_unpaid(const PurchaseEvent& purchase, bool practice);
    // Marks one unpaid purchase paid; false when there is no such unpaid purchase or the write
    // failed (error() is then set).
    bool mark_paid(qint64 id, qint64 at_ms, const QString& how);
    // The unpaid purchases of live (practice = false) or practice runs, oldest first.
    std::optional<std::vector<PurchaseEvent>> unpaid(bool practice) const;

    // What the daily summary says of [from_ms, to_ms): price checks, live confirming clicks and the
    // best spread of a check (empty when none had one), across runs.
    struct Day {
        int checks = 0;
        int purchases = 0;
        QString best_spread;
    };
    std::optional<Day> day(qint64 from_ms, qint64 to_ms) const;

private:
    NotifyJournal(QString path, qint64 run);
    bool fail(const QString& what, const QString& why) const;

    QString path_;
    QString connection_;
    qint64 run_ = 0;
    bool open_ = false;
    mutable QString error_;
};

}  // namespace rx42
