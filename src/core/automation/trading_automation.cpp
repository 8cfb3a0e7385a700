#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"

namespace rx42 {

TradingAutomation::TradingAutomation(Scheduler& scheduler, Page& page, const TradingControls& controls, Dialogs& dialogs,
                                     std::function<void()> press_GoBtn, std::function<void()> beep,
                                     LocalClock local_clock)
    : timers(scheduler)
    , scheduler_(scheduler)
    , local_clock_(local_clock ? local_clock : LocalClock([] { return QDateTime::currentDateTime(); }))
    , page_(page)
    , sell_box_(*controls.e_cell_price,
                [this](const QString& text) { observe_price(PriceHistory::Side::sell, text); })
    , buy_box_(*controls.e_buy_price, [this](const QString& text) { observe_price(PriceHistory::Side::buy, text); })
    , ui_(with_watched_boxes(controls, sell_box_, buy_box_))
    , dialogs_(dialogs)
    , press_GoBtn_(std::move(press_GoBtn))
    , beep_(std::move(beep))
    , protocol_(*controls.e_message, *controls.chbx_prot, *controls.mmo_log, local_clock_)
    , purchases_(scheduler)
    , views_(scheduler, view_actions())
{
    wire_timers();
    protocol_.set_entry_listener([this](const QString& text, const QDateTime& when, bool in_memo) {
        on_protocol_entry(text, when, in_memo);
    });
}

TradingAutomation::~TradingAutomation() = default;

void TradingAutomation::wire_timers()
{
    timers.Timer_start.set_on_timer([this] { site_opening_waited(); });
    timers.timer_cell_price.set_on_timer([this] { sell_order_count_due(); });
    timers.Timer_ff1.set_on_timer([this] { sell_price_due(); });
    timers.Timer_buy_price.set_on_timer([this] { buy_order_count_due(); });
    timers.Timer_ff2.set_on_timer([this] { buy_price_due(); });
    timers.Timer_switcher.set_on_timer([this] { view_switch_due(); });
    timers.Timer_buy.set_on_timer([this] { purchase_due(); });
    timers.Timer_click_all.set_on_timer([this] { all_amount_click_due(); });
    timers.Timer_buy_eth.set_on_timer([this] { confirming_click_due(); });
    timers.Timer_curr_switcher.set_on_timer([this] { currency_change_due(); });
}

OfferViews::Actions TradingAutomation::view_actions()
{
    OfferViews::Actions actions;
    actions.click_switch = [this] {
        // The switch this step needs now replaces a pending one, which would turn the page back.
        timers.Timer_switcher.disable();
        switch_view();
    };
    actions.ask_marks = [this] { return ask_page(page_scripts::view_marks_script()); };
    actions.switch_delay_ms = [this] { return timers.Timer_switcher.interval(); };
    return actions;
}

bool TradingAutomation::on_view(OfferViews::View view, OfferViews::Step kind, void (TradingAutomation::*step)())
{
    // A page without offers is not clicked at: its reads go to whatever view it shows, only to see
    // the offers come back (what they read then is not taken: offers_back).
    if (offers_gone_)
        return true;
    return views_.ready_for(view, kind, [this, step] { (this->*step)(); });
}

void TradingAutomation::page_load_started(const QString& address)
{
    views_.page_load_started(address);
    // What the page before this one answers of its offers says nothing of this one.
    offers_check_ = 0;
}

void TradingAutomation::page_loaded(const QString& address)
{
    views_.page_loaded(address);
}

}  // namespace rx42
