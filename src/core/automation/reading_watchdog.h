#pragma once

#include "core/common/scheduler.h"

#include <QString>

#include <functional>

namespace rx42 {

// Tells when the robot has gone blind: while the cycle runs, no price check has completed (no
// "Проверяем цены" line) for the time the user set. It raises one alarm, however long the
// outage lasts, and one all-clear at the next completed check.
//
// The watch begins when the cycle starts (the "Запускаем цикл проверки цен" line) and counts
// from then or from the last completed check, whichever is later; starting the cycle again does
// not restart the count, so a page that keeps dying and coming back without a reading still
// raises the alarm. When the time is up while "автомат" is unticked (the cycle was stopped, or a
// single step was pressed by hand) the watch ends without an alarm until the cycle starts again.
class ReadingWatchdog {
public:
    // cycle_wanted: whether "автомат" is ticked now. minutes: the time set now, in minutes
    // without a completed check before the alarm (0: no alarm); read afresh at every check and
    // at least once a minute while the watch runs, so a changed time takes effect within a
    // minute, counted from the same start.
    ReadingWatchdog(Scheduler& scheduler, std::function<bool()> cycle_wanted, std::function<int()> minutes);
    ~ReadingWatchdog();
    ReadingWatchdog(const ReadingWatchdog&) = delete;
    ReadingWatchdog& operator=(const ReadingWatchdog&) = delete;

    // Every protocol message as it is written.
    void protocol_text(const QString& text);

    // The alarm's line, once per outage; the all-clear's line, once, at the first completed
    // check after it. The all-clear is raised after the check's own handler has finished (the
    // protocol line of the check stays the newest while that handler runs).
    std::function<void(const QString& line)> on_alarm;
    std::function<void(const QString& line)> on_clear;

    bool alarmed() const { return alarmed_; }
    bool watching() const { return watching_; }

    static QString alarm_text(int minutes);
    static QString clear_text();

private:
    void arm();
    int minutes() const;
    void deadline();
    void cancel_deadline();

    Scheduler& scheduler_;
    std::function<bool()> cycle_wanted_;
    std::function<int()> minutes_;
    bool watching_ = false;
    bool alarmed_ = false;
    qint64 since_ms_ = 0;
    Scheduler::TaskId deadline_task_ = 0;
    Scheduler::TaskId clear_task_ = 0;
};

}  // namespace rx42
