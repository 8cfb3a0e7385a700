#pragma once

// Lets the event loop run until `condition` holds or `timeout_ms` has passed, and tells which.
// Not QTest::qWaitFor: between its checks it sleeps without running the event loop, and the
// browser tests then wait many times longer for the runtime's answers (and time out).

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace rx42::testing {

inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout_ms)
        QTest::qWait(10);
    return condition();
}

}  // namespace rx42::testing
