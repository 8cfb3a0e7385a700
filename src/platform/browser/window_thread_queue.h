#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace rx42 {

// Hands work to the window thread, to run there one item at a time and in the order handed over,
// each through the application error handler (run_handler). Every item is carried by an event
// posted to the queue, so it runs in its place among the other events of the window thread.
//
// An item handed over while another one is still running (a handler showing a modal box, whose
// loop delivers the events below it) waits for that one: the caller of the running item delivers
// it next, once the handler has returned. A handler may destroy the queue's owner, and with it the
// queue: what is left is dropped.
class WindowThreadQueue final : public QObject {
    Q_OBJECT
public:
    explicit WindowThreadQueue(QObject* parent = nullptr);

    // Callable on the window thread only.
    void post(std::function<void()> item);

protected:
    bool event(QEvent* event) override;

private:
    std::deque<std::function<void()>> items_;
    int items_due_ = 0;  // items whose event has arrived, not yet run
    bool delivering_ = false;
};

}  // namespace rx42
