// A page whose offer list is gone (a sign-in form in its place, an empty list): named at once in
// one protocol line, never clicked at while it lasts, and its repeated "нет данных" lines written
// once, counted, until the offers come back.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"

namespace rx42 {

namespace {

const QString kOffersGone = QStringLiteral("Нет списка предложений: вход в аккаунт?");

}  // namespace

void TradingAutomation::check_for_offers()
{
    // A read that found nothing: the page is asked whether it still shows an offer at all (a
    // reading script, no click). Once per such read, one question at a time.
    if (offers_gone_ || offers_check_ != 0)
        return;
    offers_check_ = ask_page(page_scripts::view_marks_script());
}

void TradingAutomation::offers_checked(const QString* marks_answer)
{
    // Nothing read at all says nothing of the offers; the next read that finds nothing asks again.
    if (!marks_answer || offers_gone_ || read_view_marks(*marks_answer).has_offer)
        return;
    offers_gone_ = true;
    not_written_while_gone_ = 0;
    // Nothing is clicked at such a page: no view switch, no currency tab. The reads go on, on
    // whatever view the page shows, to see the offers come back.
    timers.Timer_switcher.disable();
    views_.drop_step();
    rotation_held_while_gone_ = timers.Timer_curr_switcher.enabled();
    timers.Timer_curr_switcher.disable();
    writelog(kOffersGone);
    offers_state_changed(true, kOffersGone);
}

bool TradingAutomation::answer_while_offers_gone(const QString* message, Flag flag)
{
    if (!offers_gone_ || flag == Flag::wait_html)
        return false;
    // A blank answer shows no offer either.
    if (!message || trim_blanks(*message).isEmpty()) {
        // The line this read would write ("Фейк-контроль - нет данных", ...) was written once,
        // before the offers were found gone: it is counted instead.
        ++not_written_while_gone_;
        switch (flag) {
        case Flag::wait_orders:
            wait_orders = false;
            fake_found = true;  // an offer whose order count was not read is not trusted
            orders_read_.clear();
            break;
        case Flag::wait_buy_price:
            wait_buy_price = false;
            ui_.e_buy_price->set_text(QString());
            break;
        case Flag::wait_cell_price:
            wait_cell_price = false;
            ui_.e_cell_price->set_text(QString());
            break;
        case Flag::wait_html:
            break;
        }
        return true;
    }
    offers_back();
    return true;
}

void TradingAutomation::offers_back()
{
    offers_gone_ = false;
    const QString line = not_written_while_gone_ > 0
                             ? QStringLiteral("Список предложений снова на странице (строк \"нет данных\" без списка: %1)")
                                   .arg(not_written_while_gone_)
                             : QStringLiteral("Список предложений снова на странице");
    not_written_while_gone_ = 0;
    // What was read while the offers were gone was read on whatever view the page showed: no
    // answer of then is taken for a side's price or count. The view is asked again, and the cycle
    // goes on from its sell side.
    for (auto it = readings_.begin(); it != readings_.end();) {
        if (it->second == Flag::wait_html)
            ++it;
        else
            it = readings_.erase(it);
    }
    wait_orders = false;
    wait_buy_price = false;
    wait_cell_price = false;
    fake_found = true;
    orders_read_.clear();
    ui_.e_cell_price->set_text(QString());
    ui_.e_buy_price->set_text(QString());
    writelog(line);
    views_.relearn();
    if (rotation_held_while_gone_) {
        rotation_held_while_gone_ = false;
        timers.Timer_curr_switcher.enable();
    }
    if (ui_.chbx_auto->checked() && !timers.timer_cell_price.enabled() && !timers.Timer_ff1.enabled()
        && !timers.Timer_buy_price.enabled() && !timers.Timer_ff2.enabled())
        timers.timer_cell_price.enable();
    offers_state_changed(false, line);
}

void TradingAutomation::offers_state_changed(bool gone, const QString& line)
{
    // A page without offers is most often a signed-out one: the owner hears of it.
    if (gone)
        emit events_.page_signed_out(line);
    if (on_offers_state)
        on_offers_state(gone, line);
}

}  // namespace rx42
