// The page's two offer views. Both sides read the same element, so a read tells its side only by
// the view the page shows. The robot keeps the view its own switch clicks leave the page on: a
// sell-side read happens on the first view, a buy-side read on the other, whatever came in between
// (a currency change, a switch still pending at the change, a switch pressed by hand).

#include "core/automation/trading_automation.h"

namespace rx42 {

bool TradingAutomation::on_view(PageView view, void (TradingAutomation::*step)())
{
    if (view_ == view)
        return true;
    // The switch this step needs now replaces a pending one, which would turn the page back.
    timers.Timer_switcher.disable();
    btn_switcherClick();
    settling_step_ = step;
    view_settled_.set_interval(timers.Timer_switcher.interval());
    view_settled_.disable();
    view_settled_.enable();
    return false;
}

void TradingAutomation::view_settledTimer()
{
    view_settled_.disable();
    const auto step = settling_step_;
    settling_step_ = nullptr;
    if (step)
        (this->*step)();  // looks at the view again: a switch by hand may have come in between
}

void TradingAutomation::drop_settling_count()
{
    if (settling_step_ == &TradingAutomation::btn_cell_priceClick
        || settling_step_ == &TradingAutomation::btn_buy_priceClick) {
        settling_step_ = nullptr;
        view_settled_.disable();
    }
}

void TradingAutomation::page_changed()
{
    view_ = PageView::first;
}

}  // namespace rx42
