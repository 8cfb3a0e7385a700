// A page lost under the robot: what the robot drops when its page goes away.

#include "core/automation/trading_automation.h"

namespace rx42 {

TradingAutomation::Halted TradingAutomation::halt_for_page_loss()
{
    Halted halted;
    // A price re-check under way is a purchase in hand too.
    halted.purchase_abandoned = timers.Timer_buy.enabled() || timers.Timer_click_all.enabled()
                                || timers.Timer_buy_eth.enabled() || recheck_script_ != 0 || buy_click_check_ != 0
                                || amount_script_ != 0;
    for (WindowTimer* timer : {&timers.timer_cell_price, &timers.Timer_ff1, &timers.Timer_buy_price, &timers.Timer_ff2,
                               &timers.Timer_switcher, &timers.Timer_curr_switcher}) {
        halted.cycle_was_running = halted.cycle_was_running || timer->enabled();
        timer->disable();
    }
    // A read waiting for its view is the cycle at work as well.
    halted.cycle_was_running = halted.cycle_was_running || halted.purchase_abandoned || views_.step_waiting();
    views_.drop_step();
    recheck_script_ = 0;
    buy_click_check_ = 0;
    offers_check_ = 0;
    drop_pay_amount();
    rotation_held_ = false;
    timers.Timer_buy.disable();
    timers.Timer_click_all.disable();
    timers.Timer_buy_eth.disable();
    pending_purchase_.reset();

    wait_orders = false;
    wait_buy_price = false;
    wait_cell_price = false;
    wait_html = false;
    readings_.clear();
    ui_.e_cell_price->set_text(QString());
    ui_.e_buy_price->set_text(QString());
    return halted;
}

}  // namespace rx42
