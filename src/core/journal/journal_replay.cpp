#include "core/journal/journal_replay.h"

#include "core/automation/price_check.h"
#include "core/automation/session_record.h"
#include "core/common/scheduler.h"
#include "core/trading_limits/decimal_price.h"

#include <QFileInfo>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>

namespace rx42 {

namespace {

constexpr qint64 kHourMs = 60 * 60 * 1000;

// The recorded times as the purchase counter's clock: it only tells the time.
class ReplayClock final : public Scheduler {
public:
    qint64 now_ms() const override { return now_; }
    TaskId call_after(qint64, std::function<void()>) override { return 0; }
    void cancel(TaskId) override {}
    void set(qint64 ms) { now_ = ms; }

private:
    qint64 now_ = 0;
};

bool by_time(const RecordedCheck& a, const RecordedCheck& b)
{
    return a.at_ms < b.at_ms;
}

// One statement on the read-only connection; finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// FNV-1a: the texts are a few bytes long, and a table of them is made for every reading.
std::size_t hash_of(const char* bytes, std::size_t size)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ std::uint8_t(bytes[i])) * 1099511628211ull;
    return std::size_t(h ^ (h >> 29));
}

QString error_of(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// One connection, read-only; closed when it goes.
class Connection {
public:
    explicit Connection(const QByteArray& file)
    {
        ok_ = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
        if (ok_) {
            // The journal is read once from start to end: its pages mapped rather than copied
            // into the connection's cache. Neither changes anything in the file.
            sqlite3_exec(db_, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const { return ok_; }
    sqlite3* get() const { return db_; }
    QString error() const { return db_ ? error_of(db_) : QStringLiteral("out of memory"); }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// The checks of the ids first_id <= id < end_id, written from `out` on, with texts of their own.
struct Part {
    qint64 first_id = 0;
    qint64 end_id = 0;
    RecordedCheck* out = nullptr;
    std::size_t room = 0;  // rows `out` has room for
    std::size_t count = 0;
    RecordedTexts texts;
    QString error;
};

bool read_part(sqlite3* db, qint64 from_ms, qint64 to_ms, Part& part, const std::atomic_bool* cancel,
               const std::function<void(double)>& progress)
{
    // Rows are written in time order: read by id (the database has no index on the time and
    // would sort a copy of every row), sorted afterwards only when a clock set back between runs
    // put them out of order.
    Statement q(db, "SELECT run, at_ms, currency, sell_text, buy_text, buy_orders, threshold, fake_low, "
                    "fake_high, decision FROM price_checks WHERE at_ms >= ?1 AND at_ms < ?2 AND id >= ?3 "
                    "AND id < ?4 ORDER BY id");
    if (!q.ok()) {
        part.error = error_of(db);
        return false;
    }
    sqlite3_stmt* st = q.get();
    sqlite3_bind_int64(st, 1, from_ms);
    sqlite3_bind_int64(st, 2, to_ms);
    sqlite3_bind_int64(st, 3, part.first_id);
    sqlite3_bind_int64(st, 4, part.end_id);
    RecordedTexts& texts = part.texts;
    std::array<RecordedTexts::Id, 10> last{};  // each column's text of the row before
    const auto text = [&texts, &last](sqlite3_stmt* st, int column) {
        const char* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return last[std::size_t(column)] =
                   texts.intern(utf8, std::size_t(sqlite3_column_bytes(st, column)), last[std::size_t(column)]);
    };
    const double expected = double(qMax<std::size_t>(1, part.room));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if ((part.count & 0x3FFF) == 0x3FFF) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            if (progress)
                progress(qMin(1.0, double(part.count) / expected));
        }
        if (part.count == part.room) {  // one row per id: never
            part.error = QStringLiteral("more checks than ids");
            return false;
        }
        RecordedCheck& c = part.out[part.count++];
        c.run = sqlite3_column_int64(st, 0);
        c.at_ms = sqlite3_column_int64(st, 1);
        c.confirmed_at_ms = -1;
        c.currency = text(st, 2);
        c.sell_text = text(st, 3);
        c.buy_text = text(st, 4);
        c.buy_orders = text(st, 5);
        c.threshold = text(st, 6);
        c.fake_low = sqlite3_column_int(st, 7);
        c.fake_high = sqlite3_column_int(st, 8);
        c.decision = text(st, 9);
    }
    if (rc != SQLITE_DONE) {
        part.error = error_of(db);
        return false;
    }
    return true;
}

// A part read on a thread of its own, with a connection of its own.
bool read_part_alone(const QByteArray& file, qint64 from_ms, qint64 to_ms, Part& part, const std::atomic_bool* cancel)
{
    const Connection db(file);
    if (!db.ok()) {
        part.error = db.error();
        return false;
    }
    return read_part(db.get(), from_ms, to_ms, part, cancel, {});
}

// Reads the checks in parts of the ids, one per core for a long journal, into one block; the
// parts' texts taken into the first's. The first part is read on `db`, the others each on a
// thread and a connection of its own.
bool read_checks(sqlite3* db, const QByteArray& file, qint64 from_ms, qint64 to_ms, RecordedChecks& checks,
                 QString* error, const std::atomic_bool* cancel, const std::function<void(double)>& progress,
                 std::size_t rows_per_reader)
{
    // The ids the rows have now; rows written while the journal is read are left to the next
    // replay.
    Statement span(db, "SELECT min(id), max(id) FROM price_checks");
    if (!span.ok() || sqlite3_step(span.get()) != SQLITE_ROW) {
        *error = error_of(db);
        return false;
    }
    if (sqlite3_column_type(span.get(), 0) == SQLITE_NULL)
        return true;  // no checks at all
    const qint64 first_id = sqlite3_column_int64(span.get(), 0);
    const qint64 last_id = sqlite3_column_int64(span.get(), 1);
    if (first_id < 0 || last_id < first_id || last_id == std::numeric_limits<qint64>::max()) {
        *error = QStringLiteral("ids of the checks out of range");
        return false;
    }
    const qint64 ids = last_id - first_id + 1;
    // Room for one check per id: the block is taken, not filled (plain data), so that only the
    // rows read are ever touched, each reader's first by itself. Ids far apart (rows deleted by
    // hand) would ask for room beyond reason: then the rows are counted and read by one reader.
    constexpr qint64 kMostIds = 16 << 20;
    qint64 room = ids;
    std::size_t readers = 1;
    if (ids > kMostIds) {
        Statement count(db, "SELECT count(*) FROM price_checks");
        if (!count.ok() || sqlite3_step(count.get()) != SQLITE_ROW) {
            *error = error_of(db);
            return false;
        }
        room = sqlite3_column_int64(count.get(), 0);
    } else {
        const unsigned cores = qBound(2u, std::thread::hardware_concurrency(), 4u);
        readers = std::size_t(qBound<qint64>(1, ids / qint64(qMax<std::size_t>(1, rows_per_reader)), cores));
    }
    checks.rows.reset(new RecordedCheck[std::size_t(qMax<qint64>(1, room))]);
    std::vector<Part> parts(readers);
    for (std::size_t i = 0; i < readers; ++i) {
        Part& part = parts[i];
        part.first_id = first_id + ids * qint64(i) / qint64(readers);
        part.end_id = first_id + ids * qint64(i + 1) / qint64(readers);
        part.out = checks.rows.get() + (part.first_id - first_id);
        part.room = std::size_t(part.end_id - part.first_id);
    }
    if (readers == 1)
        parts[0].room = std::size_t(room);
    std::vector<char> done(readers, 0);
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < readers; ++i)
        helpers.emplace_back([&, i] { done[i] = read_part_alone(file, from_ms, to_ms, parts[i], cancel); });
    done[0] = read_part(db, from_ms, to_ms, parts[0], cancel, progress);
    for (std::thread& t : helpers)
        t.join();
    for (std::size_t i = 0; i < readers; ++i) {
        if (!done[i]) {
            *error = parts[i].error;
            return false;
        }
    }

    // One table of texts, the parts' rows one after the other.
    checks.texts = std::move(parts[0].texts);
    RecordedCheck* next = checks.rows.get() + parts[0].count;
    for (std::size_t i = 1; i < readers; ++i) {
        Part& part = parts[i];
        const std::vector<RecordedTexts::Id> id = checks.texts.take_in(part.texts);
        for (std::size_t r = 0; r < part.count; ++r) {
            RecordedCheck& c = part.out[r];
            for (RecordedTexts::Id* t : {&c.currency, &c.sell_text, &c.buy_text, &c.buy_orders, &c.threshold, &c.decision})
                *t = id[*t];
        }
        if (next != part.out && part.count)
            std::memmove(static_cast<void*>(next), part.out, part.count * sizeof(RecordedCheck));
        next += part.count;
    }
    checks.count = std::size_t(next - checks.rows.get());
    if (!std::is_sorted(checks.rows.get(), next, by_time))
        std::stable_sort(checks.rows.get(), next, by_time);
    return true;
}

// Marks each live buy with the confirming step that followed it in its run before the run's next
// check, and notes the buys a dry run's "would_buy" followed.
bool link_confirmations(sqlite3* db, qint64 from_ms, RecordedChecks& read, QString* error)
{
    struct Step {
        qint64 at_ms;
        bool dry;
        bool operator<(qint64 ms) const { return at_ms < ms; }
    };
    std::map<qint64, std::vector<Step>> steps;  // run -> confirm / would_buy steps, ascending
    Statement q(db, "SELECT run, at_ms, step = 'would_buy' FROM purchase_steps WHERE step IN ('confirm', 'would_buy') "
                    "AND at_ms >= ?1 ORDER BY at_ms, id");
    if (!q.ok()) {
        *error = error_of(db);
        return false;
    }
    sqlite3_bind_int64(q.get(), 1, from_ms);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        steps[sqlite3_column_int64(q.get(), 0)].push_back(
            {sqlite3_column_int64(q.get(), 1), sqlite3_column_int(q.get(), 2) != 0});
    if (rc != SQLITE_DONE) {
        *error = error_of(db);
        return false;
    }

    RecordedCheck* checks = read.rows.get();
    const std::optional<RecordedTexts::Id> buy = read.texts.find(decision_text(PurchaseRuling::Outcome::buy));
    std::map<qint64, std::size_t> last_buy;  // run -> index of its last buy not yet followed by a check
    const auto settle = [&](std::size_t i, qint64 until_ms) {
        const std::vector<Step>& times = steps[checks[i].run];
        auto it = std::lower_bound(times.begin(), times.end(), checks[i].at_ms);
        if (it != times.end() && it->at_ms < until_ms) {
            checks[i].confirmed_at_ms = it->at_ms;
            if (it->dry)
                read.dry_confirmed.push_back(i);
        }
    };
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto open = last_buy.find(checks[i].run);
        if (open != last_buy.end()) {
            settle(open->second, checks[i].at_ms + 1);
            last_buy.erase(open);
        }
        if (checks[i].decision == buy)
            last_buy[checks[i].run] = i;
    }
    for (const auto& [run, i] : last_buy)
        settle(i, std::numeric_limits<qint64>::max());
    std::sort(read.dry_confirmed.begin(), read.dry_confirmed.end());
    return true;
}

// A decimal text ("-0,5", "1.25", "3") as units and its count of decimals.
std::optional<std::pair<qint64, int>> read_decimal(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype sep = qMax(t.indexOf(u'.'), t.indexOf(u','));
    const QString whole = sep < 0 ? t : t.left(sep);
    const QString frac = sep < 0 ? QString() : t.mid(sep + 1);
    if ((whole.isEmpty() && frac.isEmpty()) || whole.size() + frac.size() > 15)
        return std::nullopt;
    for (const QString& part : {whole, frac}) {
        for (const QChar c : part) {
            if (!c.isDigit() || c.unicode() > 127)
                return std::nullopt;
        }
    }
    const qint64 units = (whole + frac).toLongLong();
    return std::make_pair(negative ? -units : units, int(frac.size()));
}

// The value in units of `scale` decimals, as the check reads a threshold written so: its digits
// as one signed 32-bit number. nullopt beyond that range, where the check would read no number
// (and where the 64-bit arithmetic below would overflow soon after).
std::optional<qint64> scaled(std::pair<qint64, int> value, int scale)
{
    const auto readable = [](qint64 v) {
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    };
    if (!readable(value.first))
        return std::nullopt;
    for (int i = value.second; i < scale; ++i) {
        value.first *= 10;
        if (!readable(value.first))
            return std::nullopt;
    }
    return value.first;
}

}  // namespace

RecordedTexts::RecordedTexts() : entries_(1), slots_(1024, kNull) {}

bool RecordedTexts::holds(Id id, const char* utf8, std::size_t size) const
{
    const Entry& e = entries_[id];
    return e.length == size && std::memcmp(bytes_.data() + e.offset, utf8, size) == 0;
}

std::size_t RecordedTexts::slot_of(const char* utf8, std::size_t size) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash_of(utf8, size) & mask;
    while (slots_[at] != kNull && !holds(slots_[at], utf8, size))
        at = (at + 1) & mask;
    return at;
}

RecordedTexts::Id RecordedTexts::intern(const char* utf8, std::size_t size, Id likely)
{
    if (!utf8)
        return kNull;
    if (likely != kNull && holds(likely, utf8, size))
        return likely;
    const std::size_t at = slot_of(utf8, size);
    if (slots_[at] != kNull)
        return slots_[at];
    Entry e;
    e.text = QString::fromUtf8(utf8, qsizetype(size));
    e.trimmed = trim_blanks(e.text);
    e.number = read_checked_number(e.text);
    e.count = order_count_of(e.text);
    return add(at, utf8, size, std::move(e));
}

std::vector<RecordedTexts::Id> RecordedTexts::take_in(const RecordedTexts& other)
{
    std::vector<Id> ids(other.entries_.size(), kNull);
    for (Id id = 1; id < other.entries_.size(); ++id) {
        const Entry& e = other.entries_[id];
        const char* utf8 = other.bytes_.data() + e.offset;
        const std::size_t at = slot_of(utf8, e.length);
        ids[id] = slots_[at] != kNull ? slots_[at] : add(at, utf8, e.length, e);
    }
    return ids;
}

RecordedTexts::Id RecordedTexts::add(std::size_t slot, const char* utf8, std::size_t size, Entry entry)
{
    entry.offset = bytes_.size();
    entry.length = size;
    bytes_.append(utf8, size);
    entries_.push_back(std::move(entry));
    const Id added = Id(entries_.size() - 1);
    slots_[slot] = added;
    if (entries_.size() * 2 > slots_.size())
        grow();
    return added;
}

std::optional<RecordedTexts::Id> RecordedTexts::find(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    const Id id = slots_[slot_of(utf8.constData(), std::size_t(utf8.size()))];
    return id == kNull ? std::nullopt : std::optional(id);
}

void RecordedTexts::grow()
{
    // Every text is held once: each finds a free slot of the larger table.
    slots_.assign(slots_.size() * 2, kNull);
    for (Id id = 1; id < entries_.size(); ++id)
        slots_[slot_of(bytes_.data() + entries_[id].offset, entries_[id].length)] = id;
}

std::vector<char> chosen_currencies(const RecordedTexts& texts, const QStringList& currencies)
{
    std::vector<char> chosen(texts.size(), currencies.isEmpty() ? 1 : 0);
    if (!currencies.isEmpty()) {
        for (RecordedTexts::Id id = 0; id < texts.size(); ++id)
            chosen[id] = currencies.contains(texts.text(id));
    }
    return chosen;
}

QString decision_text(PurchaseRuling::Outcome outcome)
{
    using Outcome = PurchaseRuling::Outcome;
    switch (outcome) {
    case Outcome::no_check:
        return reject_reason_text(RejectReason::not_a_number);
    case Outcome::threshold_below_zero:
        return QStringLiteral("порог ниже нуля");
    case Outcome::not_a_price:
        return reject_reason_text(RejectReason::not_a_price);
    case Outcome::layouts_differ:
        return reject_reason_text(RejectReason::layouts_differ);
    case Outcome::spread_too_small:
        return reject_reason_text(RejectReason::spread_too_small);
    case Outcome::fake:
        return QStringLiteral("фейк");
    case Outcome::limit:
        return reject_reason_text(RejectReason::limit_reached);
    case Outcome::buy:
        return QStringLiteral("покупка");
    }
    return {};
}

std::optional<RecordedChecks> read_recorded_checks(const QString& path, qint64 from_ms, qint64 to_ms, QString* error,
                                                   const std::atomic_bool* cancel,
                                                   const std::function<void(double)>& progress,
                                                   std::size_t rows_per_reader)
{
    QString why;
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("журнал сделок не найден: %1").arg(path);
        return std::nullopt;
    }
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("журнал сделок не читается: %1").arg(path);
        return std::nullopt;
    }
    // Read-only, through SQLite itself: the file is never written, and a million rows are read
    // without a QVariant for each value.
    RecordedChecks checks;
    const QByteArray file = QFile::encodeName(path);
    bool ok;
    {
        const Connection db(file);
        ok = db.ok();
        if (!ok)
            why = db.error();
        else
            ok = read_checks(db.get(), file, from_ms, to_ms, checks, &why, cancel, progress, rows_per_reader)
                 && link_confirmations(db.get(), checks.empty() ? from_ms : checks.front().at_ms, checks, &why);
    }
    if (!ok && cancel && cancel->load())
        return std::nullopt;
    if (!ok) {
        *error = QStringLiteral("журнал сделок %1 не читается: %2").arg(path, why);
        return std::nullopt;
    }
    return checks;
}

namespace {

// `chosen`: the filter of settings.currencies by text id (chosen_currencies).
ReplayResult replay(const RecordedChecks& checks, const ReplaySettings& settings, const std::vector<char>& chosen,
                    std::vector<ReplayedCheck>* each, const std::atomic_bool* cancel,
                    const std::function<void(std::size_t)>& progress, bool list_purchases)
{
    using Outcome = PurchaseRuling::Outcome;
    ReplayResult result;
    std::array<int, std::size_t(Outcome::buy) + 1> counts{};
    const RecordedTexts& texts = checks.texts;

    ReplayClock clock;
    std::vector<qint64> purchase_times;  // every run's, ascending
    std::vector<qint64> purchase_runs;
    qint64 run = std::numeric_limits<qint64>::min();
    std::unique_ptr<PurchaseCounter> counter;
    bool run_stopped = false;
    // Other runs' purchases are asked for only by the hourly limit.
    const bool hourly = settings.limits.max_per_hour > 0;
    const auto other_runs_in_last_hour = [&]() {
        int n = 0;
        for (std::size_t i = purchase_times.size(); i-- > 0;) {
            if (clock.now_ms() - purchase_times[i] >= kHourMs)
                break;
            if (purchase_runs[i] != run && purchase_times[i] <= clock.now_ms())
                ++n;
        }
        return n;
    };
    const std::optional<CheckedNumber> threshold =
        settings.threshold ? std::optional(read_checked_number(*settings.threshold)) : std::nullopt;
    const std::optional<RecordedTexts::Id> live_buy = texts.find(decision_text(Outcome::buy));

    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (cancel && (i & 0xFFF) == 0 && cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            break;
        }
        if (progress && (i & 0xFFFF) == 0)
            progress(i);
        const RecordedCheck& c = checks[i];
        if (!chosen[c.currency])
            continue;
        ++result.checks;
        if (c.run != run || !counter) {
            run = c.run;
            counter = std::make_unique<PurchaseCounter>(clock);
            counter->set_elsewhere_in_last_hour(other_runs_in_last_hour);
            run_stopped = false;
        }
        clock.set(c.at_ms);

        const int low = settings.fake_low.value_or(c.fake_low);
        const int high = settings.fake_high.value_or(c.fake_high);
        // No order count read before the price: the offer is not trusted.
        const bool fake = !c.buy_orders_read() || in_fake_band(texts.order_count(c.buy_orders), low, high);
        const CheckedNumber& sell = texts.number(c.sell_text);
        const CheckedNumber& buy = texts.number(c.buy_text);
        const SpreadVerdict verdict = spread_verdict(sell, buy, threshold ? *threshold : texts.number(c.threshold), fake);
        const PurchaseRuling ruling =
            rule_on_purchase(verdict, texts.trimmed(c.buy_text),
                             settings.limits, *counter, texts.text(c.currency));

        ReplayedCheck decided;
        decided.index = i;
        decided.outcome = ruling.outcome;
        if (ruling.count_limit)
            run_stopped = true;
        if (ruling.outcome == Outcome::buy && !run_stopped) {
            const bool live = c.decision == live_buy;
            if (!live || c.confirmed_at_ms >= 0) {
                decided.purchase = true;
                const qint64 at = live ? c.confirmed_at_ms : c.at_ms;
                clock.set(at);
                counter->count_one();
                if (hourly) {
                    purchase_times.push_back(at);
                    purchase_runs.push_back(run);
                }
                if (count_limit_reached(settings.limits, *counter))
                    run_stopped = true;
                clock.set(c.at_ms);
                // A buy compared digit strings of one layout: their difference is the spread in
                // units of the last digit.
                double spread = double(qint64(*sell.value) - qint64(*buy.value));
                for (int d = sell.decimals; d > 0; --d)
                    spread /= 10;
                result.spread_sum += spread;
                ++result.bought;
                if (list_purchases)
                    result.purchases.push_back(decided);
            }
        }
        ++counts[std::size_t(ruling.outcome)];
        if (each)
            each->push_back(std::move(decided));
    }
    for (std::size_t o = 0; o < counts.size(); ++o) {
        if (counts[o])
            result.by_decision.emplace_back(decision_text(Outcome(o)), counts[o]);
    }
    if (progress)
        progress(checks.size());
    return result;
}

}  // namespace

ReplayResult replay_checks(const RecordedChecks& checks, const ReplaySettings& settings,
                           std::vector<ReplayedCheck>* each, const std::atomic_bool* cancel,
                           const std::function<void(std::size_t)>& progress, const std::vector<char>* chosen)
{
    const std::vector<char> made = chosen ? std::vector<char>() : chosen_currencies(checks.texts, settings.currencies);
    return replay(checks, settings, chosen ? *chosen : made, each, cancel, progress, true);
}

std::vector<ReplayResult> sweep_checks(const RecordedChecks& checks, const ReplaySettings& settings,
                                       const QStringList& thresholds, const std::atomic_bool* cancel,
                                       const std::function<void(double)>& progress, const std::vector<char>* chosen)
{
    const std::vector<char> made = chosen ? std::vector<char>() : chosen_currencies(checks.texts, settings.currencies);
    const std::vector<char>& currencies = chosen ? *chosen : made;
    std::vector<ReplayResult> results(std::size_t(thresholds.size()));
    std::atomic<qsizetype> next{0};
    std::atomic<std::size_t> decided{0};  // checks decided, over every threshold
    const double total = double(qMax<std::size_t>(1, checks.size() * std::size_t(thresholds.size())));
    const std::thread::id caller = std::this_thread::get_id();
    // The checks and their texts are only read.
    const auto work = [&]() {
        for (qsizetype i = next++; i < thresholds.size(); i = next++) {
            ReplaySettings s = settings;
            s.threshold = thresholds[i];
            std::size_t counted = 0;
            const auto count = [&](std::size_t done) {
                const std::size_t all = decided += done - counted;
                counted = done;
                if (progress && std::this_thread::get_id() == caller)
                    progress(double(all) / total);
            };
            results[std::size_t(i)] = replay(checks, s, currencies, nullptr, cancel, count, false);
        }
    };
    const unsigned cores = qBound(1u, std::thread::hardware_concurrency(), 8u);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < cores && i < unsigned(thresholds.size()); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    if (progress)
        progress(1.0);
    return results;
}

std::optional<QStringList> sweep_thresholds(const QString& from, const QString& to, const QString& step)
{
    const auto a = read_decimal(from);
    const auto b = read_decimal(to);
    const auto s = read_decimal(step);
    if (!a || !b || !s)
        return std::nullopt;
    const int scale = qMax(a->second, qMax(b->second, s->second));
    const std::optional<qint64> first = scaled(*a, scale);
    const std::optional<qint64> last = scaled(*b, scale);
    const std::optional<qint64> by = scaled(*s, scale);
    if (!first || !last || !by || *by <= 0 || *last < *first || (*last - *first) / *by >= 10000)
        return std::nullopt;
    QStringList out;
    for (qint64 v = *first; v <= *last; v += *by) {
        QString digits = QString::number(qAbs(v)).rightJustified(scale + 1, u'0');
        if (scale > 0)
            digits.insert(digits.size() - scale, u'.');
        out << (v < 0 ? QStringLiteral("-") : QString()) + digits;
    }
    return out;
}

}  // namespace rx42
