/*
 * Records notification outcomes, and confirmed purchases waiting to be paid, in an SQLite file
 * through a Qt SQL connection that each object names for itself in its constructor and removes in
 * its destructor. open() sets the lock wait, write-ahead logging and full sync, creates the tables
 * and index if absent and narrows the file modes; open_ turns true only after every schema
 * statement succeeded, and while it is false every other method answers false, 0 or nullopt. Each
 * call records a failure in error_ through fail() and clears error_ on success. day() reads
 * JournalStore's price_checks and purchase_steps tables in the same file, so it gives nullopt
 * where the file lacks them.
 */
#include "core/journal/notify_journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace rx42 {

namespace {

// Run in this order at every open; IF NOT EXISTS makes them do nothing on a file that already has
// the tables. The index matches the practice and paid_ms filter of unpaid().
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
    "channel TEXT NOT NULL, event TEXT NOT NULL, outcome TEXT NOT NULL, detail TEXT, text TEXT)",
    "CREATE TABLE IF NOT EXISTS payments(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, confirmed_ms INTEGER NOT NULL, "
    "pay_by_ms INTEGER NOT NULL, currency TEXT, price TEXT, amount TEXT, spread TEXT, "
    "practice INTEGER NOT NULL DEFAULT 0, paid_ms INTEGER, paid_how TEXT)",
    "CREATE INDEX IF NOT EXISTS payments_unpaid ON payments(practice, paid_ms)",
};

// Prefers the driver's own message and falls back to Qt's, never returning an empty text, so
// error() always says something after a failure.
QString error_text(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

}  // namespace

NotifyJournal::NotifyJournal(QString path, qint64 run)
    : path_(std::move(path))
    , run_(run)
{
    // Qt keys connections by name, so a process-wide counter gives each object its own name
    // (rx42-notify-journal-1, -2, ...) and two journals never share or replace one connection.
    static std::atomic<int> count{0};
    connection_ = QStringLiteral("rx42-notify-journal-%1").arg(++count);
}

std::unique_ptr<NotifyJournal> NotifyJournal::open(const QString& path, qint64 run)
{
    // Returned even when the open fails, with open_ still false, so callers never get null.
    std::unique_ptr<NotifyJournal> journal(new NotifyJournal(path, run));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), journal->connection_);
    db.setDatabaseName(path);
    if (!db.open()) {
        journal->fail(QStringLiteral("open"), error_text(db.lastError()));
        return journal;
    }
    QSqlQuery q(db);
    // busy_timeout lets a statement wait up to 5000 ms for a lock held by another connection to
    // the file instead of failing at once. Each statement here commits on its own, and
    // synchronous=FULL syncs that commit before exec returns.
    for (const char* sql : {"PRAGMA busy_timeout=5000", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
        q.exec(QString::fromLatin1(sql));
    for (const char* sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql))) {
            journal->fail(QStringLiteral("schema"), error_text(q.lastError()));
            return journal;
        }
    }
    // The same owner-only modes as JournalStore's files.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    journal->open_ = true;
    return journal;
}

NotifyJournal::~NotifyJournal()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool NotifyJournal::fail(const QString& what, const QString& why) const
{
    error_ = what + QStringLiteral(": ") + why;
    return false;
}

bool NotifyJournal::add_notification(qint64 at_ms, const QString& channel, const QString& event,
                                     const QString& outcome, const QString& detail, const QString& text)
{
    if (!open_)
        return false;
    // With false, database() hands back the connection as it is and does not try to open it.
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("INSERT INTO notifications(run, at_ms, channel, event, outcome, detail, text) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value : {QVariant(run_), QVariant(at_ms), QVariant(channel), QVariant(event),
                                  QVariant(outcome), QVariant(detail), QVariant(text)})
        q.addBindValue(value);
    if (!q.exec())
        return fail(QStringLiteral("notifications"), error_text(q.lastError()));
    error_.clear();
    return true;
}

qint64 NotifyJournal::add_unpaid(const PurchaseEvent& purchase, bool practice)
{
    if (!open_)
        return 0;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("INSERT INTO payments(run, confirmed_ms, pay_by_ms, currency, price, amount, spread, "
                             "practice) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
    // Times are stored as milliseconds since the epoch and practice as 1 or 0, the form unpaid()
    // reads back and filters on.
    for (const QVariant& value :
         {QVariant(run_), QVariant(purchase.confirmed_at.toMSecsSinceEpoch()), QVariant(purchase.pay_by.toMSecsSinceEpoch()),
          QVariant(purchase.currency), QVariant(purchase.price), QVariant(purchase.amount), QVariant(purchase.spread),
          QVariant(practice ? 1 : 0)})
        q.addBindValue(value);
    if (!q.exec()) {
        fail(QStringLiteral("payments"), error_text(q.lastError()));
        return 0;
    }
    error_.clear();
    // This id is what unpaid() returns in PurchaseEvent::id and what mark_paid() takes.
    return q.lastInsertId().toLongLong();
}

bool NotifyJournal::mark_paid(qint64 id, qint64 at_ms, const QString& how)
{
    if (!open_)
        return false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // The paid_ms IS NULL condition keeps the first payment: marking the same id again changes no
    // row, so the call returns false with error() empty.
    q.prepare(QStringLiteral("UPDATE payments SET paid_ms = ?, paid_how = ? WHERE id = ? AND paid_ms IS NULL"));
    q.addBindValue(at_ms);
    q.addBindValue(how);
    q.addBindValue(id);
    if (!q.exec())
        return fail(QStringLiteral("payments"), error_text(q.lastError()));
    error_.clear();
    return q.numRowsAffected() == 1;
}

std::optional<std::vector<PurchaseEvent>> NotifyJournal::unpaid(bool practice) const
{
    if (!open_)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Oldest confirmation first; the id breaks ties between purchases confirmed in the same
    // millisecond.
    q.prepare(QStringLiteral("SELECT id, confirmed_ms, pay_by_ms, currency, price, amount, spread FROM payments "
                             "WHERE practice = ? AND paid_ms IS NULL ORDER BY confirmed_ms, id"));
    q.addBindValue(practice ? 1 : 0);
    if (!q.exec()) {
        fail(QStringLiteral("payments"), error_text(q.lastError()));
        return std::nullopt;
    }
    std::vector<PurchaseEvent> rows;
    while (q.next()) {
        PurchaseEvent p;
        p.id = q.value(0).toLongLong();
        p.confirmed_at = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong());
        p.pay_by = QDateTime::fromMSecsSinceEpoch(q.value(2).toLongLong());
        p.currency = q.value(3).toString();
        p.price = q.value(4).toString();
        p.amount = q.value(5).toString();
        p.spread = q.value(6).toString();
        rows.push_back(std::move(p));
    }
    return rows;
}

std::optional<NotifyJournal::Day> NotifyJournal::day(qint64 from_ms, qint64 to_ms) const
{
    if (!open_)
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    Day day;
    QSqlQuery q(db);
    // CAST makes MAX compare numbers, not texts: spreads "1.5" and "12.25" give 12.25, where text
    // order would pick "1.5". In SQLite an empty spread text casts to 0.0.
    q.prepare(QStringLiteral("SELECT COUNT(*), MAX(CAST(spread AS REAL)) FROM price_checks "
                             "WHERE at_ms >= ? AND at_ms < ?"));
    q.addBindValue(from_ms);
    q.addBindValue(to_ms);
    // COUNT(*) always yields one row, so next() fails here only when the query itself did.
    if (!q.exec() || !q.next()) {
        fail(QStringLiteral("price_checks"), error_text(q.lastError()));
        return std::nullopt;
    }
    day.checks = q.value(0).toInt();
    // MAX is NULL only when no check fell in the range; otherwise it is shown with two decimals,
    // 3.456 as "3.46".
    if (!q.value(1).isNull())
        day.best_spread = QString::number(q.value(1).toDouble(), 'f', 2);
    QSqlQuery p(db);
    // Only "confirm" rows count, so a dry run's "would_buy" is left out; the range is half-open,
    // as for the checks above.
    p.prepare(QStringLiteral("SELECT COUNT(*) FROM purchase_steps WHERE step = 'confirm' AND at_ms >= ? AND at_ms < ?"));
    p.addBindValue(from_ms);
    p.addBindValue(to_ms);
    if (!p.exec() || !p.next()) {
        fail(QStringLiteral("purchase_steps"), error_text(p.lastError()));
        return std::nullopt;
    }
    day.purchases = p.value(0).toInt();
    return day;
}

}  // namespace rx42
