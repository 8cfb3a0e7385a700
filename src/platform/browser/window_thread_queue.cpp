#include "platform/browser/window_thread_queue.h"

#include "core/common/handler_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace rx42 {

namespace {

// Posted to the queue for every item handed over.
const QEvent::Type kItemDue = QEvent::Type(QEvent::registerEventType());

}  // namespace

WindowThreadQueue::WindowThreadQueue(QObject* parent)
    : QObject(parent)
{
}

void WindowThreadQueue::post(std::function<void()> item)
{
    items_.push_back(std::move(item));
    QCoreApplication::postEvent(this, new QEvent(kItemDue));
}

bool WindowThreadQueue::event(QEvent* event)
{
    if (event->type() != kItemDue)
        return QObject::event(event);
    ++items_due_;
    if (delivering_)
        return true;  // a handler is running (a modal box); its caller delivers this one next
    delivering_ = true;
    const QPointer<WindowThreadQueue> alive(this);
    while (items_due_ > 0 && !items_.empty()) {
        --items_due_;
        std::function<void()> next = std::move(items_.front());
        items_.pop_front();
        run_handler(next);
        if (!alive)
            return true;  // a handler destroyed the queue's owner
    }
    delivering_ = false;
    return true;
}

}  // namespace rx42
