// The trading cycle: step buttons and the one-shot timers that chain them. Every timer disables
// itself and presses the next step's button; "автомат" (chbx_auto) and "автопокупка"
// (chbx_autobuy) decide whether a step starts the timers of the steps after it.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"

namespace rx42 {

void TradingAutomation::open_site()
{
    if (press_GoBtn_)
        press_GoBtn_();
    timers.Timer_start.enable();
    curr_index = 0;
    writelog(QStringLiteral("Загружаем сайт"));
}

void TradingAutomation::site_opening_waited()
{
    timers.Timer_start.disable();
    ui_.grp_trading->set_enabled(true);
}

void TradingAutomation::start_cycle()
{
    wait_orders = false;
    curr_index = 0;
    writelog(QStringLiteral("Запускаем цикл проверки цен"));
    timers.Timer_buy_price.enable();
    // With currencies the change stops the buy-side timer again and starts on the sell side.
    if (ui_.chbx_auto->checked() && !ui_.rotation_list->items().isEmpty())
        change_currency_handled();
}

void TradingAutomation::read_sell_price()
{
    if (!on_view(OfferViews::View::sell, OfferViews::Step::price, &TradingAutomation::read_sell_price))
        return;
    run_reading_script(page_scripts::price_script(), Flag::wait_cell_price);
    wait_cell_price = true;
    if (ui_.chbx_auto->checked()) {
        timers.Timer_switcher.enable();
        timers.Timer_buy_price.enable();
    }
}

void TradingAutomation::read_buy_price()
{
    if (!on_view(OfferViews::View::buy, OfferViews::Step::price, &TradingAutomation::read_buy_price))
        return;
    run_reading_script(page_scripts::price_script(), Flag::wait_buy_price);
    wait_buy_price = true;
    if (ui_.chbx_auto->checked()) {
        timers.Timer_switcher.enable();
        timers.timer_cell_price.enable();
    }
}

void TradingAutomation::switch_view()
{
    run_page_script(page_scripts::view_switch_script());
    views_.switched();
}

void TradingAutomation::buy_offer()
{
    // The purchase clicks go to the buy view only: the page is asked once more what it shows, and
    // the offer's button is clicked when its text (where it has one) says buy.
    if (!purchase_click_on_buy_view())
        return;
    buy_click_check_ = ask_page(page_scripts::view_marks_script());
}

void TradingAutomation::buy_click_checked(const QString* marks_answer)
{
    if (!marks_answer) {
        cancel_purchase_chain(QStringLiteral("Покупка отменена - вид страницы не прочитан"));
        return;
    }
    const ViewMarks marks = read_view_marks(*marks_answer);
    if (!marks.button_text.isEmpty() && marks.button != OfferViews::View::buy) {
        cancel_purchase_chain(QStringLiteral("Покупка отменена - кнопка предложения не \"Купить\": ")
                              + marks.button_text);
        return;
    }
    if (marks.button_text.isEmpty() && marks.switch_mark == OfferViews::View::sell) {
        cancel_purchase_chain(QStringLiteral("Покупка отменена - страница на виде продажи"));
        return;
    }
    // A switch pressed while the page was asked turned it away from the buy view.
    if (!purchase_click_on_buy_view())
        return;
    click_offer_buy();
}

void TradingAutomation::click_offer_buy()
{
    // A dry run clicks nothing on the page: its chain only takes the delays a live one takes.
    if (!chain_is_dry()) {
        // No click of the chain without its row in the journal.
        if (!record_purchase_step(PurchaseStep::buy_click))
            return;
        run_page_script(page_scripts::offer_buy_click_script());
        if (pending_purchase_)
            pending_purchase_->form_opened = true;
    }
    if (ui_.chbx_auto->checked())
        timers.Timer_click_all.enable();
}

bool TradingAutomation::chain_is_dry() const
{
    return (pending_purchase_ && pending_purchase_->dry_run) || limits().dry_run;
}

bool TradingAutomation::purchase_click_on_buy_view()
{
    if (views_.shown() == OfferViews::View::buy)
        return true;
    cancel_purchase_chain(QStringLiteral("Покупка отменена - страница на виде продажи"));
    return false;
}

void TradingAutomation::click_all_amount()
{
    if (!purchase_click_on_buy_view())
        return;
    const bool dry = chain_is_dry();
    if (!dry) {
        if (!record_purchase_step(PurchaseStep::all_amount))
            return;
        run_page_script(page_scripts::all_amount_click_script());
    }
    if (ui_.chbx_auto->checked() && ui_.chbx_autobuy->checked()) {
        timers.Timer_buy_eth.enable();
    } else if (dry && pending_purchase_ && ui_.chbx_auto->checked()) {
        // Without "автопокупка" a live chain leaves the filled form to a confirming click by
        // hand, and the cycle waits; a dry run has no form, says so and goes on.
        const PendingPurchase pending = *pending_purchase_;
        pending_purchase_.reset();
        ProtocolRecord fields = pending.fields;
        fields.decision = QStringLiteral("пробный прогон");
        writelog_with(QStringLiteral("Пробный прогон - форма покупки ждала бы подтверждения вручную (автопокупка "
                                     "выключена): ")
                          + pending.currency + QStringLiteral(" по цене ") + pending.fields.buy,
                      fields);
        resume_cycle_after_cancel();
    }
}

void TradingAutomation::finish_purchase()
{
    if (!purchase_click_on_buy_view())
        return;
    // Before a live confirming click the form's amount is read (the form empties at the click);
    // with a re-check both readings go at once and the amount's answer comes first.
    const bool live = !chain_is_dry();
    if (live)
        read_pay_amount();
    // A decided purchase is confirmed only at the price it was decided on.
    if (pending_purchase_ && recheck_wanted())
        recheck_price();
    else if (live)
        confirm_after_amount_ = true;
    else
        confirm_purchase();
}

void TradingAutomation::read_pay_amount()
{
    pay_amount_.reset();
    const QString code = page_scripts::pay_amount_script();
    amount_script_ = page_.execute_for_answer(code);
    if (on_script_sent)
        on_script_sent(code);
}

void TradingAutomation::pay_amount_read(const QString* answer)
{
    amount_script_ = 0;
    if (answer)
        pay_amount_ = trim_blanks(reading_of_answer(*answer));
    if (confirm_after_amount_) {
        confirm_after_amount_ = false;
        confirm_purchase();
    }
}

void TradingAutomation::drop_pay_amount()
{
    amount_script_ = 0;
    pay_amount_.reset();
    confirm_after_amount_ = false;
}

void TradingAutomation::confirm_purchase()
{
    guarded_confirmation([this] { run_page_script(page_scripts::confirm_purchase_click_script()); });
}

void TradingAutomation::stop_cycle_at_users_request()
{
    stop_cycle();
    writelog(QStringLiteral("Цикл остановлен: кнопка \"Остановить цикл\""));
}

void TradingAutomation::stop_cycle()
{
    // The view switch, the two 300 ms reads and the currency rotation are left running.
    ui_.chbx_auto->set_checked(false);
    timers.Timer_buy_price.disable();
    timers.timer_cell_price.disable();
    timers.Timer_buy.disable();
    timers.Timer_click_all.disable();
    timers.Timer_buy_eth.disable();
    timers.Timer_start.disable();
    views_.drop_order_count_step();
    // A confirmation waiting for its price is not sent, nor an offer's buy click waiting for the
    // page's view.
    recheck_script_ = 0;
    buy_click_check_ = 0;
    drop_pay_amount();
    // A chain stopped before its buy click gives back the rotation its decision stopped.
    if (rotation_held_) {
        rotation_held_ = false;
        timers.Timer_curr_switcher.enable();
    }
}

bool TradingAutomation::cycle_running() const
{
    for (const WindowTimer* timer : {&timers.timer_cell_price, &timers.Timer_ff1, &timers.Timer_buy_price,
                                     &timers.Timer_ff2, &timers.Timer_switcher, &timers.Timer_buy,
                                     &timers.Timer_click_all, &timers.Timer_buy_eth, &timers.Timer_curr_switcher}) {
        if (timer->enabled())
            return true;
    }
    return views_.step_waiting() || pending_purchase_.has_value() || recheck_script_ != 0 || buy_click_check_ != 0;
}

void TradingAutomation::sell_order_count_due()
{
    timers.timer_cell_price.disable();
    read_sell_order_count();
}

void TradingAutomation::sell_price_due()
{
    timers.Timer_ff1.disable();
    read_sell_price();
}

void TradingAutomation::buy_order_count_due()
{
    timers.Timer_buy_price.disable();
    read_buy_order_count();
}

void TradingAutomation::buy_price_due()
{
    timers.Timer_ff2.disable();
    read_buy_price();
}

void TradingAutomation::view_switch_due()
{
    timers.Timer_switcher.disable();
    // A page without offers is not clicked at.
    if (offers_gone_)
        return;
    switch_view();
}

void TradingAutomation::purchase_due()
{
    // A purchase ends the currency rotation.
    timers.Timer_curr_switcher.disable();
    rotation_held_ = false;
    timers.Timer_buy.disable();
    buy_offer();
}

void TradingAutomation::all_amount_click_due()
{
    timers.Timer_click_all.disable();
    click_all_amount();
}

void TradingAutomation::confirming_click_due()
{
    timers.Timer_buy_eth.disable();
    finish_purchase();
}

}  // namespace rx42
