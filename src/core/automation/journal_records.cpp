// The trade journal's rows: each protocol line before it is shown, each buy-side check with what
// it was decided on, each purchase step before its click is sent (and none sent without it, nor
// on a journal file that was deleted or replaced meanwhile); a failure of the journal reported
// once, and once more when it is over.

#include "core/automation/trading_automation.h"

#include "core/automation/price_check.h"
#include "core/trading_limits/decimal_price.h"

#include <limits>

namespace rx42 {

namespace {

// The window of the hourly purchase limit, also used to say until when a journal gap leaves that
// hour unknown.
constexpr qint64 kHourMs = 60 * 60 * 1000;
// A journal failure is over once rows have gone in for this long without one failing: a disk
// that is all but full takes some rows and refuses others, and that is one failure, not many.
constexpr qint64 kJournalRecoveredAfterMs = 60 * 1000;

// Epoch milliseconds shown in local time, time before date.
QString local_stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("hh:mm:ss yyyy.MM.dd"));
}

}  // namespace

// Takes ownership of the store and installs three callbacks that all use journal_store_, so it
// must not be null after this call. Each protocol line written feeds journal_written or
// journal_failed.
void TradingAutomation::attach_journal(std::unique_ptr<JournalStore> journal, const QString& set_aside_notice)
{
    journal_store_ = std::move(journal);
    protocol_.set_record_writer([this](const QString& text, const QString& line, const QDateTime& when) {
        if (journal_store_->add_line(when.toMSecsSinceEpoch(), text, line))
            journal_written();
        else
            journal_failed();
    });
    purchases_.set_elsewhere_in_last_hour([this]() {
        const std::optional<int> count = journal_store_->confirmations_since(local_ms() - kHourMs, true);
        if (count)
            return *count;
        // Unknown counts as reached: no purchase on a limit that cannot be checked.
        journal_failed();
        // When the count cannot be read, a huge count stands in, so any hourly limit compares as
        // reached.
        return std::numeric_limits<int>::max() / 2;
    });
    purchases_.set_hour_unknown([this]() { return hour_unknown(); });
    // Both reports from the event loop: the window, or a practice run's printing, is up by then.
    if (!set_aside_notice.isEmpty()) {
        QString text = QStringLiteral("Журнал сделок был повреждён и отложен как %1; начат новый журнал %2.")
                           .arg(set_aside_notice, journal_store_->path());
        // Deferred with call_after(0) so the log line and box come from the event loop; the text
        // is captured by value.
        scheduler_.call_after(0, [this, text]() {
            writelog(QStringLiteral("Журнал сделок повреждён и отложен - начат новый"));
            QString box = text;
            if (const std::optional<QString> unknown = hour_unknown())
                box += QStringLiteral(" Предел покупок за час, если он задан, считается достигнутым: ") + *unknown + u'.';
            dialogs_.message_box(box);
        });
    }
    // A store that failed to open marks the failure directly instead of through journal_failed, so
    // the report runs once, deferred to the event loop.
    if (!journal_store_->is_open()) {
        stop_autobuy();
        journal_failing_ = true;
        scheduler_.call_after(0, [this]() { report_journal_failure(); });
    }
}

// Echoes the last count lines of the previous run into the log. No journal, a count of zero or
// less, or nothing readable shows nothing.
void TradingAutomation::show_previous_run_lines(int count)
{
    if (!journal_store_ || count <= 0)
        return;
    const std::optional<JournalStore::EarlierLines> earlier = journal_store_->previous_run_lines(count);
    if (!earlier || earlier->lines.empty())
        return;
    // A start time of zero or less is shown as a dash.
    const QString started = earlier->started_ms > 0
                                ? QDateTime::fromMSecsSinceEpoch(earlier->started_ms).toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                : QStringLiteral("—");
    ui_.mmo_log->append_line(QStringLiteral("----- Предыдущий запуск (начат %1), последние строки: -----").arg(started));
    for (const JournalLine& line : earlier->lines)
        ui_.mmo_log->append_line(QStringLiteral("[пред.] ") + line.line);
    ui_.mmo_log->append_line(QStringLiteral("----- Конец строк предыдущего запуска -----"));
}

// nullopt means the last hour's purchases are fully known. An unreadable gap list also counts as a
// journal failure. Only the first gap is described: a gap until 10:15:00 leaves the hour unknown
// until 11:15:00.
std::optional<QString> TradingAutomation::hour_unknown()
{
    const std::optional<std::vector<JournalGap>> gaps = journal_store_->gaps_since(local_ms() - kHourMs);
    if (!gaps) {
        journal_failed();
        return QStringLiteral("журнал сделок не читается");
    }
    if (gaps->empty())
        return std::nullopt;
    const JournalGap& gap = gaps->front();
    const QString cause = gap.cause == GapCause::set_aside
                              ? QStringLiteral("журнал сделок был повреждён и отложен, его последняя запись в %1")
                              : QStringLiteral("журнал сделок был удалён или заменён в %1");
    return QStringLiteral("покупки часа неизвестны до %1: ").arg(local_stamp(gap.until_ms + kHourMs))
           + cause.arg(local_stamp(gap.until_ms));
}

// Every failure stops autobuy and restarts the recovery clock, but only the first of a run of
// failures is reported.
void TradingAutomation::journal_failed()
{
    stop_autobuy();
    journal_writes_since_ms_.reset();
    if (journal_failing_)
        return;
    journal_failing_ = true;
    report_journal_failure();
}

void TradingAutomation::report_journal_failure()
{
    // The box is deferred; the log line and the journal_not_writable signal go out at once.
    const QString text = QStringLiteral("Журнал сделок не записывается (%1). Автопокупка выключена: без записи в "
                                        "журнале покупок не будет.")
                             .arg(journal_store_->error());
    // After the handler in hand: a message box must not stop the step half-way.
    scheduler_.call_after(0, [this, text]() { dialogs_.message_box(text); });
    writelog(QStringLiteral("Журнал сделок не записывается"));
    emit events_.journal_not_writable(journal_store_->error());
}

void TradingAutomation::journal_written()
{
    // Rows of a batch count once it is committed.
    if (!journal_failing_ || journal_store_->in_batch())
        return;
    // While failing, the first successful write starts the clock. The failure counts as over once
    // writes keep succeeding for a full minute with no failure in between, since journal_failed
    // resets the clock. For example, writes at 0 s and 30 s do nothing, and one at 61 s ends it.
    // Autobuy is not turned back on.
    const qint64 now = scheduler_.now_ms();
    if (!journal_writes_since_ms_) {
        journal_writes_since_ms_ = now;
        return;
    }
    if (now - *journal_writes_since_ms_ < kJournalRecoveredAfterMs)
        return;
    journal_failing_ = false;
    journal_writes_since_ms_.reset();
    writelog(QStringLiteral("Журнал сделок снова записывается"));
    emit events_.journal_writable_again();
    scheduler_.call_after(0, [this]() {
        dialogs_.message_box(QStringLiteral("Журнал сделок снова записывается. Автопокупка осталась выключенной: "
                                            "включите её, когда будете готовы."));
    });
}

// Ends a purchase in progress: its three timers stop, the pending purchase and recheck script are
// forgotten, the pay amount is dropped and autobuy is switched off.
void TradingAutomation::stop_purchase_chain()
{
    timers.Timer_buy.disable();
    timers.Timer_click_all.disable();
    timers.Timer_buy_eth.disable();
    pending_purchase_.reset();
    recheck_script_ = 0;
    drop_pay_amount();
    stop_autobuy();
}

void TradingAutomation::reopen_lost_journal()
{
    // Path and error are taken before reopen_lost consumes the old store.
    const QString path = journal_store_->path();
    const QString why = journal_store_->error();
    QString set_aside;
    // reopen_lost takes the old store and returns its replacement, filling set_aside when the file
    // found in its place was set aside.
    journal_store_ = JournalStore::reopen_lost(std::move(journal_store_), local_ms(), &set_aside);
    writelog(QStringLiteral("Журнал сделок удалён или заменён - покупка остановлена, журнал открыт заново"));
    QString text = QStringLiteral("Файл журнала сделок %1 удалён или заменён, пока программа его писала (%2). Покупка "
                                  "остановлена, автопокупка выключена. Журнал открыт заново.")
                       .arg(path, why);
    if (!set_aside.isEmpty())
        text += QStringLiteral(" Файл, оказавшийся на его месте, повреждён и отложен как %1.").arg(set_aside);
    // hour_unknown reads the store, so it is consulted only when the reopened journal is open.
    if (journal_store_->is_open()) {
        if (const std::optional<QString> unknown = hour_unknown())
            text += QStringLiteral(" Предел покупок за час, если он задан, считается достигнутым: ") + *unknown + u'.';
    }
    scheduler_.call_after(0, [this, text]() { dialogs_.message_box(text); });
    // A reopen that left the journal closed becomes an ordinary journal failure.
    if (!journal_store_->is_open())
        journal_failed();
}

// Scoped batch: while it lives, journal rows are grouped and the protocol display is held. The
// display is held and released even without a journal.
TradingAutomation::JournalBatch::JournalBatch(TradingAutomation& robot)
    : robot_(robot)
{
    if (robot_.journal_store_)
        robot_.journal_store_->begin_batch();
    robot_.protocol_.hold_display();
}

TradingAutomation::JournalBatch::~JournalBatch()
{
    if (robot_.journal_store_) {
        // The batch's commit result reports its rows once, as one write or one failure.
        if (robot_.journal_store_->end_batch())
            robot_.journal_written();
        else
            robot_.journal_failed();
    }
    robot_.protocol_.release_display();
}

// Returns true when there is no journal. The row takes the currency, both price texts, the order
// counts, the threshold and the fake bounds shown now. The spread is filled only when both prices
// read.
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
    row.threshold = trim_blanks(ui_.e_threshold->text());
    row.fake_low = ui_.se_fake_low->value();
    row.fake_high = ui_.se_fake_high->value();
    const std::optional<DecimalPrice> sell = read_page_price(row.sell_text);
    const std::optional<DecimalPrice> buy = read_page_price(row.buy_text);
    if (sell && buy)
        row.spread = sell->minus(*buy).text();
    row.decision = decision;
    row.reason = reason;
    if (journal_store_->add_price_check(local_ms(), row)) {
        journal_written();
        return true;
    }
    journal_failed();
    return false;
}

// Returns false whenever the step must not go on. A journal file no longer in place stops the
// chain and is reopened before any write.
bool TradingAutomation::record_purchase_step(PurchaseStep step, const QString& currency, const QString& price,
                                             const QString& spread, const QString& amount)
{
    if (!journal_store_)
        return true;
    // No step of the chain, and no click, on a journal that is no longer the file on disk.
    if (!journal_store_->is_file_in_place()) {
        stop_purchase_chain();
        reopen_lost_journal();
        return false;
    }
    if (journal_store_->add_purchase_step(local_ms(), step, currency, price, spread, amount)) {
        journal_written();
        return true;
    }
    journal_failed();
    // A failed would_buy row stops no chain; journal_failed has already switched autobuy off. Any
    // other failed step stops the whole chain.
    if (step == PurchaseStep::would_buy)
        return false;
    stop_purchase_chain();
    writelog(step == PurchaseStep::confirm
                 ? QStringLiteral("Подтверждение покупки не отправлено - журнал сделок не записывается")
                 : QStringLiteral("Покупка остановлена - журнал сделок не записывается"));
    return false;
}

// With a purchase pending, its currency, buy price and spread are recorded, without an amount.
// Otherwise the current currency is used, with an empty price and spread.
bool TradingAutomation::record_purchase_step(PurchaseStep step)
{
    if (pending_purchase_)
        return record_purchase_step(step, pending_purchase_->currency, pending_purchase_->fields.buy,
                                    pending_purchase_->fields.spread);
    return record_purchase_step(step, current_currency(), {}, {});
}

}  // namespace rx42
