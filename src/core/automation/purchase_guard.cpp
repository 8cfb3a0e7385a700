// Around the purchase chain: the safety limits and the dry run at the decision and at the
// confirming click, the stop key, the records of the protocol lines and the prices the chart
// shows. With the limits at their defaults (none, no dry run) nothing here changes what the
// robot does or writes to the protocol.

#include "core/automation/trading_automation.h"

#include "core/automation/page_scripts.h"
#include "core/automation/price_check.h"
#include "core/automation/purchase_rules.h"
#include "core/trading_limits/decimal_price.h"

namespace rx42 {

namespace {

const QString kDecisionBuy = QStringLiteral("покупка");
const QString kDecisionSpread = QStringLiteral("спред мал");
const QString kDecisionFake = QStringLiteral("фейк");
const QString kDecisionLimit = QStringLiteral("предел");
const QString kDecisionNotANumber = QStringLiteral("не число");
const QString kDecisionThresholdBelowZero = QStringLiteral("порог ниже нуля");
const QString kDecisionDryRun = QStringLiteral("пробный прогон");
const QString kDecisionPriceChanged = QStringLiteral("цена изменилась");
const QString kDecisionBought = QStringLiteral("куплено");

// "Куплено: ETH по 95.00, 5000.00 RUB, оплатить до 09:20": the amount as the purchase form showed
// it, or that none could be read.
QString bought_line(const PurchaseEvent& purchase)
{
    const QString amount = purchase.amount.isEmpty() ? QStringLiteral("сумма не прочитана")
                                                     : purchase.amount + QStringLiteral(" RUB");
    return QStringLiteral("Куплено: %1 по %2, %3, оплатить до %4")
        .arg(purchase.currency.isEmpty() ? QStringLiteral("—") : purchase.currency,
             purchase.price.isEmpty() ? QStringLiteral("—") : purchase.price, amount,
             purchase.pay_by.toString(QStringLiteral("HH:mm")));
}

}  // namespace

TradingControls TradingAutomation::with_watched_boxes(TradingControls controls, WatchedText& sell, WatchedText& buy)
{
    controls.e_cell_price = &sell;
    controls.e_buy_price = &buy;
    return controls;
}

qint64 TradingAutomation::local_ms() const
{
    return local_clock_().toMSecsSinceEpoch();
}

QString TradingAutomation::current_currency() const
{
    const QString shown = ui_.lbl_currency->text();
    for (int i = 0; i < ui_.currency_ticks->count(); ++i) {
        if (ui_.currency_ticks->item(i) == shown)
            return shown;
    }
    return {};
}

PurchaseLimits TradingAutomation::limits() const
{
    PurchaseLimits limits;
    if (ui_.se_max_session)
        limits.max_per_session = qMax(0, ui_.se_max_session->value());
    if (ui_.se_max_hour)
        limits.max_per_hour = qMax(0, ui_.se_max_hour->value());
    for (auto it = ui_.e_max_price.cbegin(); it != ui_.e_max_price.cend(); ++it)
        limits.max_price.insert(it.key(), it.value()->text().trimmed());
    if (ui_.chbx_dry_run)
        limits.dry_run = ui_.chbx_dry_run->checked();
    return limits;
}

void TradingAutomation::stop_key_pressed(const QString& key)
{
    stop_cycle();
    ui_.chbx_autobuy->set_checked(false);
    writelog(QStringLiteral("Цикл остановлен: клавиша %1, автопокупка выключена").arg(key));
}

void TradingAutomation::stop_from_tray()
{
    stop_cycle();
    ui_.chbx_autobuy->set_checked(false);
    writelog(QStringLiteral("Цикл остановлен: меню значка программы, автопокупка выключена"));
}

// --- Records of the protocol ------------------------------------------------------------------

void TradingAutomation::on_protocol_entry(const QString& text, const QDateTime& when, bool in_memo)
{
    ++entries_;
    ProtocolRecord record = next_line_fields_.value_or(ProtocolRecord{});
    next_line_fields_.reset();
    if (!in_memo)
        return;
    record.when = when;
    record.currency = current_currency();
    record.event = text;
    session_record_.add(std::move(record));
    newest_record_entry_ = entries_;
}

void TradingAutomation::writelog_with(const QString& text, const ProtocolRecord& fields)
{
    next_line_fields_ = fields;
    writelog(text);
}

void TradingAutomation::complete_newest_record(const ProtocolRecord& fields, const QString& decision)
{
    // Only when the line just written reached the records.
    ProtocolRecord* newest = session_record_.newest();
    if (!newest || newest_record_entry_ != entries_)
        return;
    newest->sell = fields.sell;
    newest->buy = fields.buy;
    newest->spread = fields.spread;
    newest->decision = decision;
}

ProtocolRecord TradingAutomation::price_fields(const QString& sell_text, const QString& buy_text) const
{
    ProtocolRecord fields;
    const std::optional<DecimalPrice> sell = read_page_price(sell_text);
    const std::optional<DecimalPrice> buy = read_page_price(buy_text);
    fields.sell = sell ? sell->text() : sell_text;
    fields.buy = buy ? buy->text() : buy_text;
    if (sell && buy)
        fields.spread = sell->minus(*buy).text();
    return fields;
}

void TradingAutomation::count_rejection(RejectReason reason)
{
    session_record_.count_rejection(current_currency(), reason);
}

void TradingAutomation::note_fake_control()
{
    if (!fake_found)
        return;
    complete_newest_record({}, kDecisionFake);
    count_rejection(RejectReason::fake_band);
}

void TradingAutomation::note_unreadable_price()
{
    record_price_check(kDecisionNotANumber);
    complete_newest_record({}, kDecisionNotANumber);
    count_rejection(RejectReason::not_a_number);
}

// --- Prices for the chart -----------------------------------------------------------------------

void TradingAutomation::observe_price(PriceHistory::Side side, const QString& text)
{
    if (side == PriceHistory::Side::sell)
        sell_orders_ = text.trimmed().isEmpty() ? QString() : orders_read_;
    if (text.trimmed().isEmpty())
        return;  // a currency change empties the boxes
    if (const std::optional<DecimalPrice> price = read_page_price(text))
        price_history_.add_price(current_currency(), side, local_ms(), price->to_double());
}

// --- The decision ---------------------------------------------------------------------------

bool TradingAutomation::purchase_allowed(const SpreadCheck& check)
{
    using Outcome = PurchaseRuling::Outcome;
    const QString currency = current_currency();
    const ProtocolRecord fields = price_fields(check.sell_text, check.buy_text);
    const PurchaseLimits limits = this->limits();
    const PurchaseRuling ruling = rule_on_purchase(check, limits, purchases_, currency);
    if (ruling.outcome == Outcome::no_check)
        return false;
    emit events_.price_checked(currency, fields.sell, fields.buy, fields.spread);
    // A threshold below zero buys spreads below zero, at a loss. The window and the settings file
    // refuse one; should one reach the check all the same, nothing is bought. The setting is at
    // fault, not the offer: no rejected offer is counted.
    if (ruling.outcome == Outcome::threshold_below_zero) {
        record_price_check(kDecisionThresholdBelowZero, ruling.reason);
        complete_newest_record(fields, kDecisionThresholdBelowZero);
        ProtocolRecord line = fields;
        line.decision = kDecisionThresholdBelowZero;
        writelog_with(QStringLiteral("Покупка отклонена - порог ниже нуля, покупка была бы в убыток: порог=")
                          + check.threshold_text,
                      line);
        return false;
    }

    // A price of zero or below is no price, and digit strings with different numbers of digits
    // after their last separator are no spread: neither reaches the chart or the limits.
    const auto rejected = [&](const QString& why, RejectReason reason) {
        const QString decision = reject_reason_text(reason);
        record_price_check(decision, why);
        complete_newest_record(fields, decision);
        ProtocolRecord line = fields;
        line.decision = decision;
        writelog_with(QStringLiteral("Покупка отклонена - ") + why + QStringLiteral(": продажа=") + check.sell_text
                          + QStringLiteral(" покупка=") + check.buy_text,
                      line);
        count_rejection(reason);
        return false;
    };
    if (ruling.outcome == Outcome::not_a_price)
        return rejected(ruling.reason, RejectReason::not_a_price);
    if (ruling.outcome == Outcome::layouts_differ)
        return rejected(ruling.reason, RejectReason::layouts_differ);

    // The spread against the threshold in price units: the decision compares digit strings,
    // which are price units scaled by the decimals both prices share.
    const std::optional<DecimalPrice> sell = read_page_price(check.sell_text);
    const std::optional<DecimalPrice> buy = read_page_price(check.buy_text);
    if (sell && buy && sell->scale == buy->scale)
        price_history_.add_check(currency, local_ms(), sell->minus(*buy).to_double(),
                                 DecimalPrice{check.threshold, sell->scale}.to_double());

    if (ruling.outcome == Outcome::spread_too_small) {
        record_price_check(kDecisionSpread);
        complete_newest_record(fields, kDecisionSpread);
        count_rejection(RejectReason::spread_too_small);
        return false;
    }
    if (ruling.outcome == Outcome::fake) {
        // Counted as a fake-band hit at its fake control.
        record_price_check(kDecisionFake);
        complete_newest_record(fields, kDecisionFake);
        return false;
    }
    if (ruling.outcome == Outcome::limit) {
        record_price_check(kDecisionLimit, ruling.reason);
        complete_newest_record(fields, kDecisionLimit);
        ProtocolRecord line = fields;
        line.decision = kDecisionLimit;
        writelog_with(QStringLiteral("Покупка отклонена - ") + ruling.reason, line);
        count_rejection(RejectReason::limit_reached);
        if (ruling.count_limit && ui_.chbx_autobuy->checked()) {
            stop_autobuy();
            emit events_.limit_reached(QStringLiteral("Покупка отклонена - ") + ruling.reason);
        }
        return false;
    }
    // A pause, or purchases waiting to be paid: no new purchase chain.
    if (const std::optional<QString> held = unpaid_.hold_reason()) {
        record_price_check(kDecisionLimit, *held);
        complete_newest_record(fields, kDecisionLimit);
        ProtocolRecord line = fields;
        line.decision = kDecisionLimit;
        writelog_with(QStringLiteral("Покупка отложена - ") + *held, line);
        count_rejection(RejectReason::limit_reached);
        emit events_.purchase_held(*held);
        return false;
    }

    record_price_check(kDecisionBuy);
    complete_newest_record(fields, kDecisionBuy);
    pending_purchase_ = PendingPurchase{currency, check.buy_text, fields, limits.dry_run, false};
    PurchaseEvent decided;
    decided.currency = currency;
    decided.price = fields.buy;
    decided.spread = fields.spread;
    decided.dry_run = limits.dry_run;
    emit events_.purchase_decided(decided);
    // The purchase line comes next.
    ProtocolRecord line = fields;
    line.decision = kDecisionBuy;
    next_line_fields_ = line;
    return true;
}

// --- The confirming click -----------------------------------------------------------------------

bool TradingAutomation::recheck_wanted() const
{
    return !ui_.chbx_recheck_price || ui_.chbx_recheck_price->checked();
}

void TradingAutomation::recheck_price()
{
    // The price is read where the decision read it: the decided currency, on the buy-side view.
    // A page taken elsewhere in between (a switch or a currency change by hand) has no such price.
    if (views_.shown() != OfferViews::View::buy || current_currency() != pending_purchase_->currency) {
        price_rechecked(nullptr);
        return;
    }
    recheck_script_ = ask_page(page_scripts::price_script());
}

void TradingAutomation::price_rechecked(const QString* answer)
{
    if (!pending_purchase_)
        return;
    const QString price_now = answer ? trim_blanks(reading_of_answer(*answer)) : QString();
    if (answer && price_now == pending_purchase_->price_text)
        confirm_purchase();
    else
        cancel_purchase(answer ? price_now : QStringLiteral("нет данных"));
}

void TradingAutomation::cancel_purchase(const QString& price_now)
{
    const bool dry = chain_is_dry();
    const PendingPurchase pending = *pending_purchase_;
    pending_purchase_.reset();
    drop_pay_amount();
    // A dry run's chain opened no form: nothing to cancel on the page.
    if (!dry || pending.form_opened)
        run_page_script(page_scripts::cancel_purchase_click_script());
    ProtocolRecord fields = pending.fields;
    fields.decision = kDecisionPriceChanged;
    const QString why = QStringLiteral("цена изменилась: было ") + pending.price_text + QStringLiteral(", стало ") + price_now;
    writelog_with(QStringLiteral("Покупка отменена - ") + why, fields);
    record_cancel(pending.currency, fields, dry, why);
    session_record_.count_rejection(pending.currency, RejectReason::price_changed);
    resume_cycle_after_cancel();
}

void TradingAutomation::record_cancel(const QString& currency, const ProtocolRecord& fields, bool dry_run,
                                      const QString& why)
{
    if (!journal_store_)
        return;
    if (journal_store_->add_purchase_step(local_ms(), dry_run ? PurchaseStep::would_cancel : PurchaseStep::cancel,
                                          currency, fields.buy, fields.spread, {}, why))
        journal_written();
    else
        journal_failed();
}

void TradingAutomation::cancel_purchase_chain(const QString& why)
{
    timers.Timer_click_all.disable();
    timers.Timer_buy_eth.disable();
    buy_click_check_ = 0;
    recheck_script_ = 0;
    ProtocolRecord fields = pending_purchase_ ? pending_purchase_->fields : ProtocolRecord{};
    fields.decision = reject_reason_text(RejectReason::wrong_view);
    const QString currency = pending_purchase_ ? pending_purchase_->currency : current_currency();
    const bool dry = chain_is_dry();
    const bool decided = pending_purchase_.has_value();
    pending_purchase_.reset();
    drop_pay_amount();
    writelog_with(why, fields);
    if (decided)
        record_cancel(currency, fields, dry, why);
    session_record_.count_rejection(currency, RejectReason::wrong_view);
    resume_cycle_after_cancel();
}

void TradingAutomation::resume_cycle_after_cancel()
{
    // The cycle goes on. With two or more currencies the rotation moves on to the next one at
    // once: the decision stopped it, and started afresh it would give this currency its whole
    // interval again, in which the same check decides, and is cancelled, again and again; the
    // other currencies would never be checked. The change restarts the sell-side read and the
    // rotation. With one currency or none: a sell-side read.
    if (!ui_.chbx_auto->checked())
        return;
    if (ui_.rotation_list->items().size() > 1)
        change_currency_handled();
    else
        timers.timer_cell_price.enable();
}

void TradingAutomation::guarded_confirmation(const std::function<void()>& click)
{
    const bool dry = chain_is_dry();
    const std::optional<PendingPurchase> pending = pending_purchase_;
    pending_purchase_.reset();
    const std::optional<QString> amount_read = pay_amount_;
    drop_pay_amount();
    ProtocolRecord fields = pending ? pending->fields : ProtocolRecord{};
    const PurchaseLimits limits = this->limits();

    if (const std::optional<QString> reached = count_limit_reached(limits, purchases_)) {
        fields.decision = kDecisionLimit;
        writelog_with(QStringLiteral("Подтверждение покупки не отправлено - ") + *reached, fields);
        count_rejection(RejectReason::limit_reached);
        stop_autobuy();
        return;
    }

    const QString currency = pending ? pending->currency : current_currency();
    const QString price_text = pending ? pending->fields.buy : QString();
    QString what;
    if (pending) {
        what = (currency.isEmpty() ? QString() : currency + u' ') + QStringLiteral("по цене ") + price_text;
        if (!fields.spread.isEmpty())
            what += QStringLiteral(", спред ") + fields.spread;
    }
    // The amount as a plain decimal ("1,500.00" on the page: "1500.00"); empty when the form
    // showed none that reads as one.
    QString amount;
    if (amount_read) {
        if (const std::optional<DecimalPrice> read = read_page_price(*amount_read))
            amount = read->text();
    }
    if (dry) {
        fields.decision = kDecisionDryRun;
        const QString line = pending ? QStringLiteral("Пробный прогон - купили бы ") + what
                                     : QStringLiteral("Пробный прогон - подтверждение покупки не отправлено");
        record_purchase_step(PurchaseStep::would_buy, currency, price_text, fields.spread);
        writelog_with(line, fields);
        // A live chain that opened its form before the dry run was ticked: the form is closed.
        if (pending && pending->form_opened)
            run_page_script(page_scripts::cancel_purchase_click_script());
        if (notify)
            notify(line);
    } else {
        // No purchase without its row, synced to disk before the click.
        if (!record_purchase_step(PurchaseStep::confirm, currency, price_text, fields.spread, amount))
            return;
        click();
        if (notify)
            notify(pending ? QStringLiteral("Покупка: ") + what : QStringLiteral("Покупка подтверждена"));
    }
    purchases_.count_one();
    if (pending) {
        if (const std::optional<DecimalPrice> price = read_page_price(price_text))
            price_history_.add_purchase(currency, local_ms(), price->to_double(), dry);
    }

    PurchaseEvent confirmed;
    confirmed.currency = currency;
    confirmed.price = price_text;
    confirmed.amount = amount;
    confirmed.spread = fields.spread;
    confirmed.confirmed_at = local_clock_();
    confirmed.dry_run = dry;
    const PurchaseEvent announced = unpaid_.confirmed(confirmed);
    if (!dry) {
        // The purchase in the protocol, the journal and the export, with its pay-by time.
        ProtocolRecord bought = fields;
        bought.decision = kDecisionBought;
        writelog_with(bought_line(announced), bought);
    }
    emit events_.purchase_confirmed(announced);

    if (const std::optional<QString> reached = count_limit_reached(limits, purchases_)) {
        const QString line = QStringLiteral("Достигнут ") + *reached + QStringLiteral(", автопокупка выключена");
        writelog(line);
        stop_autobuy();
        if (notify)
            notify(line);
        emit events_.limit_reached(line);
    }
    if (on_purchase)
        on_purchase(dry);
    resume_cycle_after_purchase(dry);
}

void TradingAutomation::resume_cycle_after_purchase(bool dry_run)
{
    if (!ui_.chbx_auto->checked())
        return;
    if (!dry_run) {
        // Said, so that a purchase never leaves the robot silent with "автомат" ticked.
        QString line = QStringLiteral("Покупка сделана - цикл проверки цен продолжается");
        if (const std::optional<QString> held = unpaid_.hold_reason())
            line += QStringLiteral("; новые покупки отложены - ") + *held;
        else if (!ui_.chbx_autobuy->checked())
            line += QStringLiteral("; автопокупка выключена");
        writelog(line);
    }
    resume_cycle_after_cancel();
}

void TradingAutomation::stop_autobuy()
{
    ui_.chbx_autobuy->set_checked(false);
}

}  // namespace rx42
