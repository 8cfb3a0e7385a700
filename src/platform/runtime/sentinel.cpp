/*
 * Holds a window's close until the runtime's sub-processes have wound down. Start hands begin to
 * the object's thread, begin schedules the first check on the shared scheduler, and each check
 * either schedules itself again or emits closed.
 */
#include "platform/runtime/sentinel.h"

#include "core/common/handler_guard.h"
#include "platform/os/os.h"

#include <QMetaObject>
#include <QThread>

namespace rx42 {

Sentinel::Sentinel(Scheduler& scheduler, ProcessCounter counter, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , counter_(std::move(counter))
{
    if (!counter_) {
        const QString executable = os::executable_path();
        counter_ = [executable]() { return os::child_process_count(executable); };
    }
}

Sentinel::~Sentinel()
{
    if (pending_)
        scheduler_.cancel(pending_);
}

void Sentinel::Start()
{
    if (started_.exchange(true))
        return;
    if (QThread::currentThread() == thread())
        begin();
    else
        QMetaObject::invokeMethod(this, [this]() { begin(); }, Qt::QueuedConnection);
}

void Sentinel::begin()
{
    const int running = counter_();
    // Three processes give 600 ms, so the floor of 1500 applies; ten give 2000 ms.
    const qint64 delay = qMax<qint64>(MinInitDelayMs, 200 * qint64(running));
    checks_ = 0;
    pending_ = scheduler_.call_after(delay, [this]() { check(); });
}

void Sentinel::check()
{
    // The task that called this has already run, so the destructor must not cancel it.
    pending_ = 0;
    if (counter_() > MinChildProcs && checks_ < MaxCheckCount) {
        ++checks_;
        pending_ = scheduler_.call_after(FinalDelayMs, [this]() { check(); });
        return;
    }
    run_handler([this]() { emit closed(); });
}

}  // namespace rx42
