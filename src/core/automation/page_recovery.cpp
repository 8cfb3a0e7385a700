/*
 * PageRecovery turns a lost page into recovery: renderer_ended, and main_frame_failed while
 * "автомат" is ticked, go through page_lost, which takes the reload delay from ReloadBackoff,
 * writes the reason with it, halts the robot and remembers whether its cycle must resume.
 * ReloadBackoff holds one scheduled reload and one steady-timer task, each id 0 when none is
 * pending. main_frame_loaded, for any page but the browser's own, drops the pending reload, arms
 * the steady timer, announces the return once and restarts a cycle that was running if "автомат"
 * is still ticked.
 */
#include "core/automation/page_recovery.h"

#include "core/automation/trading_automation.h"

namespace rx42 {

// --- ReloadBackoff ------------------------------------------------------------------------------

ReloadBackoff::ReloadBackoff(Scheduler& scheduler, std::function<void(const QString& url)> reload)
    : scheduler_(scheduler)
    , reload_(std::move(reload))
{
}

ReloadBackoff::~ReloadBackoff()
{
    // Both tasks capture this, so they are dropped before the object goes.
    cancel(reload_task_);
    cancel(steady_task_);
}

void ReloadBackoff::cancel(Scheduler::TaskId& task)
{
    // Id 0 means nothing is scheduled; the id is zeroed either way, so a second cancel does
    // nothing.
    if (task != 0)
        scheduler_.cancel(task);
    task = 0;
}

qint64 ReloadBackoff::page_lost(const QString& url)
{
    // Whatever loaded before did not hold.
    cancel(steady_task_);
    // A reload already scheduled is kept and its remaining time returned, clamped at 0 when it is
    // due but not yet run; the delay is not doubled again.
    if (reload_task_ != 0)
        return qMax<qint64>(0, reload_due_ms_ - scheduler_.now_ms());
    const qint64 delay = next_delay_ms_;
    // Successive losses wait 1000, 2000, 4000, 8000, 16000 and 32000 ms, then 60000 from the
    // seventh on, as 64000 is capped.
    next_delay_ms_ = qMin(next_delay_ms_ * 2, kLongestDelayMs);
    reload_due_ms_ = scheduler_.now_ms() + delay;
    reload_task_ = scheduler_.call_after(delay, [this, url]() {
        reload_task_ = 0;
        if (reload_)
            reload_(url);
    });
    return delay;
}

void ReloadBackoff::page_loaded()
{
    cancel(reload_task_);
    cancel(steady_task_);
    steady_task_ = scheduler_.call_after(kSteadyMs, [this]() {
        steady_task_ = 0;
        // Reached only if no loss cancels this task within kSteadyMs; page_lost cancels it first.
        next_delay_ms_ = kFirstDelayMs;
    });
}

// --- PageRecovery -------------------------------------------------------------------------------

namespace {

QString seconds_text(qint64 ms)
{
    // Rounds up to whole seconds: 1500 ms gives "2", 0 gives "0".
    return QString::number((ms + 999) / 1000);
}

bool browser_own_page(const QString& url)
{
    // The empty URL and the data:, about: and chrome-error: pages are the browser's own, such as
    // the error page after a failed load.
    return url.isEmpty() || url.startsWith(QLatin1String("data:")) || url.startsWith(QLatin1String("about:"))
        || url.startsWith(QLatin1String("chrome-error:"));
}

}  // namespace

PageRecovery::PageRecovery(Scheduler& scheduler, TradingAutomation& robot, CheckControl& chbx_auto,
                           std::function<void(const QString& url)> reload)
    : robot_(robot)
    , chbx_auto_(chbx_auto)
    , backoff_(scheduler, [this, reload = std::move(reload)](const QString& url) {
        robot_.writelog(QStringLiteral("Перезагружаем страницу"));
        if (reload)
            reload(url);
    })
{
}

QString PageRecovery::reason_text(RendererEnd how)
{
    switch (how) {
    case RendererEnd::normal:
        return QStringLiteral("завершён");
    case RendererEnd::abnormal:
        return QStringLiteral("аварийное завершение");
    case RendererEnd::crashed:
        return QStringLiteral("сбой");
    case RendererEnd::killed:
        return QStringLiteral("убит");
    }
    return QStringLiteral("завершён");
}

void PageRecovery::renderer_ended(RendererEnd how, int exit_code, const QString& url)
{
    page_lost(QStringLiteral("Процесс страницы остановлен (%1, код %2)").arg(reason_text(how)).arg(exit_code), url);
}

void PageRecovery::main_frame_failed(int error_code, const QString& error_text, const QString& url)
{
    // Without "автомат" a failed load is left to the user, as the error page shows it.
    if (!chbx_auto_.checked())
        return;
    page_lost(QStringLiteral("Страница не загрузилась (%1, код %2)").arg(error_text).arg(error_code), url);
}

void PageRecovery::page_lost(const QString& line_head, const QString& url)
{
    const qint64 delay = backoff_.page_lost(url);
    robot_.writelog(line_head + QStringLiteral(" - перезагрузка через ") + seconds_text(delay) + QStringLiteral(" с"));
    const TradingAutomation::Halted halted = robot_.halt_for_page_loss();
    if (halted.purchase_abandoned)
        robot_.writelog(QStringLiteral("Покупка прервана - страница перезагружается"));
    // ORed so that a second loss, coming after the first already stopped the cycle's timers, does
    // not forget the resume.
    resume_cycle_ = resume_cycle_ || halted.cycle_was_running;
    lost_ = true;
    emit robot_.events().page_crashed(line_head);
}

void PageRecovery::main_frame_loaded(const QString& url)
{
    if (browser_own_page(url))
        return;
    backoff_.page_loaded();
    if (lost_) {
        lost_ = false;
        emit robot_.events().page_recovered(QStringLiteral("Страница снова загружена"));
    }
    const bool resume = resume_cycle_;
    resume_cycle_ = false;
    if (resume && chbx_auto_.checked())
        robot_.start_cycle();
}

}  // namespace rx42
