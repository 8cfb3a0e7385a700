#pragma once

#include <QString>

namespace rx42 {

// One answer of the page on the robot's channel.
struct PageAnswer {
    // What a reading script logged (an empty text too), or a console line the debugging script
    // wrote, as the page gave it.
    QString text;
    // The reading script failed in the page (an element missing), or its answer was lost: nothing
    // was read. `text` is empty then.
    bool no_reading = false;
    // The reading script answered, by the number execute_for_answer gave it; 0 for a line of the
    // debugging script.
    quint64 script = 0;
};

// The page the robot drives. The real browser (platform BrowserComponent) and the scripted test
// page implement it. Every script runs in the main frame of the current browser, asynchronously,
// in the order handed over.
//
// Answers. The owner of the page hands every answer to TradingAutomation::take_script_answer
// on the window thread, one at a time, in arrival order:
// - for each reading script, exactly one: the text its last statement logged with console.log,
//   or no reading when it failed or its answer was lost;
// - each console line the debugging script writes, then or later, its errors included.
// Nothing else: the page's own console output (its timers, its handlers, anything not written
// by the debugging script) never answers.
class Page {
public:
    virtual ~Page() = default;
    // One of the robot's click scripts. It fails silently: an error in it never reaches the
    // console. Nothing comes back.
    virtual void execute_in_main_frame(const QString& code) = 0;
    // One of the robot's reading scripts, whose last statement logs its answer with console.log.
    // It fails silently like a click script, answering no reading. Returns the script's number
    // (never 0, never given twice), which its answer carries.
    virtual quint64 execute_for_answer(const QString& code) = 0;
    // The debugging script, exactly as typed: its top-level declarations stay for later scripts,
    // its errors (a syntax error too) reach the console, and every console line it writes comes
    // back as an answer.
    virtual void execute_as_typed(const QString& code) = 0;
};

}  // namespace rx42
