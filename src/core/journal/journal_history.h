#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace rx42 {

// The trade journal read back for the history tab: the purchase chains of every run (live, dry,
// cancelled; a live purchase paid or not where the journal says) and, per day, the checks, the
// purchases, the money spent where the amount is known and the best spread.
//
// Read a page at a time, so that memory stays flat however long the journal: each call opens the
// file read-only (it is never written, never created), reads at most the rows asked for and
// closes it. Days are found from the newest back by the time indexes of the checks and the steps,
// never by reading every row.

struct HistoryPurchase {
    enum class Kind { live, dry, cancelled, dry_cancelled };
    qint64 id = 0;  // the step's row
    qint64 at_ms = 0;
    qint64 run = 0;
    Kind kind = Kind::live;
    QString currency;
    QString price;
    QString spread;
    QString amount;  // RUB as a plain decimal; empty when not known
    QString note;    // why a chain was cancelled
    // A live purchase's payment, when the journal holds one for it (the notifications' payments):
    bool payment_known = false;
    qint64 pay_by_ms = 0;
    std::optional<qint64> paid_ms;
    QString paid_how;
};

struct HistoryDay {
    QDate day;
    int checks = 0;
    int purchases = 0;      // live confirming clicks
    int dry_purchases = 0;  // a dry run's would-buys
    int cancelled = 0;      // chains cancelled, live or dry
    int amounts_known = 0;  // live purchases whose amount the journal holds
    double spent = 0;       // the sum of those amounts, RUB
    QString best_spread;    // the widest spread of a check that had one; empty when none did
};

// Where a page of purchases ends: the next page holds the purchases before it.
struct HistoryCursor {
    qint64 at_ms = 0;
    qint64 id = 0;
};

class JournalHistory {
public:
    static constexpr int kPurchasesPerPage = 100;
    static constexpr int kDaysPerPage = 31;

    explicit JournalHistory(QString path) : path_(std::move(path)) {}

    // Up to `count` purchase chains before `before` (none: from the newest), the newest first.
    // nullopt with error() set when the journal cannot be read.
    std::optional<std::vector<HistoryPurchase>> purchases_before(const std::optional<HistoryCursor>& before,
                                                                 int count = kPurchasesPerPage) const;
    // Up to `count` days that have checks or purchase chains, from `last_day` back, the newest
    // first (local days).
    std::optional<std::vector<HistoryDay>> days_until(const QDate& last_day, int count = kDaysPerPage) const;

    const QString& error() const { return error_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    mutable QString error_;
};

// "куплено", "пробный прогон", "отменено", "пробный прогон, отменено".
QString history_kind_text(HistoryPurchase::Kind kind);
// "оплачено 13.12.2026 09:12 (окно)", "не оплачено, срок 09:20" (with " (прошло)" past it), or
// "—" for what has no payment (a dry run, a cancel, a purchase the journal has no payment of).
QString history_payment_text(const HistoryPurchase& purchase, qint64 now_ms);
// The money spent on a day as shown: "5000.00", "5000.00 (из 2 покупок с суммой 1)", "—".
QString history_spent_text(const HistoryDay& day);

// The history as CSV in the program's format (";", every field quoted, UTF-8 with a byte order
// mark, CR LF, dates in ISO): the purchases, an empty row, the days.
QByteArray history_csv(const std::vector<HistoryPurchase>& purchases, const std::vector<HistoryDay>& days);

}  // namespace rx42
