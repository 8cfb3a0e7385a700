#pragma once

#include "core/automation/page.h"
#include "platform/browser/browser_types.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QVariant;
class QWebEnginePage;

namespace rx42 {

// The robot's scripts and the debugging script of one browser component: how each runs, and the
// answers (see BrowserComponent::execute_in_main_frame for what they promise).
//
// Every script handed over gets the next number. A reading script answers exactly once, through
// `answered`, in the order handed over: a later answer means that an earlier one still waiting
// never will come (its document went away before it ran), which then answers no reading first.
// The debugging script runs under a source URL of its own, with a token the robot's scripts never
// carry; each console line under that URL answers. `answered` hands the answer on (the owner drops
// those that may no longer come, once closing or destruction has begun, and raises the others in
// order with its events).
class RobotScripts final : public QObject {
    Q_OBJECT
public:
    explicit RobotScripts(QObject* parent = nullptr);

    // Runs one of the robot's scripts in `page`, the page of `browser`; a reading script
    // (`answers`) answers once its completion value is there. Returns its number.
    quint64 run(QWebEnginePage& page, BrowserId browser, const QString& code, bool answers);
    // A reading script asked for without a browser: it answers no reading at once (browser 0).
    quint64 run_without_browser();
    // Runs the debugging script as typed in the page's main world.
    void run_typed(QWebEnginePage& page, const QString& code);
    // A console line of `browser`'s page: an answer when the debugging script wrote it.
    void console_line(BrowserId browser, const QString& message, const QString& source);
    // The renderer of `browser`'s page ended: each of its readings answers no reading now.
    void page_lost(BrowserId browser);
    // `browser` is gone: its readings answer nothing.
    void forget(BrowserId browser);

    // The number of the debugging script that runs under `source`, when one does.
    std::optional<quint64> typed_script_of_source(const QString& source) const;

signals:
    // Emitted at once (on the window thread), not in order with the component's events: the
    // component raises it in order.
    void answered(rx42::BrowserId browser, const rx42::PageAnswer& answer);

private:
    void finished(quint64 script, const QVariant& result);
    void answer_scripts_before(quint64 script);
    // Removes the reading scripts of `browser` still to answer; their numbers, in order.
    std::vector<quint64> take_awaited(BrowserId browser);

    // The source URL of the robot's scripts and the start of the debugging script's (each with a
    // random token of its own), the number of the last script, and the reading scripts still to
    // answer, by number, with their browser.
    const QString script_source_;
    const QString typed_source_prefix_;
    quint64 last_script_ = 0;
    std::map<quint64, BrowserId> awaited_;
};

}  // namespace rx42
