#pragma once

#include "core/automation/price_check.h"
#include "core/automation/purchase_rules.h"
#include "core/trading_limits/purchase_limits.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rx42 {

// "What if": the buy-side checks of the trade journal decided again with other settings, by the
// code that decided them live (check_spread, in_fake_band, rule_on_purchase with the count limits
// on a PurchaseCounter driven by the recorded times).
//
// What a replay assumes where the journal cannot tell:
//  - the fake control of a check is the order count read before its buy-side price (buy_orders);
//    none read (NULL) makes the offer fake, as live; an empty text read is the count 0;
//  - a buy the live run also decided counts as a purchase only when the run confirmed it (a
//    "confirm" or "would_buy" step before its next check), at the time of that step; a buy the
//    live run did not decide counts as confirmed at the check's time;
//  - a count limit that refuses, or is reached by a purchase, ends the run's purchases (live, it
//    switches "автопокупка" off): later buys of that run are decided but bought nothing;
//  - the hourly limit counts the replay's own purchases of every run, as live it counts the
//    confirming clicks of the other runs in the journal.

// The texts of the checks read from the journal, each distinct text once (a currency, a
// threshold or a decision repeats on every row, prices come back often), with the check's
// reading of it made once: the rows hold only small ids into this table.
class RecordedTexts {
public:
    using Id = quint32;
    static constexpr Id kNull = 0;  // an SQL NULL: the null text, read as empty

    RecordedTexts();

    // The id of the UTF-8 text (nullptr: kNull), added when it is new. `likely` is tried first
    // (a column's text of the row before, as a column repeats itself often).
    Id intern(const char* utf8, std::size_t size, Id likely = kNull);
    // The ids here of the texts of `other` (by its ids), added with the readings `other` made
    // when they are new.
    std::vector<Id> take_in(const RecordedTexts& other);
    // The id of a text held (never kNull, the SQL NULL), nullopt when there is none.
    std::optional<Id> find(const QString& text) const;

    const QString& text(Id id) const { return entries_[id].text; }
    const QString& trimmed(Id id) const { return entries_[id].trimmed; }  // trim_blanks of the text
    // The text as the check reads a price or the threshold (read_checked_number).
    const CheckedNumber& number(Id id) const { return entries_[id].number; }
    // The text as an order count (order_count_of).
    int order_count(Id id) const { return entries_[id].count; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        QString text;
        QString trimmed;
        CheckedNumber number;
        int count = 0;
        std::size_t offset = 0;  // of its UTF-8 bytes in bytes_
        std::size_t length = 0;
    };
    // Declared inline so that intern, which asks them for about every column of every row read,
    // has them inlined: built position-independent, the library's other functions stay calls.
    // Whether the text `id` is these UTF-8 bytes.
    inline bool holds(Id id, const char* utf8, std::size_t size) const;
    // The slot of these bytes: the one holding their id, else the free one where it would go.
    inline std::size_t slot_of(const char* utf8, std::size_t size) const;
    // Adds the text of these bytes with its readings `entry` in the free slot `slot`.
    Id add(std::size_t slot, const char* utf8, std::size_t size, Entry entry);
    void grow();

    std::vector<Entry> entries_;
    std::string bytes_;           // every text's UTF-8 bytes, one after another
    std::vector<Id> slots_;       // open addressing by the hash of the bytes; kNull: free
};

// One buy-side check as the journal recorded it; its texts are ids into the RecordedTexts it
// was read with. Plain data without initializers: room for a million of them is taken at once
// and filled by several readers, each in its own part.
struct RecordedCheck {
    qint64 run;
    qint64 at_ms;
    qint64 confirmed_at_ms;  // a live buy's confirming step, -1 when none followed
    RecordedTexts::Id currency;
    RecordedTexts::Id sell_text;
    RecordedTexts::Id buy_text;
    RecordedTexts::Id buy_orders;  // kNull: no order count was read before the price
    RecordedTexts::Id threshold;
    RecordedTexts::Id decision;    // as decided live
    int fake_low;
    int fake_high;

    bool buy_orders_read() const { return buy_orders != RecordedTexts::kNull; }
};

// The checks read from the journal, oldest first, and their texts.
struct RecordedChecks {
    std::unique_ptr<RecordedCheck[]> rows;
    std::size_t count = 0;
    RecordedTexts texts;
    // The indices of the buys whose confirming step was a dry run's "would_buy", ascending (few:
    // kept beside the rows, not in each of them).
    std::vector<std::size_t> dry_confirmed;
    bool confirmed_dry(std::size_t i) const
    {
        return std::binary_search(dry_confirmed.begin(), dry_confirmed.end(), i);
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const RecordedCheck& operator[](std::size_t i) const { return rows[i]; }
    const RecordedCheck& front() const { return rows[0]; }
    const RecordedCheck* begin() const { return rows.get(); }
    const RecordedCheck* end() const { return rows.get() + count; }
    const QString& text(RecordedTexts::Id id) const { return texts.text(id); }
};

// For each text id of `texts`, whether the text is one of `currencies` (every one when it is
// empty): the filter of ReplaySettings::currencies by id.
std::vector<char> chosen_currencies(const RecordedTexts& texts, const QStringList& currencies);

// The checks with from_ms <= at_ms < to_ms, oldest first. The file is opened read-only and never
// written; nullopt with `error` set when it is missing or cannot be read as a journal.
// `cancel` turning true ends the reading with nullopt and no error; `progress` (when given) gets
// the share read in [0, 1] now and then. A long journal is read in parts of about
// `rows_per_reader` ids, one thread each (two to four, by the cores); their texts and rows are
// joined in order.
std::optional<RecordedChecks> read_recorded_checks(const QString& path, qint64 from_ms, qint64 to_ms, QString* error,
                                                   const std::atomic_bool* cancel = nullptr,
                                                   const std::function<void(double)>& progress = {},
                                                   std::size_t rows_per_reader = 200000);

struct ReplaySettings {
    std::optional<QString> threshold;  // nullopt: each check's own
    std::optional<int> fake_low;       // both set or both unset; unset: each check's own band
    std::optional<int> fake_high;
    PurchaseLimits limits;             // dry_run plays no part
    QStringList currencies;            // empty: every currency
};

// How one check was decided by the replay; small, as a replay may list hundreds of thousands
// of purchases.
struct ReplayedCheck {
    std::size_t index = 0;  // into the checks replayed
    PurchaseRuling::Outcome outcome = PurchaseRuling::Outcome::no_check;
    bool purchase = false;  // a buy that counted as a purchase
};

struct ReplayResult {
    int checks = 0;             // checks of the chosen currencies
    int bought = 0;             // purchases
    std::vector<ReplayedCheck> purchases;  // each of them; none listed by a sweep
    // Checks per decision text ("покупка", "спред мал", ...); buys include those not bought.
    std::vector<std::pair<QString, int>> by_decision;
    double spread_sum = 0;      // of the purchases, in price units
    bool cancelled = false;

    double mean_spread() const { return bought ? spread_sum / bought : 0; }
};

// The decision text the journal records for an outcome ("покупка", "спред мал", "фейк",
// "предел", "не число", "цена не выше нуля", "разная запись цен").
QString decision_text(PurchaseRuling::Outcome outcome);

// Decides every check; `each` (when given) receives every check's decision. `cancel` is read now
// and then; when it turns true the result so far is returned with `cancelled` set. `progress`
// (when given) receives the number of checks done now and then. `chosen` (when given) is
// chosen_currencies(checks.texts, settings.currencies), made by a caller that needs it too.
ReplayResult replay_checks(const RecordedChecks& checks, const ReplaySettings& settings,
                           std::vector<ReplayedCheck>* each = nullptr, const std::atomic_bool* cancel = nullptr,
                           const std::function<void(std::size_t)>& progress = {},
                           const std::vector<char>* chosen = nullptr);

// replay_checks once per threshold (each in place of `settings.threshold`), on the checks read
// once, the thresholds shared out among the machine's cores; results in the order of the
// thresholds, their purchases counted (`bought`), not listed. `progress` (when given) gets the share decided in [0, 1] now and then, on the
// calling thread. `chosen` as for replay_checks.
std::vector<ReplayResult> sweep_checks(const RecordedChecks& checks, const ReplaySettings& settings,
                                       const QStringList& thresholds, const std::atomic_bool* cancel = nullptr,
                                       const std::function<void(double)>& progress = {},
                                       const std::vector<char>* chosen = nullptr);

// The thresholds FROM, FROM+STEP, ... up to TO included, written with as many decimals as the
// most precise of the three ("0,10:1:0,1" -> "0.10" ... "1.00"); nullopt when a text is no
// decimal number, STEP is not above zero, TO lies below FROM, there would be more than 10000, or
// one of the three written with those decimals is beyond what the check reads as a threshold
// (its digits one signed 32-bit number: at most 21474836.47 with two decimals).
std::optional<QStringList> sweep_thresholds(const QString& from, const QString& to, const QString& step);

}  // namespace rx42
