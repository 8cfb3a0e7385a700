#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace rx42 {

// The ordering policy of the events a component hands to the window thread: they run there one
// at a time and in the order handed over, each through the application error handler
// (run_handler). It is built on the program's one way to defer work (run_later.h): every item
// is carried by a queued call to the queue, so it runs in its place among the other events and
// queued calls of the window thread.
//
// An item handed over while another one is still running (a handler showing a modal box, whose
// loop delivers the calls below it) waits for that one: the caller of the running item delivers
// it next, once the handler has returned. A handler may destroy the queue's owner, and with it the
// queue: what is left is dropped.
class WindowThreadQueue final : public QObject {
    Q_OBJECT
public:
    explicit WindowThreadQueue(QObject* parent = nullptr);

    // Callable on the window thread only.
    void post(std::function<void()> item);

private:
    // The queued call of one item handed over.
    void item_due();

    std::deque<std::function<void()>> items_;
    int items_due_ = 0;  // items whose queued call has arrived, not yet run
    bool delivering_ = false;
};

}  // namespace rx42
