#pragma once

#include "core/common/handler_guard.h"

#include <QObject>

#include <utility>

namespace rx42 {

// Connects `signal` of `sender` to `handler` (a callable, run in `context`'s thread) so that the
// handler runs through the application error handler (run_handler): an error raised in it shows
// its message box and skips the rest of that handler only; the other slots of the signal still
// run, and no exception crosses Qt's emission of the signal (which Qt leaves undefined).
// Arguments are passed on as the signal gives them, references too (a direct connection fills
// them in place).
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connect_handler(const Sender* sender, Signal signal, const QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](auto&&... args) mutable {
        run_handler([&]() { handler(std::forward<decltype(args)>(args)...); });
    });
}

// The same for a member function of `receiver`, the connection's context.
template <typename Sender, typename Signal, typename Receiver, typename Result, typename... Args>
QMetaObject::Connection connect_handler(const Sender* sender, Signal signal, Receiver* receiver,
                                        Result (Receiver::*slot)(Args...))
{
    return connect_handler(sender, signal, receiver,
                           [receiver, slot](Args... args) { (receiver->*slot)(std::forward<Args>(args)...); });
}

}  // namespace rx42
