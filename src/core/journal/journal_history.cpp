/*
 * Reads the trade journal's SQLite file for the history tab and writes the result as CSV. Every
 * read goes through with_journal, which opens a fresh read-only connection, hands it to a lambda
 * and removes it afterwards. The lambdas probe for tables and columns, so an older journal reads
 * with blanks instead of failing. purchases_before pages through the chain-ending steps, newest
 * first, by an (at_ms, id) cursor and attaches each live purchase's payment. days_until walks back
 * from the newest row one day at a time. Both set error_ on failure and clear it on success.
 */
#include "core/journal/journal_history.h"

#include "core/automation/session_record.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <limits>

namespace rx42 {

namespace {

// How far after its confirming step a payment's confirmation may lie and still be that purchase's:
// the step is written right before the click, the payment right after it.
constexpr qint64 kPaymentMatchMs = 5000;

// The steps that end a purchase chain, as an SQL list spliced into the queries; kind_of maps each
// one to a Kind.
const char* const kChainEnds = "('confirm', 'would_buy', 'cancel', 'would_cancel')";

// Prefers the driver's own text, then Qt's, so the message is never empty.
QString error_text(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Any step other than the three named here, 'confirm' included, counts as live.
HistoryPurchase::Kind kind_of(const QString& step)
{
    if (step == QLatin1String("would_buy"))
        return HistoryPurchase::Kind::dry;
    if (step == QLatin1String("cancel"))
        return HistoryPurchase::Kind::cancelled;
    if (step == QLatin1String("would_cancel"))
        return HistoryPurchase::Kind::dry_cancelled;
    return HistoryPurchase::Kind::live;
}

// One read-only look at the journal: `look` gets the open connection; the connection goes after.
bool with_journal(const QString& path, QString& error, const std::function<bool(QSqlDatabase&)>& look)
{
    // The existence check comes first, so a missing file gets its own message instead of the
    // driver's.
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("%1: нет такого файла").arg(path);
        return false;
    }
    // Qt keeps connections by name, so each call takes its own name from an atomic counter and
    // concurrent calls never share a connection.
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("rx42-journal-history-%1").arg(++count);
    bool ok = false;
    {
        // The inner scope destroys this QSqlDatabase handle before removeDatabase runs, as Qt
        // requires, so the connection is no longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The connection is read-only and waits up to 2000 ms for a writer's lock instead of
        // failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            error = path + QStringLiteral(": ") + error_text(db.lastError());
        } else {
            ok = look(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool has_table(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    // A bound parameter is matched against sqlite_master, so a missing table reads as false rather
    // than as an error.
    q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool has_column(QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    // table_info yields one row per column, with the column's name in field 1; a failed query
    // reads as no such column.
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return false;
    while (q.next()) {
        if (q.value(1).toString() == column)
            return true;
    }
    return false;
}

qint64 day_start_ms(const QDate& day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

QString csv_line(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields) {
        // Fields that csv_field leaves unquoted are wrapped in quotes here, so every field comes
        // out quoted, joined by ';' and ended by CR LF.
        QString field = csv_field(f);
        if (!field.startsWith(u'"'))
            field = u'"' + field + u'"';
        quoted << field;
    }
    return quoted.join(u';') + QStringLiteral("\r\n");
}

}  // namespace

std::optional<std::vector<HistoryPurchase>> JournalHistory::purchases_before(const std::optional<HistoryCursor>& before,
                                                                             int count) const
{
    std::vector<HistoryPurchase> out;
    const bool ok = with_journal(path_, error_, [&](QSqlDatabase& db) {
        // With no purchase_steps table the page is empty, and the read still succeeds.
        if (!has_table(db, QStringLiteral("purchase_steps")))
            return true;  // a journal without purchases yet
        // Columns and tables a journal of an older program lacks are read as empty.
        const QString amount = has_column(db, QStringLiteral("purchase_steps"), QStringLiteral("amount"))
                                   ? QStringLiteral("amount")
                                   : QStringLiteral("NULL");
        const QString note = has_column(db, QStringLiteral("purchase_steps"), QStringLiteral("note"))
                                 ? QStringLiteral("note")
                                 : QStringLiteral("NULL");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Keyset paging takes only rows strictly before the cursor in (at_ms, id) order. With a
        // cursor of at_ms 1000 and id 7, a row at 999 qualifies, but a row at 1000 only with an id
        // below 7. Steps sharing a timestamp are therefore neither lost nor repeated across pages.
        q.prepare(QStringLiteral("SELECT id, at_ms, run, step, currency, price, spread, %1, %2 FROM purchase_steps "
                                 "WHERE step IN %3 AND (at_ms < ? OR (at_ms = ? AND id < ?)) "
                                 "ORDER BY at_ms DESC, id DESC LIMIT ?")
                      .arg(amount, note, QLatin1String(kChainEnds)));
        // With no cursor, both bounds are the largest qint64, so every row lies before them.
        const qint64 at = before ? before->at_ms : std::numeric_limits<qint64>::max();
        const qint64 id = before ? before->id : std::numeric_limits<qint64>::max();
        q.addBindValue(at);
        q.addBindValue(at);
        q.addBindValue(id);
        q.addBindValue(count);
        if (!q.exec()) {
            error_ = path_ + QStringLiteral(": ") + error_text(q.lastError());
            return false;
        }
        while (q.next()) {
            HistoryPurchase p;
            p.id = q.value(0).toLongLong();
            p.at_ms = q.value(1).toLongLong();
            p.run = q.value(2).toLongLong();
            p.kind = kind_of(q.value(3).toString());
            p.currency = q.value(4).toString();
            p.price = q.value(5).toString();
            p.spread = q.value(6).toString();
            p.amount = q.value(7).toString();
            p.note = q.value(8).toString();
            out.push_back(std::move(p));
        }
        // Ends this query's reading before the payment queries run on the same connection.
        q.finish();
        if (!has_table(db, QStringLiteral("payments")))
            return true;
        QSqlQuery pay(db);
        pay.setForwardOnly(true);
        // Takes the earliest payment of the same run confirmed within kPaymentMatchMs after the
        // step. A step at 10:00:00.000 matches a payment confirmed at 10:00:03 but not one at
        // 10:00:06.
        pay.prepare(QStringLiteral("SELECT pay_by_ms, paid_ms, paid_how FROM payments WHERE run = ? AND confirmed_ms >= ? "
                                   "AND confirmed_ms <= ? ORDER BY confirmed_ms, id LIMIT 1"));
        for (HistoryPurchase& p : out) {
            // Dry and cancelled chains have no payment, so their payment fields keep their
            // defaults.
            if (p.kind != HistoryPurchase::Kind::live)
                continue;
            pay.addBindValue(p.run);
            pay.addBindValue(p.at_ms);
            pay.addBindValue(p.at_ms + kPaymentMatchMs);
            if (pay.exec() && pay.next()) {
                p.payment_known = true;
                p.pay_by_ms = pay.value(0).toLongLong();
                // A null paid_ms means not yet paid, so paid_ms stays empty.
                if (!pay.value(1).isNull())
                    p.paid_ms = pay.value(1).toLongLong();
                p.paid_how = pay.value(2).toString();
            }
            pay.finish();
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    // error_ is cleared only after a read that succeeded, so error() describes the last call.
    error_.clear();
    return out;
}

std::optional<std::vector<HistoryDay>> JournalHistory::days_until(const QDate& last_day, int count) const
{
    std::vector<HistoryDay> out;
    const bool ok = with_journal(path_, error_, [&](QSqlDatabase& db) {
        // Each missing table or column just drops its part: no checks, no steps, or amounts
        // counted as zero.
        const bool checks_there = has_table(db, QStringLiteral("price_checks"));
        const bool steps_there = has_table(db, QStringLiteral("purchase_steps"));
        const bool amounts_there =
            steps_there && has_column(db, QStringLiteral("purchase_steps"), QStringLiteral("amount"));
        const auto fail = [&](const QSqlQuery& q) {
            error_ = path_ + QStringLiteral(": ") + error_text(q.lastError());
            return false;
        };
        QSqlQuery latest_check(db), latest_step(db), checks(db), steps(db);
        for (QSqlQuery* q : {&latest_check, &latest_step, &checks, &steps})
            q->setForwardOnly(true);
        if (checks_there) {
            latest_check.prepare(QStringLiteral("SELECT max(at_ms) FROM price_checks WHERE at_ms < ?"));
            // Counts the day's checks and takes the widest spread among the non-empty ones,
            // compared as numbers; max stays NULL when no check has a spread.
            checks.prepare(QStringLiteral("SELECT count(*), max(CASE WHEN spread <> '' THEN CAST(spread AS REAL) END) "
                                          "FROM price_checks WHERE at_ms >= ? AND at_ms < ?"));
        }
        if (steps_there) {
            latest_step.prepare(QStringLiteral("SELECT max(at_ms) FROM purchase_steps WHERE step IN %1 AND at_ms < ?")
                                    .arg(QLatin1String(kChainEnds)));
            // Gives one row per chain-ending step: how many there were, how many had an amount,
            // and the sum of those amounts (total gives 0.0 when none had one).
            steps.prepare(QStringLiteral("SELECT step, count(*), %1, %2 FROM purchase_steps WHERE step IN %3 "
                                         "AND at_ms >= ? AND at_ms < ? GROUP BY step")
                              .arg(amounts_there ? QStringLiteral("count(CASE WHEN amount <> '' THEN 1 END)")
                                                 : QStringLiteral("0"),
                                   amounts_there
                                       ? QStringLiteral("total(CASE WHEN amount <> '' THEN CAST(amount AS REAL) END)")
                                       : QStringLiteral("0"),
                                   QLatin1String(kChainEnds)));
        }
        // An exclusive bound: the walk starts with everything before the day after last_day.
        qint64 until_ms = day_start_ms(last_day.addDays(1));
        while (int(out.size()) < count) {
            // The newest day before `until_ms` with a check or a chain's end.
            std::optional<qint64> latest;
            // The newest row of either table before until_ms decides the next day, so days without
            // rows are skipped without being visited.
            for (auto [there, q] : {std::pair{checks_there, &latest_check}, std::pair{steps_there, &latest_step}}) {
                if (!there)
                    continue;
                q->addBindValue(until_ms);
                // A max over no rows still returns one NULL row, so a missing row means the query
                // failed.
                if (!q->exec() || !q->next())
                    return fail(*q);
                if (!q->value(0).isNull())
                    latest = qMax(latest.value_or(q->value(0).toLongLong()), q->value(0).toLongLong());
                q->finish();
            }
            // When neither table has an older row, the walk ends with fewer than count days.
            if (!latest)
                break;
            HistoryDay day;
            day.day = QDateTime::fromMSecsSinceEpoch(*latest).date();
            const qint64 from_ms = day_start_ms(day.day);
            const qint64 to_ms = day_start_ms(day.day.addDays(1));
            if (checks_there) {
                checks.addBindValue(from_ms);
                checks.addBindValue(to_ms);
                if (!checks.exec() || !checks.next())
                    return fail(checks);
                day.checks = checks.value(0).toInt();
                // Formatted to two decimals, so a best spread of 1.5 shows as 1.50.
                if (!checks.value(1).isNull())
                    day.best_spread = QString::number(checks.value(1).toDouble(), 'f', 2);
                checks.finish();
            }
            if (steps_there) {
                steps.addBindValue(from_ms);
                steps.addBindValue(to_ms);
                if (!steps.exec())
                    return fail(steps);
                while (steps.next()) {
                    const int n = steps.value(1).toInt();
                    // 'cancel' and 'would_cancel' both fall to the default branch and count as
                    // cancelled.
                    switch (kind_of(steps.value(0).toString())) {
                    case HistoryPurchase::Kind::live:
                        day.purchases += n;
                        day.amounts_known += steps.value(2).toInt();
                        day.spent += steps.value(3).toDouble();
                        break;
                    case HistoryPurchase::Kind::dry:
                        day.dry_purchases += n;
                        break;
                    default:
                        day.cancelled += n;
                        break;
                    }
                }
                steps.finish();
            }
            out.push_back(day);
            // A day whose local start is not before its latest row (a clock moved back) ends the
            // walk rather than looping.
            if (from_ms >= until_ms)
                break;
            // Example: with last_day 13 December and rows only on the 10th and the 5th, the walk
            // yields the 10th. The bound then moves to the start of the 10th, and the next pass
            // finds the 5th.
            until_ms = from_ms;
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    error_.clear();
    return out;
}

QString history_kind_text(HistoryPurchase::Kind kind)
{
    switch (kind) {
    case HistoryPurchase::Kind::live:
        return QStringLiteral("куплено");
    case HistoryPurchase::Kind::dry:
        return QStringLiteral("пробный прогон");
    case HistoryPurchase::Kind::cancelled:
        return QStringLiteral("отменено");
    case HistoryPurchase::Kind::dry_cancelled:
        return QStringLiteral("пробный прогон, отменено");
    }
    return {};
}

QString history_payment_text(const HistoryPurchase& purchase, qint64 now_ms)
{
    // Only a live purchase with a matched payment has anything to show.
    if (purchase.kind != HistoryPurchase::Kind::live || !purchase.payment_known)
        return QStringLiteral("—");
    // A paid time wins over the due date, and the way it was paid follows in parentheses when it
    // is known.
    if (purchase.paid_ms) {
        QString text = QStringLiteral("оплачено ")
                       + QDateTime::fromMSecsSinceEpoch(*purchase.paid_ms).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        if (!purchase.paid_how.isEmpty())
            text += QStringLiteral(" (") + purchase.paid_how + u')';
        return text;
    }
    QString text = QStringLiteral("не оплачено, срок ")
                   + QDateTime::fromMSecsSinceEpoch(purchase.pay_by_ms).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // A purchase is past due only when pay_by is strictly before now.
    if (purchase.pay_by_ms < now_ms)
        text += QStringLiteral(" (прошёл)");
    return text;
}

QString history_spent_text(const HistoryDay& day)
{
    if (day.amounts_known == 0)
        return QStringLiteral("—");
    const QString sum = QString::number(day.spent, 'f', 2);
    // When every live purchase's amount is known, the bare sum is shown. With 2 purchases, 1 known
    // amount and 5000 spent, the text is 5000.00 followed by the note about 1 of 2.
    if (day.amounts_known == day.purchases)
        return sum;
    return sum + QStringLiteral(" (сумма известна у %1 из %2 покупок)").arg(day.amounts_known).arg(day.purchases);
}

QByteArray history_csv(const std::vector<HistoryPurchase>& purchases, const std::vector<HistoryDay>& days)
{
    QString out = csv_line({QStringLiteral("время"), QStringLiteral("запуск"), QStringLiteral("вид"),
                            QStringLiteral("валюта"), QStringLiteral("цена"), QStringLiteral("сумма, RUB"),
                            QStringLiteral("спред"), QStringLiteral("оплата"), QStringLiteral("примечание")});
    // One clock reading serves the whole file, so every overdue mark is judged at the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const HistoryPurchase& p : purchases) {
        out += csv_line({QDateTime::fromMSecsSinceEpoch(p.at_ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         QString::number(p.run), history_kind_text(p.kind), p.currency, p.price, p.amount, p.spread,
                         history_payment_text(p, now), p.note});
    }
    // A bare CR LF makes the empty row that separates the purchases from the days.
    out += QStringLiteral("\r\n");
    out += csv_line({QStringLiteral("день"), QStringLiteral("проверок"), QStringLiteral("покупок"),
                     QStringLiteral("пробных"), QStringLiteral("отменено"), QStringLiteral("потрачено, RUB"),
                     QStringLiteral("покупок с суммой"), QStringLiteral("лучший спред")});
    for (const HistoryDay& d : days) {
        out += csv_line({d.day.toString(QStringLiteral("yyyy-MM-dd")), QString::number(d.checks),
                         QString::number(d.purchases), QString::number(d.dry_purchases), QString::number(d.cancelled),
                         d.amounts_known ? QString::number(d.spent, 'f', 2) : QString(),
                         QString::number(d.amounts_known), d.best_spread});
    }
    // The byte order mark goes first, then the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace rx42
