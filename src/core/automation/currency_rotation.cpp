// The currency rotation: the ticked currencies form the rotation list rotation_list; each change
// clicks the page's tab of the next currency and restarts the cycle on its sell side.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"
#include "core/common/handler_guard.h"

namespace rx42 {

// Keeps the ticked currencies in the order the tick list shows them. With none ticked the rotation
// list becomes empty, and the next change_currency then throws, since no index is in range.
void TradingAutomation::rebuild_rotation_list()
{
    QStringList ticked;
    for (int i = 0; i < ui_.currency_ticks->count(); ++i) {
        if (ui_.currency_ticks->checked(i))
            ticked.append(ui_.currency_ticks->item(i));
    }
    ui_.rotation_list->set_items(ticked);
}

void TradingAutomation::currency_ticks_changed()
{
    rebuild_rotation_list();
}

void TradingAutomation::change_currency_handled()
{
    // change_currency can throw HandlerError, so it is only called through run_handler.
    run_handler([this] { change_currency(); });
}

void TradingAutomation::change_currency()
{
    // Both price fields are cleared first, so prices read for the previous currency are not taken
    // for the next one.
    ui_.e_cell_price->set_text(QString());
    ui_.e_buy_price->set_text(QString());
    timers.Timer_buy_price.disable();
    // Only an order-count read step waiting on the view is dropped; a waiting price step stays.
    views_.drop_order_count_step();
    timers.timer_cell_price.disable();
    // Disabling and then enabling restarts the sell-price delay from the moment of the change.
    timers.timer_cell_price.enable();  // its delay starts afresh
    writelog(QStringLiteral("Меняем тип валюты"));

    const QStringList currencies = ui_.rotation_list->items();
    // For example, the list shrank from three currencies to one while curr_index was 2: nothing is
    // clicked and the rotation stops.
    if (curr_index < 0 || curr_index >= currencies.size())
        throw HandlerError(list_index_error_text(curr_index));  // the rotation ends here
    const QString& currency = currencies.at(curr_index);
    ui_.lbl_currency->set_text(currency);
    run_page_script(page_scripts::currency_tab_script(currency));

    // With a single currency the switcher stays off (currency_change_due disabled it) and
    // curr_index stays put, so no further change comes. With three currencies at index 2, the next
    // index wraps to 0.
    if (currencies.size() > 1) {
        timers.Timer_curr_switcher.enable();
        curr_index = curr_index == currencies.size() - 1 ? 0 : curr_index + 1;
        say_when_no_check_can_complete();
    }
}

void TradingAutomation::say_when_no_check_can_complete()
{
    // floor is the shortest rotation interval in which one price check can finish, taken by
    // rotation_floor_ms from the sell-read, switch and buy-read intervals.
    const qint64 floor = rotation_floor_ms(timers.timer_cell_price.interval(), timers.Timer_switcher.interval(),
                                           timers.Timer_buy_price.interval());
    const int rotation = timers.Timer_curr_switcher.interval();
    if (rotation >= floor) {
        // Long enough: the last warning is forgotten, so a later too-short setting warns again.
        short_rotation_said_.reset();
        return;
    }
    // Once for these intervals, not at every change.
    const std::array<int, 4> intervals{rotation, timers.timer_cell_price.interval(), timers.Timer_switcher.interval(),
                                       timers.Timer_buy_price.interval()};
    // Same four intervals as the last warning: silent. Changing any one of them warns again.
    if (short_rotation_said_ == intervals)
        return;
    short_rotation_said_ = intervals;
    // For example, a rotation of 3000 ms against a floor of 4500 ms asks for at least 1500 ms
    // more.
    writelog(QStringLiteral("Переключатель валют %1 мс короче одной проверки цен (%2 мс: чтение продажи, "
                            "переключение, чтение покупки) - ни одна проверка не завершится; увеличьте его "
                            "хотя бы на %3 мс")
                 .arg(rotation)
                 .arg(floor)
                 .arg(floor - rotation));
}

void TradingAutomation::currency_change_due()
{
    ui_.e_cell_price->set_text(QString());
    ui_.e_buy_price->set_text(QString());
    // The switcher is turned off here; change_currency turns it on again only when there is more
    // than one currency.
    timers.Timer_curr_switcher.disable();
    change_currency_handled();
}

}  // namespace rx42
