/*
 * Follows protocol lines for completed price checks and keeps at most one deadline task on the
 * scheduler, which either re-arms, ends the watch or raises the alarm. A check line restarts the
 * count and re-arms, and after an alarm it queues the all-clear as a separate zero-delay task. A
 * cycle-start line begins the watch only when none runs.
 */
#include "core/automation/reading_watchdog.h"

namespace rx42 {

namespace {

const QString kCheckLine = QStringLiteral("Проверяем цены");
const QString kCycleStartLine = QStringLiteral("Запускаем цикл проверки цен");
// The longest sleep of the watch: a time the user shortens takes effect within it.
constexpr qint64 kRecheckMs = 60000;

}  // namespace

ReadingWatchdog::ReadingWatchdog(Scheduler& scheduler, std::function<bool()> cycle_wanted,
                                 std::function<int()> minutes)
    : scheduler_(scheduler)
    , cycle_wanted_(std::move(cycle_wanted))
    , minutes_(std::move(minutes))
{
}

int ReadingWatchdog::minutes() const
{
    // A missing or negative minutes source reads as 0, the value that means no alarm.
    return minutes_ ? qMax(0, minutes_()) : 0;
}

ReadingWatchdog::~ReadingWatchdog()
{
    // Both pending tasks capture this, so they are cancelled before the object goes.
    cancel_deadline();
    if (clear_task_ != 0)
        scheduler_.cancel(clear_task_);
}

QString ReadingWatchdog::alarm_text(int minutes)
{
    return QStringLiteral("Нет проверки цен уже %1 мин - проверьте страницу").arg(minutes);
}

QString ReadingWatchdog::clear_text()
{
    return QStringLiteral("Цены снова читаются");
}

void ReadingWatchdog::protocol_text(const QString& text)
{
    if (text.startsWith(kCheckLine)) {
        since_ms_ = scheduler_.now_ms();
        if (alarmed_) {
            alarmed_ = false;
            // The task id is kept so the destructor can cancel an all-clear that has not run yet.
            clear_task_ = scheduler_.call_after(0, [this]() {
                clear_task_ = 0;
                if (on_clear)
                    on_clear(clear_text());
            });
        }
        arm();
    } else if (text.startsWith(kCycleStartLine) && !watching_) {
        watching_ = true;
        since_ms_ = scheduler_.now_ms();
        arm();
    }
}

void ReadingWatchdog::cancel_deadline()
{
    if (deadline_task_ != 0)
        scheduler_.cancel(deadline_task_);
    deadline_task_ = 0;
}

void ReadingWatchdog::arm()
{
    cancel_deadline();
    if (!watching_ || alarmed_)
        return;
    const int limit = minutes();
    const qint64 now = scheduler_.now_ms();
    qint64 wake = now + kRecheckMs;
    if (limit > 0)
        wake = qMin(wake, since_ms_ + qint64(limit) * 60000);
    // A deadline already past, as after the user shortens the time, is clamped to a zero delay.
    deadline_task_ = scheduler_.call_after(qMax<qint64>(0, wake - now), [this]() {
        deadline_task_ = 0;
        deadline();
    });
}

void ReadingWatchdog::deadline()
{
    if (!cycle_wanted_ || !cycle_wanted_()) {
        watching_ = false;
        return;
    }
    const int limit = minutes();
    // With no limit, or before it is reached, the deadline only re-arms, so the next wake reads
    // the minutes afresh.
    if (limit == 0 || scheduler_.now_ms() - since_ms_ < qint64(limit) * 60000) {
        arm();
        return;
    }
    // While alarmed_ is set, arm schedules nothing, so no second alarm comes until a check line
    // clears it.
    alarmed_ = true;
    if (on_alarm)
        on_alarm(alarm_text(limit));
}

}  // namespace rx42
