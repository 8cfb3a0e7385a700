/*
 * Keeps a SQLite journal of protocol lines, price checks, purchase steps and gaps, with one row in
 * runs for each opening of the file. open builds the store, and open_file creates the file
 * owner-only, switches it to a write-ahead log, makes the schema, registers the run and prepares
 * the statements that all writers and readers reuse. A damaged file is renamed aside once, and a
 * gap row records the span it covered. A Checkpointer thread on its own connection copies the log
 * into the file every two seconds. Every method checks open_ and leaves its failure in error_;
 * is_file_in_place detects a journal deleted, replaced or written over, and reopen_lost then opens
 * a fresh store that records a lost gap.
 */
#include "core/journal/journal_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace rx42 {

namespace {

// Read and write for the owner and user only, with no group or other bits; used when the file is
// created and again on every open for the file and its side files.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// Run in this order on every open. IF NOT EXISTS makes each one a no-op on a journal that already
// has it, so any earlier journal accepts them again.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS runs(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, pid INTEGER)",
    "CREATE TABLE IF NOT EXISTS protocol(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
    "message TEXT NOT NULL, line TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS price_checks(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
    "currency TEXT, sell_text TEXT, buy_text TEXT, sell_orders TEXT, buy_orders TEXT, threshold TEXT, "
    "fake_low INTEGER, fake_high INTEGER, spread TEXT, decision TEXT, reason TEXT)",
    "CREATE TABLE IF NOT EXISTS purchase_steps(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
    "currency TEXT, step TEXT NOT NULL, price TEXT, spread TEXT)",
    "CREATE INDEX IF NOT EXISTS purchase_steps_at ON purchase_steps(step, at_ms)",
    // The history tab reads checks by time, a day at a time.
    "CREATE INDEX IF NOT EXISTS price_checks_at ON price_checks(at_ms)",
    "CREATE TABLE IF NOT EXISTS gaps(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
    "until_ms INTEGER NOT NULL, cause TEXT NOT NULL, file TEXT)",
};

// Columns added after the tables were first made: a journal written before them gets them (with
// NULL in every older row), and an older program goes on writing the columns it names.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};
// add_column_if_missing checks each entry after kSchema has run, so every table named here must be
// made by kSchema.
const AddedColumn kAddedColumns[] = {
    {"purchase_steps", "amount", "TEXT"},
    {"purchase_steps", "note", "TEXT"},
};

// SQLite's codes for a file that is not a database or is damaged.
bool is_corruption(const QSqlError& error)
{
    // Both the native code and the message text are tested, so damage reported either way sets
    // corrupt_.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11")
           || error.databaseText().contains(QLatin1String("not a database"))
           || error.databaseText().contains(QLatin1String("malformed"));
}

// Prefers the database's own message and never yields an empty one, so error_ always reads "what:
// something".
QString error_text(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Paths that do not exist are skipped, so it can be called for side files SQLite has not made yet;
// a failed setPermissions is ignored.
void restrict_to_owner(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, kOwnerOnly);
}

// The text stored in gaps.cause; gaps_since maps "lost" back to GapCause::lost and any other text
// to set_aside.
QString gap_cause_name(GapCause cause)
{
    return cause == GapCause::lost ? QStringLiteral("lost") : QStringLiteral("set_aside");
}

// `<path><infix><stamp>`, with a number added until no file has the name.
QString free_name_beside(const QString& path, const QString& infix)
{
    // The -wal check also covers the side files renamed with that suffix appended. Two collisions
    // within the same second give path + infix + stamp + "-2", then "-3".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = path + infix + stamp;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
        name = path + infix + stamp + u'-' + QString::number(n);
    return name;
}

// When the journal at `path` was last written: the later of its file and its write-ahead log.
qint64 last_modified_ms(const QString& path)
{
    // The log often holds the newest pages, so its time can be later than the main file's.
    qint64 latest = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (log.exists())
        latest = qMax(latest, log.lastModified().toMSecsSinceEpoch());
    return latest;
}

}  // namespace

// The text stored in purchase_steps.step. count_confirms and purchases_of match 'confirm' and
// 'would_buy' literally, so these names must stay as they are. An empty string is returned only
// for a value outside the enum.
QString purchase_step_name(PurchaseStep step)
{
    switch (step) {
    case PurchaseStep::buy_click:
        return QStringLiteral("buy_click");
    case PurchaseStep::all_amount:
        return QStringLiteral("all_amount");
    case PurchaseStep::confirm:
        return QStringLiteral("confirm");
    case PurchaseStep::would_buy:
        return QStringLiteral("would_buy");
    case PurchaseStep::cancel:
        return QStringLiteral("cancel");
    case PurchaseStep::would_cancel:
        return QStringLiteral("would_cancel");
    }
    return {};
}

// One connection and its prepared statements. Every query goes before the database is removed.
struct JournalStore::Connection {
    QString name;
    QSqlDatabase db;
    std::optional<QSqlQuery> insert_line, insert_check, insert_step, sync_full, sync_normal, count_confirms,
        count_other_confirms, select_lines, begin, commit, rollback, own_run, drop_cache, insert_gap, select_gaps;

    // Each connection gets a distinct name, so several stores and the checkpointer can hold their
    // own connections to one file.
    explicit Connection(QString connection_name)
        : name(std::move(connection_name))
        , db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name))
    {
    }
    ~Connection()
    {
        // Statements are reset first, then the handle is closed and the member copy dropped, so
        // removeDatabase finds nothing still using the connection.
        for (auto* q : {&insert_line, &insert_check, &insert_step, &sync_full, &sync_normal, &count_confirms,
                        &count_other_confirms, &select_lines, &begin, &commit, &rollback, &own_run, &drop_cache,
                        &insert_gap, &select_gaps})
            q->reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // Returns nullopt when preparing fails; prepare_schema then reports db.lastError() for the
    // first empty statement.
    std::optional<QSqlQuery> prepare(const char* sql)
    {
        QSqlQuery q(db);
        if (!q.prepare(QString::fromLatin1(sql)))
            return std::nullopt;
        return q;
    }
};

// Copies the log into the file every two seconds on a connection and thread of its own. A
// passive checkpoint never waits for the writer, nor the writer for it.
class JournalStore::Checkpointer {
public:
    explicit Checkpointer(const QString& path)
        : thread_([this, path]() { run(path); })
    {
    }
    // stop_ is set under the mutex so the wait predicate cannot miss it. join returns only after
    // the thread has removed its connection.
    ~Checkpointer()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    // The connection is made, used and removed only on this thread. If it cannot open, the thread
    // ends at once, and the log is then bounded only by wal_autocheckpoint.
    void run(const QString& path)
    {
        // Shared by every checkpointer in the process, so two stores never reuse a connection
        // name.
        static std::atomic<int> count{0};
        const QString name = QStringLiteral("rx42-journal-checkpoint-%1").arg(++count);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                // Lets its statements wait up to a second on a locked file instead of failing at
                // once.
                q.exec(QStringLiteral("PRAGMA busy_timeout=1000"));
                std::unique_lock<std::mutex> lock(mutex_);
                // wait_for returns false after two seconds without stop_, which runs one
                // checkpoint, and true once stop_ is set. The lock is released during the
                // checkpoint so the destructor never waits for it.
                while (!wake_.wait_for(lock, std::chrono::seconds(2), [this]() { return stop_; })) {
                    lock.unlock();
                    q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                    q.finish();
                    lock.lock();
                }
            }
        }
        // Outside the inner scope, so db and q are already destroyed and the name can be removed.
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

JournalStore::JournalStore(QString path)
    : path_(std::move(path))
{
}

// The checkpointer's thread is joined first, so its connection is gone before the main
// connection's statements are reset and closed.
JournalStore::~JournalStore()
{
    checkpointer_.reset();
    db_.reset();
}

// Always returns a store. On failure open_ is false and error_ holds the reason; notice receives
// the name a damaged file was set aside under.
std::unique_ptr<JournalStore> JournalStore::open(const QString& path, QString* notice)
{
    std::unique_ptr<JournalStore> store(new JournalStore(path));
    store->open_ = store->open_file(notice);
    return store;
}

// corrupt_ is only ever set here, never cleared; open_file reads it to decide whether to set the
// file aside.
bool JournalStore::fail(const QString& what, const QSqlError& why) const
{
    if (is_corruption(why))
        corrupt_ = true;
    return fail(what, error_text(why));
}

bool JournalStore::fail(const QString& what, const QString& why) const
{
    error_ = what + QStringLiteral(": ") + why;
    return false;
}

// Tries at most twice. The first attempt opens the file as it is. If the schema step fails with
// corruption, the file is renamed aside and the second attempt starts from a new, empty file. Any
// other failure, or a second failure, returns false.
bool JournalStore::open_file(QString* notice)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(path_, QStringLiteral("the SQLite driver of Qt SQL is missing (Debian package libqt6sql6-sqlite)"));

    QString aside;
    qint64 aside_modified_ms = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The file is made owner-only before SQLite opens it; its side files take its mode.
        if (!QFileInfo::exists(path_)) {
            QFile file(path_);
            // NewOnly refuses a file that appeared since the exists check instead of truncating
            // it.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
                return fail(path_, file.errorString());
        }
        restrict_to_owner(path_);
        restrict_to_owner(path_ + QStringLiteral("-wal"));
        restrict_to_owner(path_ + QStringLiteral("-shm"));

        // When the journal was last written, before SQLite touches it.
        const qint64 modified_ms = last_modified_ms(path_);

        static std::atomic<int> connections{0};
        // A fresh connection name on each attempt, since the previous connection was removed by
        // db_.reset().
        db_ = std::make_unique<Connection>(QStringLiteral("rx42-journal-%1").arg(++connections));
        db_->db.setDatabaseName(path_);
        if (!db_->db.open())
            return fail(path_, db_->db.lastError());

        if (prepare_schema())
            break;
        // corrupt_ covers damage reported while the schema was being made; lastError covers damage
        // reported by the connection itself.
        const bool corrupt = corrupt_ || is_corruption(db_->db.lastError());
        db_.reset();
        if (!corrupt || attempt > 0)
            return false;

        // Set aside, never deleted: the file and its side files under a name of their own.
        aside_modified_ms = modified_ms;
        // The main file is renamed first; if that fails nothing has moved. Its -wal and -shm
        // follow, so the new file at path_ does not take in the old log.
        aside = free_name_beside(path_, QStringLiteral(".corrupt-"));
        if (!QFile::rename(path_, aside))
            return fail(path_, QStringLiteral("the file is damaged and could not be set aside"));
        for (const char* side : {"-wal", "-shm"}) {
            const QString from = path_ + QLatin1String(side);
            if (QFileInfo::exists(from))
                QFile::rename(from, aside + QLatin1String(side));
        }
        if (notice)
            *notice = aside;
    }
    // The purchases of the file set aside are not in the new one: without this row the hourly
    // limit would count none of them.
    if (!aside.isEmpty()
        && !add_gap(QDateTime::currentMSecsSinceEpoch(), aside_modified_ms, GapCause::set_aside, aside)) {
        // Without the gap row the store is closed and false is returned, so no open store lacks
        // the record of the set-aside purchases.
        db_.reset();
        return false;
    }
    // The row of this run goes from the log into the file, so that a copy written over the file
    // in place shows at once (is_file_in_place); a reader that holds the log back only delays it.
    QSqlQuery checkpoint(db_->db);
    // Its result is ignored: a reader holding the log back leaves the row in the log, and the open
    // still succeeds.
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    checkpoint.finish();
    // Taken after the checkpoint, so they describe the file and log this connection uses.
    // is_file_in_place and reopen_lost compare against them.
    identity_ = file_identity(path_);
    log_identity_ = file_identity(path_ + QStringLiteral("-wal"));
    restrict_to_owner(path_ + QStringLiteral("-wal"));
    restrict_to_owner(path_ + QStringLiteral("-shm"));
    // Started only after every step has succeeded, so a failed open leaves no thread behind.
    checkpointer_ = std::make_unique<Checkpointer>(path_);
    // Clears a message left by a failed first attempt.
    error_.clear();
    return true;
}

// Takes ownership of the lost store and destroys it before anything else, so its checkpointer and
// connection close before the path is opened again.
std::unique_ptr<JournalStore> JournalStore::reopen_lost(std::unique_ptr<JournalStore> lost, qint64 lost_at_ms,
                                                        QString* notice)
{
    const QString path = lost->path_;
    const std::optional<FileIdentity> log = lost->log_identity_;
    // loss_ holds how far the last is_file_in_place got before it failed.
    const bool name_lost = lost->loss_ == Loss::name_lost;
    // SQLite leaves the log of a file that lost its name behind at close; opened with another
    // file of that name, it would be read as that file's latest pages. (A file written over in
    // place keeps its name and its log, which SQLite then takes in or shares with its readers.)
    lost.reset();
    QString log_aside;
    const QString log_path = path + QStringLiteral("-wal");
    const std::optional<FileIdentity> log_now = file_identity(log_path);
    // The log is moved only if the file at the log's path is the very log this store had, not one
    // made since by another file of that name.
    if (name_lost && log && log_now && log_now->same_file(*log)) {
        log_aside = free_name_beside(path, QStringLiteral(".lost-")) + QStringLiteral("-wal");
        if (!QFile::rename(log_path, log_aside)) {
            // A store that never opened (open_ false) carries the error back, just as a failed
            // open does.
            std::unique_ptr<JournalStore> store(new JournalStore(path));
            store->fail(path, QStringLiteral("the write-ahead log of the lost journal could not be set aside"));
            return store;
        }
        // The index is removed only when its log has been moved away.
        QFile::remove(path + QStringLiteral("-shm"));  // the log's index, made again from the log
    }
    // open may itself set the new file aside if it is damaged; the notice then names that file.
    std::unique_ptr<JournalStore> store = open(path, notice);
    // The lost gap is a single instant at lost_at_ms. Its file names the log set aside, or is
    // empty when no log was moved.
    if (store->open_ && !store->add_gap(lost_at_ms, lost_at_ms, GapCause::lost, log_aside))
        store->open_ = false;
    return store;
}

// A store that is not open reports true, so only an open journal can be found lost. loss_ moves
// from name_lost to written_over to none as each check passes, so a failure leaves the check that
// failed.
bool JournalStore::is_file_in_place() const
{
    if (!open_)
        return true;
    loss_ = Loss::name_lost;
    const std::optional<FileIdentity> now = file_identity(path_);
    // A path where file_identity finds nothing, or reports names of zero, counts as gone.
    if (!now || now->names == 0)
        return fail(path_, QStringLiteral("the file is gone (deleted or moved away) while the journal was open"));
    // A differing identity means another file now holds the name; with no identity recorded, this
    // check is skipped.
    if (identity_ && !now->same_file(*identity_))
        return fail(path_, QStringLiteral("another file has taken the journal's name while it was open"));
    loss_ = Loss::written_over;
    // The same file may have been written over in place. The connection's cache would still show
    // what it read before: dropped, the row this run wrote at its start is read from the disk.
    db_->drop_cache->exec();
    db_->drop_cache->finish();
    QSqlQuery& q = *db_->own_run;
    q.bindValue(0, run_id_);
    q.bindValue(1, run_started_ms_);
    q.bindValue(2, QCoreApplication::applicationPid());
    // own_run counts rows matching this run's id, start time and pid. A failed query or a count
    // other than one means the row this run wrote is gone.
    if (!q.exec() || !q.next()) {
        const QSqlError error = q.lastError();
        q.finish();
        return fail(path_, QStringLiteral("the file was written over while the journal was open (%1)").arg(error_text(error)));
    }
    const bool own = q.value(0).toInt() == 1;
    q.finish();
    if (!own)
        return fail(path_, QStringLiteral("the file was written over while the journal was open"));
    loss_ = Loss::none;
    return true;
}

// busy_timeout comes first so every later statement waits on a locked file. journal_mode returns
// the mode in effect, which is checked because a file that cannot keep a log reports another mode
// without failing.
bool JournalStore::prepare_schema()
{
    QSqlQuery q(db_->db);
    // Two processes on one file wait for each other's writes rather than fail at once.
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout=5000")))
        return fail(path_, q.lastError());
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        return fail(path_, q.lastError());
    if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return fail(path_, QStringLiteral("the journal cannot keep a write-ahead log (%1)").arg(q.value(0).toString()));
    q.finish();
    // The checkpointer keeps the log short; this only bounds it should that thread fall behind.
    if (!q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=20000")))
        return fail(path_, q.lastError());
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return fail(path_, q.lastError());
    // Every statement must succeed; the first error ends the open with its message, and corrupt_
    // is set when the error reports damage.
    for (const char* sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql)))
            return fail(path_, q.lastError());
    }
    for (const AddedColumn& added : kAddedColumns) {
        if (!add_column_if_missing(added.table, added.column, added.type))
            return false;
    }
    // The run row is inserted before the statements are prepared; every insert binds run_id_, and
    // own_run later looks for this row.
    q.prepare(QStringLiteral("INSERT INTO runs(started_ms, pid) VALUES(?, ?)"));
    run_started_ms_ = QDateTime::currentMSecsSinceEpoch();
    q.bindValue(0, run_started_ms_);
    q.bindValue(1, QCoreApplication::applicationPid());
    if (!q.exec())
        return fail(path_, q.lastError());
    run_id_ = q.lastInsertId().toLongLong();

    Connection& c = *db_;
    c.insert_line = c.prepare("INSERT INTO protocol(run, at_ms, message, line) VALUES(?, ?, ?, ?)");
    c.insert_check = c.prepare(
        "INSERT INTO price_checks(run, at_ms, currency, sell_text, buy_text, sell_orders, buy_orders, threshold, "
        "fake_low, fake_high, spread, decision, reason) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    c.insert_step = c.prepare(
        "INSERT INTO purchase_steps(run, at_ms, currency, step, price, spread, amount, note) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    c.sync_full = c.prepare("PRAGMA synchronous=FULL");
    c.sync_normal = c.prepare("PRAGMA synchronous=NORMAL");
    c.count_confirms = c.prepare("SELECT count(*) FROM purchase_steps WHERE step = 'confirm' AND at_ms > ?");
    c.count_other_confirms =
        c.prepare("SELECT count(*) FROM purchase_steps WHERE step = 'confirm' AND at_ms > ? AND run <> ?");
    c.select_lines = c.prepare("SELECT at_ms, run, message, line FROM protocol WHERE at_ms >= ? AND at_ms < ? ORDER BY id");
    c.begin = c.prepare("BEGIN");
    c.commit = c.prepare("COMMIT");
    c.rollback = c.prepare("ROLLBACK");
    c.own_run = c.prepare("SELECT count(*) FROM runs WHERE id = ? AND started_ms = ? AND pid = ?");
    c.drop_cache = c.prepare("PRAGMA shrink_memory");
    c.insert_gap = c.prepare("INSERT INTO gaps(run, at_ms, until_ms, cause, file) VALUES(?, ?, ?, ?, ?)");
    c.select_gaps = c.prepare("SELECT at_ms, until_ms, cause, file FROM gaps WHERE until_ms > ? ORDER BY until_ms DESC");
    // Any statement that failed to prepare fails the whole open. Forward-only suits them because
    // each result is read once, front to back.
    for (auto* stmt : {&c.insert_line, &c.insert_check, &c.insert_step, &c.sync_full, &c.sync_normal,
                       &c.count_confirms, &c.count_other_confirms, &c.select_lines, &c.begin, &c.commit,
                       &c.rollback, &c.own_run, &c.drop_cache, &c.insert_gap, &c.select_gaps}) {
        if (!*stmt)
            return fail(path_, c.db.lastError());
        (*stmt)->setForwardOnly(true);
    }
    return true;
}

// Table, column and type are spliced into the SQL text; they come only from kAddedColumns.
bool JournalStore::add_column_if_missing(const char* table, const char* column, const char* type)
{
    const auto has_column = [&]() -> std::optional<bool> {
        QSqlQuery info(db_->db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            return std::nullopt;
        while (info.next()) {
            // Column 1 of table_info is the column's name.
            if (info.value(1).toString() == QLatin1String(column))
                return true;
        }
        return false;
    };
    const std::optional<bool> there = has_column();
    if (!there)
        return fail(path_, db_->db.lastError());
    if (*there)
        return true;
    QSqlQuery alter(db_->db);
    if (alter.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type))))
        return true;
    // Another program opening the same journal may have added it meanwhile.
    const QSqlError error = alter.lastError();
    if (has_column().value_or(false))
        return true;
    return fail(path_, error);
}

void JournalStore::begin_batch()
{
    // Only the outermost call begins a transaction. The depth is counted even when BEGIN fails, so
    // the matching end_batch still balances.
    if (open_ && batch_depth_++ == 0 && !db_->begin->exec())
        fail(path_, db_->begin->lastError());
}

bool JournalStore::end_batch()
{
    // Inner ends return open_ without committing. For example: begin, begin, end (depth 1, no
    // commit), end (depth 0, commit).
    if (!open_ || batch_depth_ == 0 || --batch_depth_ > 0)
        return open_;
    if (db_->commit->exec())
        return true;
    fail(path_, db_->commit->lastError());
    // A failed commit is rolled back so the connection leaves the transaction; error_ keeps the
    // commit's message.
    db_->rollback->exec();
    return false;
}

bool JournalStore::add_line(qint64 at_ms, const QString& message, const QString& line)
{
    if (!open_)
        return false;
    // The prepared statement is reused: each bindValue replaces the value from the last call.
    QSqlQuery& q = *db_->insert_line;
    q.bindValue(0, run_id_);
    q.bindValue(1, at_ms);
    q.bindValue(2, message);
    q.bindValue(3, line);
    if (!q.exec())
        return fail(path_, q.lastError());
    return true;
}

bool JournalStore::add_price_check(qint64 at_ms, const PriceCheckRow& row)
{
    if (!open_)
        return false;
    QSqlQuery& q = *db_->insert_check;
    // Bound in the order of insert_check's column list: run, at_ms, six texts, fake_low,
    // fake_high, spread, decision, reason. That makes thirteen placeholders, so i ends at 13.
    int i = 0;
    q.bindValue(i++, run_id_);
    q.bindValue(i++, at_ms);
    for (const QString* text : {&row.currency, &row.sell_text, &row.buy_text, &row.sell_orders, &row.buy_orders,
                                &row.threshold})
        q.bindValue(i++, *text);
    q.bindValue(i++, row.fake_low);
    q.bindValue(i++, row.fake_high);
    q.bindValue(i++, row.spread);
    q.bindValue(i++, row.decision);
    q.bindValue(i++, row.reason);
    if (!q.exec())
        return fail(path_, q.lastError());
    return true;
}

bool JournalStore::add_purchase_step(qint64 at_ms, PurchaseStep step, const QString& currency, const QString& price,
                                     const QString& spread, const QString& amount, const QString& note)
{
    if (!open_)
        return false;
    // A confirm row is written with synchronous=FULL so it reaches the disk before returning; the
    // mode goes back to NORMAL even when the insert fails.
    const bool sync = step == PurchaseStep::confirm;
    if (sync && !db_->sync_full->exec())
        return fail(path_, db_->sync_full->lastError());
    QSqlQuery& q = *db_->insert_step;
    q.bindValue(0, run_id_);
    q.bindValue(1, at_ms);
    q.bindValue(2, currency);
    q.bindValue(3, purchase_step_name(step));
    q.bindValue(4, price);
    q.bindValue(5, spread);
    // An amount or a note not known is NULL, as in the rows written before the columns were.
    q.bindValue(6, amount.isEmpty() ? QVariant() : QVariant(amount));
    q.bindValue(7, note.isEmpty() ? QVariant() : QVariant(note));
    const bool written = q.exec();
    // Read before sync_normal runs, so the reported error is the insert's own.
    const QSqlError error = q.lastError();
    if (sync)
        db_->sync_normal->exec();
    if (!written)
        return fail(path_, error);
    return true;
}

// Counts confirm rows strictly after since_ms. With other_runs_only, rows of this run are left
// out. Returns nullopt when the store is closed or the query fails.
std::optional<int> JournalStore::confirmations_since(qint64 since_ms, bool other_runs_only) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery& q = other_runs_only ? *db_->count_other_confirms : *db_->count_confirms;
    q.bindValue(0, since_ms);
    if (other_runs_only)
        q.bindValue(1, run_id_);
    if (!q.exec() || !q.next()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    const int count = q.value(0).toInt();
    q.finish();
    return count;
}

bool JournalStore::add_gap(qint64 at_ms, qint64 until_ms, GapCause cause, const QString& file)
{
    // Checks db_ rather than open_ because open_file calls it before open() has set open_.
    if (!db_)
        return false;
    QSqlQuery& q = *db_->insert_gap;
    q.bindValue(0, run_id_);
    q.bindValue(1, at_ms);
    q.bindValue(2, until_ms);
    q.bindValue(3, gap_cause_name(cause));
    q.bindValue(4, file);
    if (!q.exec())
        return fail(path_, q.lastError());
    return true;
}

// Returns gaps whose until_ms lies after since_ms, the latest end first.
std::optional<std::vector<JournalGap>> JournalStore::gaps_since(qint64 since_ms) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery& q = *db_->select_gaps;
    q.bindValue(0, since_ms);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalGap> gaps;
    while (q.next()) {
        gaps.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(),
                        q.value(2).toString() == QLatin1String("lost") ? GapCause::lost : GapCause::set_aside,
                        q.value(3).toString()});
    }
    q.finish();
    return gaps;
}

// Lines with from_ms <= at_ms < to_ms, in the order they were written.
std::optional<std::vector<JournalLine>> JournalStore::lines_between(qint64 from_ms, qint64 to_ms) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery& q = *db_->select_lines;
    q.bindValue(0, from_ms);
    q.bindValue(1, to_ms);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalLine> lines;
    while (q.next())
        lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()});
    q.finish();
    return lines;
}

// The readers of earlier runs are used seldom (the chart's run chooser): plain queries, made
// when they are asked.
std::optional<std::vector<JournalRun>> JournalStore::runs() const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, started_ms FROM runs ORDER BY id DESC"))) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalRun> runs;
    while (q.next())
        runs.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return runs;
}

// Returns up to count of the last lines of the latest earlier run that wrote any, oldest first.
// When no earlier run has lines, it returns earlier with its default run and no lines.
std::optional<JournalStore::EarlierLines> JournalStore::previous_run_lines(int count) const
{
    if (!open_)
        return std::nullopt;
    EarlierLines earlier;
    // From the end of the table back: this run's few lines, then the one before it.
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    // Runs that wrote no protocol line are skipped, since the run is taken from protocol, not from
    // runs.
    q.prepare(QStringLiteral("SELECT run FROM protocol WHERE run < ? ORDER BY id DESC LIMIT 1"));
    q.bindValue(0, run_id_);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return earlier;
    earlier.run = q.value(0).toLongLong();
    q.finish();
    q.prepare(QStringLiteral("SELECT started_ms FROM runs WHERE id = ?"));
    q.bindValue(0, earlier.run);
    // started_ms keeps its default when the runs row is missing or the query fails.
    if (q.exec() && q.next())
        earlier.started_ms = q.value(0).toLongLong();
    q.finish();
    q.prepare(QStringLiteral("SELECT at_ms, run, message, line FROM protocol WHERE run = ? ORDER BY id DESC LIMIT ?"));
    q.bindValue(0, earlier.run);
    q.bindValue(1, count);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    while (q.next())
        earlier.lines.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()});
    // Read newest first to take the last count lines, then put back in the order they were
    // written.
    std::reverse(earlier.lines.begin(), earlier.lines.end());
    return earlier;
}

// Reads only time, currency, both price texts and threshold for each check of the run, in the
// order they were written.
std::optional<std::vector<JournalPriceCheck>> JournalStore::price_checks_of(qint64 run) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT at_ms, currency, sell_text, buy_text, threshold FROM price_checks WHERE run = ? ORDER BY id"));
    q.bindValue(0, run);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalPriceCheck> checks;
    while (q.next()) {
        checks.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString()});
    }
    return checks;
}

// Both confirm and would_buy rows of the run, in order; the last field is true for would_buy and
// false for confirm.
std::optional<std::vector<JournalPurchase>> JournalStore::purchases_of(qint64 run) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT at_ms, currency, price, step = 'would_buy' FROM purchase_steps WHERE run = ? "
                             "AND step IN ('confirm', 'would_buy') ORDER BY id"));
    q.bindValue(0, run);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalPurchase> purchases;
    while (q.next())
        purchases.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toBool()});
    return purchases;
}

}  // namespace rx42
