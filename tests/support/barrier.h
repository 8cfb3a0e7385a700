#pragma once

// Ordering barriers for the tests that check that something did NOT happen (no click, no event,
// no dialog, no request). A fixed wait proves nothing on a slow machine; these wait for
// something known to arrive after the events in question.
//
// - settle_page: a reading script through the browser component, and its answer. The component
//   hands scripts to the page in order and delivers their answers and every other event on the
//   window thread in arrival order, so once the answer is in, every event the page raised before
//   the script ran, and every event the component had queued, has reached its slots.
// - settle_channel: a round trip of the inspection channel, for what comes through it.
// - settle_events: everything already posted to the window thread's event loop, deferred
//   deletions included, has been delivered; for a browser being closed, which answers no script.

#include "platform/browser/browser_component.h"
#include "platform/inspection/inspection_channel.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>

#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace rx42::testing {

// The reading scripts of settle_page, by component. A test's own listener of script_answer that
// records answers leaves the barrier's out (is_settle_answer); the robot ignores an answer it did
// not ask for by itself.
inline std::set<std::pair<const BrowserComponent*, quint64>>& settle_scripts()
{
    static std::set<std::pair<const BrowserComponent*, quint64>> scripts;
    return scripts;
}

inline bool is_settle_answer(const BrowserComponent& component, const PageAnswer& answer)
{
    return answer.script != 0 && settle_scripts().count({&component, answer.script}) > 0;
}

// False when no answer came within `timeout_ms` (a browser being closed answers nothing). The
// barrier connects to the component's script_answer for its own answer and disconnects again.
inline bool settle_page(BrowserComponent& component, int timeout_ms = 20000)
{
    const auto script = std::make_shared<quint64>(0);
    const auto answered = std::make_shared<bool>(false);
    const QMetaObject::Connection connection = QObject::connect(
        &component, &BrowserComponent::script_answer, [script, answered](BrowserId, const PageAnswer& answer) {
            if (*script != 0 && answer.script == *script)
                *answered = true;
        });
    *script = component.execute_for_answer(QStringLiteral("console.log('settled');"));
    settle_scripts().insert({&component, *script});
    // A component made later at the same address numbers its scripts from 1 again: none of this
    // one's may be taken for its.
    QObject::connect(&component, &QObject::destroyed, [gone = &component]() {
        auto& scripts = settle_scripts();
        for (auto it = scripts.begin(); it != scripts.end();)
            it = it->first == gone ? scripts.erase(it) : std::next(it);
    });
    const bool settled = wait_until([&]() { return *answered; }, timeout_ms);
    QObject::disconnect(connection);
    if (!settled)
        qWarning("settle_page: the page did not answer within %d ms", timeout_ms);
    return settled;
}

// A command answered by the page's script engine after those sent before it. False when no
// reply (or an error) came within `timeout_ms`.
inline bool settle_channel(InspectionChannel& channel, int timeout_ms = 20000)
{
    const auto reply = std::make_shared<std::optional<InspectionChannel::Reply>>();
    channel.send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "0"}},
                 [reply](const InspectionChannel::Reply& r) { *reply = r; });
    if (!wait_until([&]() { return reply->has_value(); }, timeout_ms)) {
        qWarning("settle_channel: no reply within %d ms", timeout_ms);
        return false;
    }
    return (*reply)->ok();
}

// Two rounds, so that what the first round delivers and posts in turn (a deleted view's event)
// is delivered too.
inline void settle_events()
{
    for (int round = 0; round < 2; ++round) {
        const auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done]() { *done = true; }, Qt::QueuedConnection);
        wait_until([&]() { return *done; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace rx42::testing
