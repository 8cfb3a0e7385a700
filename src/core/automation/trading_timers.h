#pragma once

#include "core/common/window_timer.h"

namespace rx42 {

// The trading timers with their intervals at creation, all disabled. The settings give them the
// spin edits' values on load and on save; Timer_ff1 and Timer_ff2 always run at 300 ms.
struct TradingTimers {
    explicit TradingTimers(Scheduler& scheduler)
        : Timer_start(scheduler, "Timer_start", 2000)
        , timer_cell_price(scheduler, "timer_cell_price", 7657)
        , Timer_ff1(scheduler, "Timer_ff1", 300)
        , Timer_buy_price(scheduler, "Timer_buy_price", 7537)
        , Timer_ff2(scheduler, "Timer_ff2", 300)
        , Timer_switcher(scheduler, "Timer_switcher", 1278)
        , Timer_buy(scheduler, "Timer_buy", 300)
        , Timer_click_all(scheduler, "Timer_click_all", 2200)
        , Timer_buy_eth(scheduler, "Timer_buy_eth", 1254)
        , Timer_curr_switcher(scheduler, "Timer_curr_switcher", 1278)
    {
    }

    WindowTimer Timer_start;
    WindowTimer timer_cell_price;
    WindowTimer Timer_ff1;
    WindowTimer Timer_buy_price;
    WindowTimer Timer_ff2;
    WindowTimer Timer_switcher;
    WindowTimer Timer_buy;
    WindowTimer Timer_click_all;
    WindowTimer Timer_buy_eth;
    WindowTimer Timer_curr_switcher;
};

// How long, at the most, the first check on a currency takes from the currency change to the
// buy-side price's answer, with the delays of the sell-side read, the view switch and the
// buy-side read: the sell-side delay; a switch to the sell view first (the page may be left on its
// buy view: the read clicks the switch and waits for it); 300 ms to the price; the buy-side delay,
// and a switch of its own when that delay is shorter than the switch's (the read clicks it then
// and waits); 300 ms to the price; kAnswerAllowanceMs for the page's answer. A rotation interval
// shorter than this changes the currency before any check can complete.
inline constexpr int kAnswerAllowanceMs = 250;
inline constexpr qint64 rotation_floor_ms(int sell_delay_ms, int switch_delay_ms, int buy_delay_ms)
{
    const qint64 sell = qint64(sell_delay_ms) + switch_delay_ms + 300;
    const qint64 buy = qint64(buy_delay_ms) + (buy_delay_ms < switch_delay_ms ? switch_delay_ms : 0) + 300;
    return sell + buy + kAnswerAllowanceMs;
}

}  // namespace rx42
