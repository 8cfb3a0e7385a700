// The page script channel: scripts go to the page, its answers come back and are routed by the
// expectation flags; page HTML capture and the debugging script.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"
#include "core/automation/price_check.h"
#include "core/common/atomic_file.h"
#include "core/common/cp1251.h"

namespace rx42 {

void TradingAutomation::run_page_script(const QString& code)
{
    page_.execute_in_main_frame(code);
    if (on_script_sent)
        on_script_sent(code);
}

void TradingAutomation::run_reading_script(const QString& code, Flag flag)
{
    readings_[page_.execute_for_answer(code)] = flag;
    if (on_script_sent)
        on_script_sent(code);
}

quint64 TradingAutomation::ask_page(const QString& code)
{
    const quint64 script = page_.execute_for_answer(code);
    if (on_script_sent)
        on_script_sent(code);
    return script;
}

void TradingAutomation::take_script_answer(const PageAnswer& answer)
{
    if (answer.script == 0) {
        take_console_line(answer.text);
        return;
    }
    // The re-check before a confirming click answers no flag.
    if (answer.script == recheck_script_) {
        recheck_script_ = 0;
        price_rechecked(answer.no_reading ? nullptr : &answer.text);
        return;
    }
    // Whether the page still shows an offer, asked after a read that found nothing.
    if (answer.script == offers_check_) {
        offers_check_ = 0;
        offers_checked(answer.no_reading ? nullptr : &answer.text);
        return;
    }
    // Nor does the purchase form's amount, read before a live confirming click.
    if (answer.script == amount_script_) {
        pay_amount_read(answer.no_reading ? nullptr : &answer.text);
        return;
    }
    // The page's view, asked for by a read step or at the offer's buy click, answers no flag.
    if (views_.take_marks_answer(answer.script, answer.no_reading ? nullptr : &answer.text))
        return;
    if (answer.script == buy_click_check_) {
        buy_click_check_ = 0;
        buy_click_checked(answer.no_reading ? nullptr : &answer.text);
        return;
    }
    // A reading answers the flag its step set, and no other: when the page answers later than
    // the 300 ms between a side's order count and its price read, the count's answer finds the
    // price flag set beside its own, and must not be taken for a price.
    const auto reading = readings_.find(answer.script);
    if (reading == readings_.end())
        return;
    const Flag flag = reading->second;
    readings_.erase(reading);
    if (answer_while_offers_gone(answer.no_reading ? nullptr : &answer.text, flag))
        return;
    route_answer(answer.no_reading ? nullptr : &answer.text, flag);
    // A side's read that found nothing: is the offer list still there?
    if (answer.no_reading && flag != Flag::wait_html)
        check_for_offers();
}

void TradingAutomation::take_console_line(const QString& message)
{
    route_answer(&message, std::nullopt);
}

void TradingAutomation::route_answer(const QString* message, std::optional<Flag> only)
{
    // The rows of this answer go to the journal in one commit, before any of its lines is shown.
    const JournalBatch batch(*this);
    // The flags are tested in their order and one answer serves every flag that waits for it and
    // may take it. Only scripts of ours answer (Page).
    // A price or a count is a short text: a long answer is taken by its head only, so a page
    // answering with megabytes is never copied whole into a price box or the protocol.
    const QString reading = message ? reading_of_answer(*message) : QString();
    const auto takes = [only](bool waiting, Flag flag) { return waiting && (!only || *only == flag); };
    if (takes(wait_orders, Flag::wait_orders)) {
        wait_orders = false;
        if (message)
            fake_control(reading);
        else
            fake_control_without_reading();
    }
    if (takes(wait_buy_price, Flag::wait_buy_price)) {
        if (message)
            buy_price_check(reading);
        else
            buy_price_check_without_reading();
        wait_buy_price = false;
    }
    if (takes(wait_cell_price, Flag::wait_cell_price)) {
        ui_.e_cell_price->set_text(reading);
        if (!message)
            writelog(QStringLiteral("Цена продажи - нет данных"));
        wait_cell_price = false;
    }
    if (takes(wait_html, Flag::wait_html)) {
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

void TradingAutomation::discard_text_result(const QString& aText)
{
    Q_UNUSED(aText);
}

void TradingAutomation::save_page_html()
{
    run_reading_script(page_scripts::page_html_script(), Flag::wait_html);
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

void TradingAutomation::run_debug_script()
{
    // Sent as typed: its top-level let and const stay for later scripts, and its errors reach
    // the console, where they are answers like any line it writes.
    const QString code = ui_.e_script->text();
    page_.execute_as_typed(code);
    if (on_script_sent)
        on_script_sent(code);
}

}  // namespace rx42
