#include "reading_watchdog.h"

namespace rx42 {

namespace {

const QString kCheckLine = QStringLiteral("Проверяем цены");
const QString kCycleStartLine = QStringLiteral("Запускаем цикл проверки цен");

}  // namespace

ReadingWatchdog::ReadingWatchdog(Scheduler& scheduler, std::function<bool()> cycle_wanted)
    : scheduler_(scheduler)
    , cycle_wanted_(std::move(cycle_wanted))
{
}

ReadingWatchdog::~ReadingWatchdog()
{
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

void ReadingWatchdog::set_minutes(int minutes)
{
    minutes_ = qMax(0, minutes);
    arm();
}

void ReadingWatchdog::protocol_text(const QString& text)
{
    if (text.startsWith(kCheckLine)) {
        since_ms_ = scheduler_.now_ms();
        if (alarmed_) {
            alarmed_ = false;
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
    if (!watching_ || alarmed_ || minutes_ == 0)
        return;
    const qint64 due = since_ms_ + qint64(minutes_) * 60000;
    deadline_task_ = scheduler_.call_after(qMax<qint64>(0, due - scheduler_.now_ms()), [this]() {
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
    alarmed_ = true;
    if (on_alarm)
        on_alarm(alarm_text(minutes_));
}

}  // namespace rx42
