#include "core/journal/journal_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace rx42 {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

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
};

// SQLite's codes for a file that is not a database or is damaged.
bool is_corruption(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11")
           || error.databaseText().contains(QLatin1String("not a database"))
           || error.databaseText().contains(QLatin1String("malformed"));
}

QString error_text(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

void restrict_to_owner(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, kOwnerOnly);
}

}  // namespace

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
    }
    return {};
}

// One connection and its prepared statements. Every query goes before the database is removed.
struct JournalStore::Connection {
    QString name;
    QSqlDatabase db;
    std::optional<QSqlQuery> insert_line, insert_check, insert_step, sync_full, sync_normal, count_confirms,
        count_other_confirms, select_lines, begin, commit, rollback;

    explicit Connection(QString connection_name)
        : name(std::move(connection_name))
        , db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name))
    {
    }
    ~Connection()
    {
        for (auto* q : {&insert_line, &insert_check, &insert_step, &sync_full, &sync_normal, &count_confirms,
                        &count_other_confirms, &select_lines, &begin, &commit, &rollback})
            q->reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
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
    void run(const QString& path)
    {
        static std::atomic<int> count{0};
        const QString name = QStringLiteral("rx42-journal-checkpoint-%1").arg(++count);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA busy_timeout=1000"));
                std::unique_lock<std::mutex> lock(mutex_);
                while (!wake_.wait_for(lock, std::chrono::seconds(2), [this]() { return stop_; })) {
                    lock.unlock();
                    q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                    q.finish();
                    lock.lock();
                }
            }
        }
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

JournalStore::~JournalStore()
{
    checkpointer_.reset();
    db_.reset();
}

std::unique_ptr<JournalStore> JournalStore::open(const QString& path, QString* notice)
{
    std::unique_ptr<JournalStore> store(new JournalStore(path));
    store->open_ = store->open_file(notice);
    return store;
}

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

bool JournalStore::open_file(QString* notice)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(path_, QStringLiteral("the SQLite driver of Qt SQL is missing (Debian package libqt6sql6-sqlite)"));

    for (int attempt = 0; attempt < 2; ++attempt) {
        // The file is made owner-only before SQLite opens it; its side files take its mode.
        if (!QFileInfo::exists(path_)) {
            QFile file(path_);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
                return fail(path_, file.errorString());
        }
        restrict_to_owner(path_);
        restrict_to_owner(path_ + QStringLiteral("-wal"));
        restrict_to_owner(path_ + QStringLiteral("-shm"));

        static std::atomic<int> connections{0};
        db_ = std::make_unique<Connection>(QStringLiteral("rx42-journal-%1").arg(++connections));
        db_->db.setDatabaseName(path_);
        if (!db_->db.open())
            return fail(path_, db_->db.lastError());

        if (prepare_schema())
            break;
        const bool corrupt = corrupt_ || is_corruption(db_->db.lastError());
        db_.reset();
        if (!corrupt || attempt > 0)
            return false;

        // Set aside, never deleted: the file and its side files under a name of their own.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString aside = path_ + QStringLiteral(".corrupt-") + stamp;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path_ + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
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
    restrict_to_owner(path_ + QStringLiteral("-wal"));
    restrict_to_owner(path_ + QStringLiteral("-shm"));
    checkpointer_ = std::make_unique<Checkpointer>(path_);
    error_.clear();
    return true;
}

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
    for (const char* sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql)))
            return fail(path_, q.lastError());
    }
    q.prepare(QStringLiteral("INSERT INTO runs(started_ms, pid) VALUES(?, ?)"));
    q.bindValue(0, QDateTime::currentMSecsSinceEpoch());
    q.bindValue(1, QCoreApplication::applicationPid());
    if (!q.exec())
        return fail(path_, q.lastError());
    run_id_ = q.lastInsertId().toLongLong();

    Connection& c = *db_;
    c.insert_line = c.prepare("INSERT INTO protocol(run, at_ms, message, line) VALUES(?, ?, ?, ?)");
    c.insert_check = c.prepare(
        "INSERT INTO price_checks(run, at_ms, currency, sell_text, buy_text, sell_orders, buy_orders, threshold, "
        "fake_low, fake_high, spread, decision, reason) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    c.insert_step = c.prepare("INSERT INTO purchase_steps(run, at_ms, currency, step, price, spread) VALUES(?, ?, ?, ?, ?, ?)");
    c.sync_full = c.prepare("PRAGMA synchronous=FULL");
    c.sync_normal = c.prepare("PRAGMA synchronous=NORMAL");
    c.count_confirms = c.prepare("SELECT count(*) FROM purchase_steps WHERE step = 'confirm' AND at_ms > ?");
    c.count_other_confirms =
        c.prepare("SELECT count(*) FROM purchase_steps WHERE step = 'confirm' AND at_ms > ? AND run <> ?");
    c.select_lines = c.prepare("SELECT at_ms, run, message, line FROM protocol WHERE at_ms >= ? AND at_ms < ? ORDER BY id");
    c.begin = c.prepare("BEGIN");
    c.commit = c.prepare("COMMIT");
    c.rollback = c.prepare("ROLLBACK");
    for (auto* stmt : {&c.insert_line, &c.insert_check, &c.insert_step, &c.sync_full, &c.sync_normal,
                       &c.count_confirms, &c.count_other_confirms, &c.select_lines, &c.begin, &c.commit,
                       &c.rollback}) {
        if (!*stmt)
            return fail(path_, c.db.lastError());
        (*stmt)->setForwardOnly(true);
    }
    return true;
}

void JournalStore::begin_batch()
{
    if (open_ && batch_depth_++ == 0 && !db_->begin->exec())
        fail(path_, db_->begin->lastError());
}

bool JournalStore::end_batch()
{
    if (!open_ || batch_depth_ == 0 || --batch_depth_ > 0)
        return open_;
    if (db_->commit->exec())
        return true;
    fail(path_, db_->commit->lastError());
    db_->rollback->exec();
    return false;
}

bool JournalStore::add_line(qint64 at_ms, const QString& message, const QString& line)
{
    if (!open_)
        return false;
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
                                     const QString& spread)
{
    if (!open_)
        return false;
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
    const bool written = q.exec();
    const QSqlError error = q.lastError();
    if (sync)
        db_->sync_normal->exec();
    if (!written)
        return fail(path_, error);
    return true;
}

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

std::optional<std::vector<JournalPurchase>> JournalStore::purchases_of(qint64 run) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery q(db_->db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT at_ms, currency, price FROM purchase_steps WHERE run = ? "
                             "AND step IN ('confirm', 'would_buy') ORDER BY id"));
    q.bindValue(0, run);
    if (!q.exec()) {
        fail(path_, q.lastError());
        return std::nullopt;
    }
    std::vector<JournalPurchase> purchases;
    while (q.next())
        purchases.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return purchases;
}

}  // namespace rx42
