#pragma once

#include "core/common/handler_guard.h"

#include <QMetaObject>
#include <QWidget>

#include <utility>

namespace rx42 {

// The program's one way to run something later on the window thread: a queued call on `context`
// (QMetaObject::invokeMethod, Qt::QueuedConnection), which runs once the event loop reaches it,
// after the events and calls posted before it, through the application error handler
// (run_handler). Nothing runs when `context` is gone by then. The handler carries its arguments
// as typed values (a lambda's captures). Safe from any thread; it runs on `context`'s thread.
template <typename Handler>
void run_later(QObject* context, Handler handler)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context, [handler = std::move(handler)]() mutable { run_handler(handler); }, Qt::QueuedConnection);
}

// Posts a close request to `window`, queued behind the calls posted before it.
inline void post_close(QWidget* window)
{
    if (window)
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace rx42
