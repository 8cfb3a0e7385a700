#pragma once

#include "core/common/controls.h"

#include <QMap>

namespace rx42 {

// The controls of the main window that the trading logic and the settings use, by their
// component names. The window fills it with adapters over its widgets; tests fill it with plain
// controls (see PlainTradingControls in tests/support).
struct TradingControls {
    // Work tab tool bar.
    TextControl* e_cell_price = nullptr;   // last sell-side price, as the page gave it
    TextControl* e_buy_price = nullptr;    // last buy-side price
    TextControl* e_threshold = nullptr;    // purchase threshold
    TextControl* e_message = nullptr;      // latest protocol line
    CheckControl* chbx_auto = nullptr;     // "автомат"
    CheckControl* chbx_autobuy = nullptr;  // "автопокупка"
    EnabledControl* grp_trading = nullptr;  // the group of step buttons
    TextControl* lbl_currency = nullptr;   // current currency, "___" at start

    // Options tab.
    SpinControl* se_start = nullptr;
    SpinControl* se_switcher = nullptr;
    SpinControl* se_buy_price = nullptr;
    SpinControl* se_cell_price = nullptr;
    SpinControl* se_buy = nullptr;
    SpinControl* se_buy_all = nullptr;
    SpinControl* se_buy_eth = nullptr;
    SpinControl* se_curr_switcher = nullptr;
    SpinControl* se_fake_low = nullptr;    // fake band, lower bound
    SpinControl* se_fake_high = nullptr;   // fake band, upper bound
    CheckControl* chbx_sound = nullptr;    // "сигнал"
    CheckListControl* currency_ticks = nullptr;  // currencies ETH, BNB, BUSD, BTC, USDT
    ListControl* rotation_list = nullptr;  // rotation list
    CheckControl* chbx_prot = nullptr;     // "Вести протокол"
    LogControl* mmo_log = nullptr;         // protocol memo
    TextControl* Memo_html = nullptr;      // captured page HTML
    TextControl* e_script = nullptr;       // debugging script

    // Safety limits (options tab, group "Ограничения"). A window without them (null, empty)
    // limits nothing.
    SpinControl* se_max_session = nullptr;  // most purchases per session, 0: no limit
    SpinControl* se_max_hour = nullptr;     // most purchases within 60 minutes, 0: no limit
    CheckControl* chbx_dry_run = nullptr;   // "пробный прогон"
    // Read the offer's price again right before the confirming click and cancel the purchase
    // when it moved; a window without it (null) re-checks.
    CheckControl* chbx_recheck_price = nullptr;
    // Minutes without a completed price check before the reading watchdog's alarm, 0: off.
    SpinControl* se_watchdog = nullptr;
    QMap<QString, TextControl*> e_max_price;  // highest buy price by currency code, empty: none
};

}  // namespace rx42
