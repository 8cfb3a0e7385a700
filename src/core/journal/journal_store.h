#pragma once

#include "core/common/file_identity.h"

#include <QDateTime>
#include <QString>

class QSqlError;

#include <memory>
#include <optional>
#include <vector>

namespace rx42 {

// The trade journal: one SQLite file beside the settings file (rx42.ini -> rx42.journal.sqlite)
// that keeps every protocol line, every price check and every purchase step of every run, so
// that a crash loses nothing the protocol said and the limits can count purchases across runs.
//
// Durability: the file runs in write-ahead-log mode. Every row is its own transaction, written
// to the log (the kernel holds it, so a killed process loses nothing) before the call returns;
// the row of a confirming click is also synced to disk (synchronous=FULL) before it returns, so
// that a power cut after the click cannot lose it either.
//
// The file and its side files (-wal, -shm) are readable and writable by the user only, whatever
// the umask. A file that is not a database, or whose schema cannot be read, is set aside under a
// new name (`<name>.corrupt-<yyyyMMdd-hhmmss>`) and a new journal is begun; nothing is deleted.
// The new journal then holds a gap: the purchases up to the set-aside file's last modification
// are not in it, so the hour after that cannot be counted.
//
// The file may be deleted, renamed over or written over while the store has it open; SQLite goes
// on writing its own (perhaps nameless) file. is_file_in_place() tells, and reopen_lost() opens
// or begins the journal at the path again, with a gap.
//
// Schema (times are milliseconds since 1970 UTC):
//   runs(id, started_ms, pid)                       one row per open: the run's id
//   protocol(id, run, at_ms, message, line)         every protocol line, stamp included
//   price_checks(id, run, at_ms, currency, sell_text, buy_text, sell_orders, buy_orders,
//                threshold, fake_low, fake_high, spread, decision, reason)
//   purchase_steps(id, run, at_ms, currency, step, price, spread, amount, note)
//                step: "buy_click", "all_amount", "confirm" (a live purchase's confirming click),
//                "would_buy" (what a dry run would have bought: dry and live purchases are told
//                apart by the step, as they have been since the journal began), "cancel" (a live
//                purchase chain cancelled after its decision: its form cancelled or never opened),
//                "would_cancel" (the same for a dry run's chain);
//                amount: the RUB amount the purchase form showed at the confirming click, as a
//                plain decimal, NULL where none could be read (and in every row written before the
//                column was added); note: why a chain was cancelled
//   (amount and note are added with ALTER TABLE to a journal made without them.)
//   gaps(id, run, at_ms, until_ms, cause, file)    purchases up to until_ms may be missing
//                cause: "set_aside" (damaged; file: its new name), "lost" (deleted or replaced
//                while open; file: its write-ahead log set aside, when there was one)
// The log is copied into the file (a checkpoint, which syncs the file) by a thread of the store's
// own every two seconds, never on the window thread.
// Window thread only; one object per connection (tests open two on one file).

// One buy-side price check, with what the decision was made on.
struct PriceCheckRow {
    QString currency;
    QString sell_text;    // price texts as read (trimmed)
    QString buy_text;
    QString sell_orders;  // order count text read before each side's price; empty when none was
    QString buy_orders;
    QString threshold;    // e_threshold as typed (trimmed)
    int fake_low = 0;     // the fake band at the time
    int fake_high = 0;
    QString spread;       // sell − buy as a plain decimal, empty when not computable
    QString decision;     // "покупка", "спред мал", "фейк", "предел", "не число", ...
    QString reason;       // the refusal's text, where there is one
};

enum class PurchaseStep { buy_click, all_amount, confirm, would_buy, cancel, would_cancel };
QString purchase_step_name(PurchaseStep step);

struct JournalLine {
    qint64 at_ms = 0;
    qint64 run = 0;
    QString message;
    QString line;
};

// The journal was begun again in place of one that was lost: purchases made up to until_ms may
// be missing from it.
enum class GapCause { set_aside, lost };
struct JournalGap {
    qint64 at_ms = 0;
    qint64 until_ms = 0;
    GapCause cause = GapCause::set_aside;
    QString file;
};

// A run of the program as the journal holds it.
struct JournalRun {
    qint64 id = 0;
    qint64 started_ms = 0;
};

// What a price check of an earlier run says about its prices (a few columns of price_checks).
struct JournalPriceCheck {
    qint64 at_ms = 0;
    QString currency;
    QString sell_text;
    QString buy_text;
    QString threshold;
};

// The price of a purchase of an earlier run: its confirming click, or the line of a dry run.
struct JournalPurchase {
    qint64 at_ms = 0;
    QString currency;
    QString price;
    bool dry_run = false;  // a dry run's "would_buy"
};

class JournalStore {
public:
    // Opens (creating as needed) the journal at `path` and begins a new run in it. Never null:
    // a journal that could not be opened answers every write with false and says why in
    // error(). `notice` is set when a corrupt file was set aside.
    static std::unique_ptr<JournalStore> open(const QString& path, QString* notice = nullptr);
    // The journal at lost->path() again, after `lost` found its file gone or replaced
    // (is_file_in_place() false): `lost` is closed first; when its file lost the name (deleted,
    // moved, another file moved there), its write-ahead log, which SQLite then leaves behind, is
    // set aside beside it (`<name>.lost-<yyyyMMdd-hhmmss>-wal`), so that it is neither lost nor
    // read as the log of whatever file now has the name; then the file there is opened, or a new
    // one begun, with a gap until `lost_at_ms`. `notice` as for open().
    static std::unique_ptr<JournalStore> reopen_lost(std::unique_ptr<JournalStore> lost, qint64 lost_at_ms,
                                                     QString* notice = nullptr);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    bool is_open() const { return open_; }
    const QString& path() const { return path_; }
    // Why the last operation failed (empty when it did not).
    const QString& error() const { return error_; }
    qint64 run_id() const { return run_id_; }
    bool in_batch() const { return batch_depth_ > 0; }

    // Whether the file at path() is still the one this store writes: the same file (device and
    // inode) has that name, and the row of this run, which the store wrote when it opened the
    // file, reads back from the disk. False when the file was deleted or moved away, another file
    // took its name, or another file's contents were copied over it in place; error() then says
    // which. Checked before every purchase step; a store that is not open has nothing to compare
    // (true).
    bool is_file_in_place() const;

    // Each returns false when the row could not be written (error() says why).
    bool add_line(qint64 at_ms, const QString& message, const QString& line);
    bool add_price_check(qint64 at_ms, const PriceCheckRow& row);
    // A confirming click's row is synced to disk before this returns. `amount` and `note` may be
    // empty (NULL in the row).
    bool add_purchase_step(qint64 at_ms, PurchaseStep step, const QString& currency, const QString& price,
                           const QString& spread, const QString& amount = {}, const QString& note = {});

    // Rows written between begin_batch and the matching end_batch are committed together, by
    // end_batch (one write of the log instead of one per row). Batches nest; a confirming click
    // cannot be written inside one (its sync needs a transaction of its own).
    void begin_batch();
    bool end_batch();

    // Confirming clicks with at_ms > since_ms, of every run but this one when `other_runs_only`.
    // nullopt when the journal cannot be read.
    std::optional<int> confirmations_since(qint64 since_ms, bool other_runs_only) const;
    // Gaps of the journal that end after since_ms (until_ms > since_ms), the latest end first.
    std::optional<std::vector<JournalGap>> gaps_since(qint64 since_ms) const;
    bool add_gap(qint64 at_ms, qint64 until_ms, GapCause cause, const QString& file);
    // Protocol lines with from_ms <= at_ms < to_ms, oldest first.
    std::optional<std::vector<JournalLine>> lines_between(qint64 from_ms, qint64 to_ms) const;
    // The last `count` protocol lines of the run before this one (the newest run with lines),
    // oldest first, with its start; an empty list when no earlier run wrote a line.
    struct EarlierLines {
        qint64 run = 0;
        qint64 started_ms = 0;
        std::vector<JournalLine> lines;
    };
    std::optional<EarlierLines> previous_run_lines(int count) const;
    // Every run, the newest first (this one among them).
    std::optional<std::vector<JournalRun>> runs() const;
    // The price checks and the purchases of one run, oldest first.
    std::optional<std::vector<JournalPriceCheck>> price_checks_of(qint64 run) const;
    std::optional<std::vector<JournalPurchase>> purchases_of(qint64 run) const;

private:
    struct Connection;
    class Checkpointer;
    JournalStore(QString path);
    bool open_file(QString* notice);
    bool prepare_schema();
    bool add_column_if_missing(const char* table, const char* column, const char* type);
    bool fail(const QString& what, const QString& why) const;
    bool fail(const QString& what, const QSqlError& why) const;

    QString path_;
    bool open_ = false;
    mutable QString error_;
    mutable bool corrupt_ = false;  // an error said the file is not a database or is damaged
    qint64 run_id_ = 0;
    qint64 run_started_ms_ = 0;
    // What the file and its write-ahead log were when the store opened them.
    std::optional<FileIdentity> identity_;
    std::optional<FileIdentity> log_identity_;
    // What is_file_in_place found last.
    enum class Loss { none, name_lost, written_over };
    mutable Loss loss_ = Loss::none;
    int batch_depth_ = 0;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace rx42
