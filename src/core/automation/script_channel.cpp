// The page script channel: scripts go to the page, its answers come back and are routed by the
// expectation flags; page HTML capture and the debugging script.

#include "trading_automation.h"

#include "automation/page_scripts.h"
#include "automation/price_check.h"
#include "common/atomic_file.h"
#include "common/cp1251.h"

namespace rx42 {

void TradingAutomation::run_page_script(const QString& code)
{
    page_.execute_in_main_frame(code);
    if (on_script_sent)
        on_script_sent(code);
}

void TradingAutomation::run_reading_script(const QString& code)
{
    page_.execute_for_answer(code);
    if (on_script_sent)
        on_script_sent(code);
}

void TradingAutomation::Chromium1ScriptAnswer(const PageAnswer& answer)
{
    if (answer.no_reading)
        route_answer(nullptr);
    else
        Chromium1ConsoleMessage(answer.text);
}

void TradingAutomation::Chromium1ConsoleMessage(const QString& message)
{
    route_answer(&message);
}

void TradingAutomation::route_answer(const QString* message)
{
    // One answer serves every flag that waits for it: the flags are the whole protocol, nothing
    // tells which step an answer belongs to. Only scripts of ours answer (Page).
    // A price or a count is a short text: a long answer is taken by its head only, so a page
    // answering with megabytes is never copied whole into a price box or the protocol.
    const QString reading = message ? reading_of_answer(*message) : QString();
    // An answer the fake control takes is the order count's: the count script went out before
    // the price script of its step, and scripts answer in their order. When a page answers later
    // than the price step's delay, a price flag waits beside it: the price box shows the count
    // as before, but no purchase is ever decided on it.
    const bool count_answer = wait_orders && message;
    if (wait_orders) {
        wait_orders = false;
        if (message)
            fake_control(reading);
        else
            fake_control_without_reading();
    }
    if (wait_buy_price) {
        if (message)
            buy_price_check(reading, count_answer);
        else
            buy_price_check_without_reading();
        wait_buy_price = false;
    }
    if (wait_cell_price) {
        ui_.e_cell_price->set_text(reading);
        cell_price_is_count_ = count_answer;
        if (!message)
            writelog(QStringLiteral("Цена продажи - нет данных"));
        wait_cell_price = false;
    }
    if (wait_html) {
        wait_html = false;
        if (message) {
            // The capture keeps the whole page, however long.
            ui_.Memo_html->set_text(message->size() <= kLongestReading ? reading : through_cp1251(*message));
        } else {
            ui_.Memo_html->set_text(QString());
            writelog(QStringLiteral("HTML страницы - нет данных"));
        }
    }
}

void TradingAutomation::Chromium1TextResultAvailable(const QString& aText)
{
    Q_UNUSED(aText);
}

void TradingAutomation::btn2Click()
{
    run_reading_script(page_scripts::page_html_script());
    wait_html = true;
    // The shared save dialog is shown as the last use left it. The window keeps handling
    // console messages while it is open, so the answer may already be in Memo_html when the
    // user confirms.
    const QString path = dialogs_.save_file_name(Dialogs::SaveRequest{});
    if (!path.isEmpty())
        save_captured_html(path);
}

void TradingAutomation::save_captured_html(const QString& path)
{
    // A write that fails half-way leaves an existing file as it was.
    if (!write_file_atomically(path, to_cp1251(ui_.Memo_html->text())))
        dialogs_.message_box(QStringLiteral("Unable to write to %1").arg(path));
}

void TradingAutomation::BitBtn1Click()
{
    // Sent as typed: its top-level let and const stay for later scripts, and its errors reach
    // the console, where they are answers like any line it writes.
    const QString code = ui_.e_script->text();
    page_.execute_as_typed(code);
    if (on_script_sent)
        on_script_sent(code);
}

}  // namespace rx42
