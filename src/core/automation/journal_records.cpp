// The trade journal's rows: each protocol line before it is shown, each buy-side check with what
// it was decided on, each purchase step before its click is sent.

#include "core/automation/trading_automation.h"

#include "core/automation/price_check.h"
#include "core/trading_limits/decimal_price.h"

#include <limits>

namespace rx42 {

namespace {

constexpr qint64 kHourMs = 60 * 60 * 1000;

}  // namespace

void TradingAutomation::attach_journal(std::unique_ptr<JournalStore> journal, const QString& set_aside_notice)
{
    journal_store_ = std::move(journal);
    protocol_.set_record_writer([this](const QString& text, const QString& line, const QDateTime& when) {
        if (journal_store_->add_line(when.toMSecsSinceEpoch(), text, line)) {
            if (journal_failure_reported_)
                emit events_.journal_writable_again();
            journal_failure_reported_ = false;
        } else
            journal_failed();
    });
    purchases_.set_elsewhere_in_last_hour([this]() {
        const std::optional<int> count = journal_store_->confirmations_since(local_ms() - kHourMs, true);
        if (count)
            return *count;
        // Unknown counts as reached: no purchase on a limit that cannot be checked.
        journal_failed();
        return std::numeric_limits<int>::max() / 2;
    });
    if (!set_aside_notice.isEmpty()) {
        const QString text = QStringLiteral("Журнал сделок был повреждён и отложен как %1; начат новый журнал %2.")
                                 .arg(set_aside_notice, journal_store_->path());
        scheduler_.call_after(0, [this, text]() { dialogs_.message_box(text); });
    }
    if (!journal_store_->is_open())
        journal_failed();
}

void TradingAutomation::journal_failed()
{
    stop_autobuy();
    if (journal_failure_reported_)
        return;
    journal_failure_reported_ = true;
    const QString text = QStringLiteral("Журнал сделок не записывается (%1). Автопокупка выключена: без записи в "
                                        "журнале покупок не будет.")
                             .arg(journal_store_->error());
    // Once, and after the handler in hand: a message box must not stop the step half-way.
    scheduler_.call_after(0, [this, text]() { dialogs_.message_box(text); });
    writelog(QStringLiteral("Журнал сделок не записывается"));
    emit events_.journal_not_writable(journal_store_->error());
}

TradingAutomation::JournalBatch::JournalBatch(TradingAutomation& robot)
    : robot_(robot)
{
    if (robot_.journal_store_)
        robot_.journal_store_->begin_batch();
    robot_.protocol_.hold_display();
}

TradingAutomation::JournalBatch::~JournalBatch()
{
    if (robot_.journal_store_ && !robot_.journal_store_->end_batch())
        robot_.journal_failed();
    robot_.protocol_.release_display();
}

bool TradingAutomation::record_price_check(const QString& decision, const QString& reason)
{
    if (!journal_store_)
        return true;
    PriceCheckRow row;
    row.currency = current_currency();
    row.sell_text = trim_blanks(ui_.e_cell_price->text());
    row.buy_text = trim_blanks(ui_.e_buy_price->text());
    row.sell_orders = sell_orders_;
    row.buy_orders = orders_read_;
    row.threshold = trim_blanks(ui_.e_porog->text());
    row.fake_low = ui_.se_fake1->value();
    row.fake_high = ui_.se_fake2->value();
    const std::optional<DecimalPrice> sell = read_page_price(row.sell_text);
    const std::optional<DecimalPrice> buy = read_page_price(row.buy_text);
    if (sell && buy)
        row.spread = sell->minus(*buy).text();
    row.decision = decision;
    row.reason = reason;
    if (journal_store_->add_price_check(local_ms(), row))
        return true;
    journal_failed();
    return false;
}

bool TradingAutomation::record_purchase_step(PurchaseStep step, const QString& currency, const QString& price,
                                             const QString& spread)
{
    if (!journal_store_)
        return true;
    if (journal_store_->add_purchase_step(local_ms(), step, currency, price, spread))
        return true;
    journal_failed();
    return false;
}

bool TradingAutomation::record_purchase_step(PurchaseStep step)
{
    if (pending_purchase_)
        return record_purchase_step(step, pending_purchase_->currency, pending_purchase_->fields.buy,
                                    pending_purchase_->fields.spread);
    return record_purchase_step(step, current_currency(), {}, {});
}

}  // namespace rx42
