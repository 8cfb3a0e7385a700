// The price check and purchase decision: the order-count requests, the fake control and the
// buy-side check that may start the purchase chain.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"
#include "core/automation/price_check.h"

#include <utility>

namespace rx42 {

void TradingAutomation::read_buy_order_count()
{
    if (!on_view(OfferViews::View::buy, OfferViews::Step::order_count, &TradingAutomation::read_buy_order_count))
        return;
    run_reading_script(page_scripts::order_count_script(), Flag::wait_orders);
    wait_orders = true;
    timers.Timer_ff2.enable();
}

void TradingAutomation::read_sell_order_count()
{
    if (!on_view(OfferViews::View::sell, OfferViews::Step::order_count, &TradingAutomation::read_sell_order_count))
        return;
    run_reading_script(page_scripts::order_count_script(), Flag::wait_orders);
    wait_orders = true;
    timers.Timer_ff1.enable();
}

void TradingAutomation::fake_control(const QString& answer)
{
    const QString count_text = trim_blanks(answer);
    const int count = order_count_of(count_text);
    fake_found = in_fake_band(count, ui_.se_fake_low->value(), ui_.se_fake_high->value());
    orders_read_ = count_text;
    writelog(QStringLiteral("Фейк-контроль - ") + count_text);
    note_fake_control();
}

void TradingAutomation::fake_control_without_reading()
{
    // An offer whose order count could not be read is not trusted: the next buy-side check
    // cannot buy on it.
    fake_found = true;
    orders_read_.clear();
    writelog(QStringLiteral("Фейк-контроль - нет данных"));
}

void TradingAutomation::buy_price_check(const QString& answer)
{
    ui_.e_buy_price->set_text(answer);

    const SpreadCheck check =
        check_spread(ui_.e_cell_price->text(), ui_.e_buy_price->text(), ui_.e_threshold->text(), fake_found);
    if (check.verdict == SpreadVerdict::incomplete)
        return;
    if (check.verdict == SpreadVerdict::not_a_number) {
        // A text that is no whole number: no comparison, no purchase. The cycle runs unattended,
        // so the reason goes to the protocol rather than into a message box that would stall it.
        const auto [name, shown] = [&check]() -> std::pair<QString, QString> {
            switch (check.unreadable) {
            case SpreadCheck::Text::sell:
                return {QStringLiteral("продажа"), check.sell_text};
            case SpreadCheck::Text::threshold:
                return {QStringLiteral("порог"), check.threshold_text};
            default:
                return {QStringLiteral("покупка"), check.buy_text};
            }
        }();
        writelog(QStringLiteral("Проверка цен невозможна - не число: ") + name + u'=' + shown);
        note_unreadable_price();
        return;
    }

    writelog(QStringLiteral("Проверяем цены - продажа=") + check.sell_text + QStringLiteral(" покупка=") + check.buy_text);

    if (purchase_allowed(check))
        start_purchase(check.sell_digits, check.buy_digits, check.threshold_digits);
}

void TradingAutomation::buy_price_check_without_reading()
{
    // Nothing was read: the box shows no price, and nothing is compared.
    ui_.e_buy_price->set_text(QString());
    writelog(QStringLiteral("Проверка цен невозможна - нет данных: покупка"));
    note_unreadable_price();
}

void TradingAutomation::start_purchase(const QString& sell_digits, const QString& buy_digits,
                                       const QString& threshold_digits)
{
    timers.Timer_switcher.disable();
    timers.timer_cell_price.disable();
    // The page stays on the decided currency and view until the chain ends: the rotation stops
    // here (Timer_buy stopped it only later), and no read waits for its view any more.
    rotation_held_ = rotation_held_ || timers.Timer_curr_switcher.enabled();
    timers.Timer_curr_switcher.disable();
    views_.drop_step();
    timers.Timer_buy.enable();
    writelog(sell_digits + u'-' + buy_digits + u'>' + threshold_digits + QStringLiteral(",запускаем покупку! "));
    if (ui_.chbx_sound->checked())
        play_sound();
}

void TradingAutomation::play_sound()
{
    if (!beep_)
        return;
    try {
        beep_();
    } catch (...) {
        // A machine without working sound trades on silently.
    }
}

}  // namespace rx42
