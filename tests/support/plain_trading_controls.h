/*
 * Holds each trading control of the main window as a plain control with the value the window shows
 * at creation, and controls() hands out a TradingControls whose members point at these fields. The
 * pointers lead into this object, so it must outlive every TradingControls it filled and stay in
 * place while they are used. The safety limit controls are not filled here;
 * PlainLimitControls::attach adds them to the result.
 */
#pragma once

#include "core/automation/trading_controls.h"
#include "core/common/plain_controls.h"

namespace rx42::testing {

// The main window's trading controls as plain controls, with the values the window shows at
// creation, filled into a TradingControls.
struct PlainTradingControls {
    PlainText e_cell_price;
    PlainText e_buy_price;
    PlainText e_threshold;
    PlainText e_message;
    PlainCheck chbx_auto;
    PlainCheck chbx_autobuy;
    PlainEnabled grp_trading;
    PlainText lbl_currency{QStringLiteral("___")};

    // Each spin takes three numbers with the starting value first, the way the limit controls'
    // watchdog spin starts at kDefaultWatchdogMinutes.
    PlainSpin se_start{4000, 50, 10000000};
    PlainSpin se_switcher{2000, 50, 10000000};
    PlainSpin se_buy_price{5467, 50, 10000000};
    PlainSpin se_cell_price{5369, 50, 10000000};
    PlainSpin se_buy{2000, 40, 100000};
    PlainSpin se_buy_all{2000, 40, 100000};
    PlainSpin se_buy_eth{3000, 40, 100000};
    PlainSpin se_curr_switcher{16000, 40, 100000};
    PlainSpin se_fake_low{20, 1, 100000};
    PlainSpin se_fake_high{30, 1, 100000};
    PlainCheck chbx_sound;
    // The same five codes PlainLimitControls keys its price caps by.
    PlainCheckList currency_ticks{{"ETH", "BNB", "BUSD", "BTC", "USDT"}};
    PlainList rotation_list;
    PlainCheck chbx_prot;
    PlainLog mmo_log;
    PlainText Memo_html;
    PlainText e_script;

    // Builds a new TradingControls on each call; every member points at a field of this object,
    // never a copy.
    TradingControls controls()
    {
        TradingControls c;
        c.e_cell_price = &e_cell_price;
        c.e_buy_price = &e_buy_price;
        c.e_threshold = &e_threshold;
        c.e_message = &e_message;
        c.chbx_auto = &chbx_auto;
        c.chbx_autobuy = &chbx_autobuy;
        c.grp_trading = &grp_trading;
        c.lbl_currency = &lbl_currency;
        c.se_start = &se_start;
        c.se_switcher = &se_switcher;
        c.se_buy_price = &se_buy_price;
        c.se_cell_price = &se_cell_price;
        c.se_buy = &se_buy;
        c.se_buy_all = &se_buy_all;
        c.se_buy_eth = &se_buy_eth;
        c.se_curr_switcher = &se_curr_switcher;
        c.se_fake_low = &se_fake_low;
        c.se_fake_high = &se_fake_high;
        c.chbx_sound = &chbx_sound;
        c.currency_ticks = &currency_ticks;
        c.rotation_list = &rotation_list;
        c.chbx_prot = &chbx_prot;
        c.mmo_log = &mmo_log;
        c.Memo_html = &Memo_html;
        c.e_script = &e_script;
        return c;
    }
};

}  // namespace rx42::testing
