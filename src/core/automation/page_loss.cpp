// A page lost under the robot: what the robot drops when its page goes away.

#include "trading_automation.h"

namespace rx42 {

TradingAutomation::Halted TradingAutomation::halt_for_page_loss()
{
    Halted halted;
    halted.purchase_abandoned =
        timers.Timer_buy.enabled() || timers.Timer_click_all.enabled() || timers.Timer_buy_eth.enabled();
    for (WindowTimer* timer : {&timers.timer_cell_price, &timers.Timer_ff1, &timers.Timer_buy_price, &timers.Timer_ff2,
                               &timers.Timer_switcher, &timers.Timer_curr_switcher}) {
        halted.cycle_was_running = halted.cycle_was_running || timer->enabled();
        timer->disable();
    }
    halted.cycle_was_running = halted.cycle_was_running || halted.purchase_abandoned;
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
