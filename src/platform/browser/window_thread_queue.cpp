#include "platform/browser/window_thread_queue.h"

#include "core/common/handler_guard.h"

#include <QMetaObject>
#include <QPointer>

namespace rx42 {

WindowThreadQueue::WindowThreadQueue(QObject* parent)
    : QObject(parent)
{
}

void WindowThreadQueue::post(std::function<void()> item)
{
    items_.push_back(std::move(item));
    QMetaObject::invokeMethod(this, &WindowThreadQueue::item_due, Qt::QueuedConnection);
}

void WindowThreadQueue::item_due()
{
    ++items_due_;
    if (delivering_)
        return;  // a handler is running (a modal box); its caller delivers this one next
    delivering_ = true;
    const QPointer<WindowThreadQueue> alive(this);
    while (items_due_ > 0 && !items_.empty()) {
        --items_due_;
        std::function<void()> next = std::move(items_.front());
        items_.pop_front();
        run_handler(next);
        if (!alive)
            return;  // a handler destroyed the queue's owner
    }
    delivering_ = false;
}

}  // namespace rx42
