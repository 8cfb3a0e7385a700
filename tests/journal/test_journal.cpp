// The trade journal on real files: what it keeps, who sees it, the modes of its files and what
// happens when it cannot be written or holds garbage.

#include "core/journal/journal_export.h"
#include "core/journal/journal_history.h"
#include "core/journal/notify_journal.h"
#include "core/journal/journal_store.h"
#include "core/journal/replay_report.h"
#include "core/settings/file_locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ordinary_user.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace rx42;

class JournalTest : public QObject {
    Q_OBJECT
private slots:
    void rows_and_the_hourly_count_across_two_handles();
    void older_journal_gains_the_new_columns();
    void history_reads_purchases_and_days_a_page_at_a_time();
    void files_are_owner_only_whatever_the_umask();
    void corrupt_file_is_set_aside_and_a_new_one_begun();
    void file_taken_away_is_noticed_and_opened_again_data();
    void file_taken_away_is_noticed_and_opened_again();
    void unwritable_place_is_reported();
    void day_ranges_data();
    void day_ranges();
    void period_ends_data();
    void period_ends();
    void export_of_lines();
};

void JournalTest::rows_and_the_hourly_count_across_two_handles()
{
    QTemporaryDir dir;
    const QString path =
        FileLocations::choose(dir.filePath(QStringLiteral("rx42")), [](const QString&) { return true; }).journal_path();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("rx42.journal.sqlite"));

    const qint64 now = 1'700'000'000'000;
    const qint64 hour = 3'600'000;
    auto first = JournalStore::open(path);
    QVERIFY2(first->is_open(), qPrintable(first->error()));
    QVERIFY(first->add_line(now - 10, QStringLiteral("Загружаем сайт"), QStringLiteral("Загружаем сайт 09:05:07 2021.03.17")));
    QVERIFY(first->add_purchase_step(now - 2 * hour, PurchaseStep::confirm, QStringLiteral("ETH"), QStringLiteral("1.0"), {}));
    QVERIFY(first->add_purchase_step(now - 60'000, PurchaseStep::confirm, QStringLiteral("ETH"), QStringLiteral("250880.00"),
                                     QStringLiteral("20.00")));
    // Steps that are not a confirming click do not count.
    for (PurchaseStep step : {PurchaseStep::buy_click, PurchaseStep::all_amount, PurchaseStep::would_buy})
        QVERIFY(first->add_purchase_step(now - 1000, step, QStringLiteral("ETH"), {}, {}));
    PriceCheckRow check{QStringLiteral("ETH"), QStringLiteral("250,900.00"), QStringLiteral("250,880.00"), QStringLiteral("140"),
                        QStringLiteral("212"), QStringLiteral("50,00"), 20, 30, QStringLiteral("20.00"),
                        QStringLiteral("спред мал"), {}};
    QVERIFY(first->add_price_check(now - 5, check));

    // A second handle on the same file, as another process would have: a run of its own that
    // sees the first one's rows at once.
    auto second = JournalStore::open(path);
    QVERIFY2(second->is_open(), qPrintable(second->error()));
    QVERIFY(second->run_id() != first->run_id());
    QCOMPARE(second->confirmations_since(now - hour, false), std::optional<int>(1));
    QCOMPARE(second->confirmations_since(now - hour, true), std::optional<int>(1));
    QCOMPARE(first->confirmations_since(now - hour, true), std::optional<int>(0));
    QCOMPARE(second->confirmations_since(now - 3 * hour, false), std::optional<int>(2));
    QVERIFY(second->add_purchase_step(now, PurchaseStep::confirm, QStringLiteral("BNB"), {}, {}));
    QCOMPARE(first->confirmations_since(now - hour, true), std::optional<int>(1));

    QVERIFY(second->add_line(now + 10, QStringLiteral("Меняем тип валюты"), QStringLiteral("Меняем тип валюты 09:05:08 2021.03.17")));
    const auto lines = first->lines_between(now - 10, now + 11);
    QVERIFY(lines);
    QCOMPARE(int(lines->size()), 2);
    QCOMPARE(lines->at(0).message, QStringLiteral("Загружаем сайт"));
    QCOMPARE(lines->at(0).run, first->run_id());
    QCOMPARE(lines->at(1).run, second->run_id());
    QCOMPARE(first->lines_between(now - 9, now + 10)->size(), std::size_t(0));
}

// A journal an older program wrote has no amount or note in its purchase steps: opened, it gains
// both (NULL in its old rows), keeps its rows, tells its dry purchases from its live ones by their
// step, and an older program can go on writing the columns it names. A cancelled chain is no
// confirming click for the hourly limit.
void JournalTest::older_journal_gains_the_new_columns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const qint64 now = 1'700'000'000'000;
    const auto exec_all = [&](const QStringList& statements) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    };
    const auto select = [&](const QString& sql) {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                out << q.value(0).toString() + u'|' + (q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return out;
    };
    exec_all({QStringLiteral("CREATE TABLE runs(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, pid INTEGER)"),
              QStringLiteral("CREATE TABLE purchase_steps(id INTEGER PRIMARY KEY, run INTEGER NOT NULL, at_ms INTEGER "
                             "NOT NULL, currency TEXT, step TEXT NOT NULL, price TEXT, spread TEXT)"),
              QStringLiteral("INSERT INTO runs(started_ms, pid) VALUES(%1, 1)").arg(now - 100000),
              QStringLiteral("INSERT INTO purchase_steps(run, at_ms, currency, step, price, spread) VALUES(1, %1, "
                             "'ETH', 'confirm', '95.00', '1.00')")
                  .arg(now - 90000),
              QStringLiteral("INSERT INTO purchase_steps(run, at_ms, currency, step, price, spread) VALUES(1, %1, "
                             "'ETH', 'would_buy', '94.00', '2.00')")
                  .arg(now - 80000)});
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    for (int open = 0; open < 2; ++open) {  // the second open finds the columns there
        auto journal = JournalStore::open(path);
        QVERIFY2(journal->is_open(), qPrintable(journal->error()));
        if (open == 0) {
            QVERIFY(journal->add_purchase_step(now - 1000, PurchaseStep::confirm, QStringLiteral("ETH"),
                                               QStringLiteral("95.50"), QStringLiteral("0.50"),
                                               QStringLiteral("5000.00")));
            QVERIFY(journal->add_purchase_step(now - 500, PurchaseStep::cancel, QStringLiteral("ETH"),
                                               QStringLiteral("95.50"), {}, {}, QStringLiteral("цена изменилась")));
            QCOMPARE(journal->confirmations_since(now - 200000, false), std::optional<int>(2));
        }
        const auto purchases = journal->purchases_of(1);
        QVERIFY(purchases);
        QCOMPARE(int(purchases->size()), 2);
        QVERIFY(!(*purchases)[0].dry_run);
        QVERIFY((*purchases)[1].dry_run);
    }
    QCOMPARE(select(QStringLiteral("SELECT step, amount FROM purchase_steps ORDER BY id")),
             (QStringList{"confirm|NULL", "would_buy|NULL", "confirm|5000.00", "cancel|NULL"}));
    QCOMPARE(select(QStringLiteral("SELECT step, note FROM purchase_steps WHERE step = 'cancel'")),
             QStringList{"cancel|цена изменилась"});
    // An older program names its columns and goes on writing.
    exec_all({QStringLiteral("INSERT INTO purchase_steps(run, at_ms, currency, step, price, spread) VALUES(1, %1, "
                             "'BTC', 'confirm', '1.00', '0.10')")
                  .arg(now)});
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    QCOMPARE(select(QStringLiteral("SELECT currency, amount FROM purchase_steps ORDER BY id DESC LIMIT 1")),
             QStringList{"BTC|NULL"});
}

// The history of three days of two runs, read back a page at a time: purchase chains of every
// kind, the newest first, with the payment the journal holds for a live one; per day the checks,
// the purchases, the money spent where known and the best spread; days without rows skipped.
void JournalTest::history_reads_purchases_and_days_a_page_at_a_time()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    JournalHistory history(path);
    QVERIFY(!history.purchases_before(std::nullopt));  // no journal: an error, and no file made
    QVERIFY(history.error().contains(path));
    QVERIFY(!QFileInfo::exists(path));

    const QDate first(2026, 12, 11);
    const auto at = [&](int day, int hour, int minute = 0) {
        return QDateTime(first.addDays(day), QTime(hour, minute)).toMSecsSinceEpoch();
    };
    const auto check = [](const QString& spread) {
        PriceCheckRow row;
        row.currency = QStringLiteral("ETH");
        row.sell_text = QStringLiteral("96,00");
        row.buy_text = QStringLiteral("95,00");
        row.spread = spread;
        row.decision = QStringLiteral("спред мал");
        return row;
    };
    qint64 paid_id = 0;
    {
        auto journal = JournalStore::open(path);
        QVERIFY(journal->add_price_check(at(0, 9), check(QStringLiteral("0.40"))));
        QVERIFY(journal->add_price_check(at(0, 10), check(QStringLiteral("1.00"))));
        QVERIFY(journal->add_purchase_step(at(0, 10, 1), PurchaseStep::confirm, QStringLiteral("ETH"),
                                           QStringLiteral("95.00"), QStringLiteral("1.00"), QStringLiteral("5000.00")));
        auto payments = NotifyJournal::open(path, journal->run_id());
        PurchaseEvent bought;
        bought.currency = QStringLiteral("ETH");
        bought.confirmed_at = QDateTime::fromMSecsSinceEpoch(at(0, 10, 1));
        bought.pay_by = bought.confirmed_at.addSecs(15 * 60);
        paid_id = payments->add_unpaid(bought, false);
        QVERIFY(paid_id > 0);
        QVERIFY(payments->mark_paid(paid_id, at(0, 10, 9), QStringLiteral("telegram")));
        // Day 2 has nothing; day 3: a dry run's purchase and a cancelled chain of another run.
    }
    {
        auto journal = JournalStore::open(path);
        QVERIFY(journal->add_price_check(at(2, 8), check(QString())));  // no spread: not the best
        QVERIFY(journal->add_price_check(at(2, 8, 5), check(QStringLiteral("-0.50"))));
        QVERIFY(journal->add_purchase_step(at(2, 8, 6), PurchaseStep::would_buy, QStringLiteral("BTC"),
                                           QStringLiteral("1.00"), {}));
        QVERIFY(journal->add_purchase_step(at(2, 8, 7), PurchaseStep::cancel, QStringLiteral("ETH"),
                                           QStringLiteral("95.00"), {}, {}, QStringLiteral("цена изменилась")));
        QVERIFY(journal->add_purchase_step(at(2, 9), PurchaseStep::confirm, QStringLiteral("ETH"),
                                           QStringLiteral("95.10"), {}));  // no amount read
        auto payments = NotifyJournal::open(path, journal->run_id());
        PurchaseEvent unpaid;
        unpaid.currency = QStringLiteral("ETH");
        unpaid.confirmed_at = QDateTime::fromMSecsSinceEpoch(at(2, 9));
        unpaid.pay_by = unpaid.confirmed_at.addSecs(15 * 60);
        QVERIFY(payments->add_unpaid(unpaid, false) > 0);
        QVERIFY(journal->add_purchase_step(at(2, 9, 1), PurchaseStep::confirm, QStringLiteral("ETH"),
                                           QStringLiteral("95.20"), {}, QStringLiteral("700.50")));
    }

    const auto page1 = history.purchases_before(std::nullopt, 3);
    QVERIFY2(page1, qPrintable(history.error()));
    QCOMPARE(int(page1->size()), 3);
    QCOMPARE((*page1)[0].price, QStringLiteral("95.20"));
    QVERIFY(!(*page1)[0].payment_known);  // a purchase the journal has no payment of
    QCOMPARE(history_payment_text((*page1)[0], at(2, 10)), QStringLiteral("—"));
    QCOMPARE((*page1)[1].kind, HistoryPurchase::Kind::live);
    QCOMPARE((*page1)[1].amount, QString());
    QCOMPARE(history_payment_text((*page1)[1], at(2, 10)),
             QStringLiteral("не оплачено, срок %1 (прошёл)")
                 .arg(QDateTime::fromMSecsSinceEpoch(at(2, 9, 15)).toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    QCOMPARE((*page1)[2].kind, HistoryPurchase::Kind::cancelled);
    QCOMPARE((*page1)[2].note, QStringLiteral("цена изменилась"));
    const auto page2 = history.purchases_before(HistoryCursor{page1->back().at_ms, page1->back().id}, 3);
    QVERIFY(page2);
    QCOMPARE(int(page2->size()), 2);
    QCOMPARE((*page2)[0].kind, HistoryPurchase::Kind::dry);
    QCOMPARE(history_payment_text((*page2)[0], at(2, 10)), QStringLiteral("—"));
    QCOMPARE((*page2)[1].amount, QStringLiteral("5000.00"));
    QCOMPARE(history_payment_text((*page2)[1], at(2, 10)),
             QStringLiteral("оплачено %1 (telegram)")
                 .arg(QDateTime::fromMSecsSinceEpoch(at(0, 10, 9)).toString(QStringLiteral("dd.MM.yyyy HH:mm"))));

    const auto days = history.days_until(first.addDays(30));
    QVERIFY2(days, qPrintable(history.error()));
    QCOMPARE(int(days->size()), 2);  // the day without rows is skipped
    const HistoryDay& third = (*days)[0];
    QCOMPARE(third.day, first.addDays(2));
    QCOMPARE(third.checks, 2);
    QCOMPARE(third.purchases, 2);
    QCOMPARE(third.dry_purchases, 1);
    QCOMPARE(third.cancelled, 1);
    QCOMPARE(third.amounts_known, 1);
    QCOMPARE(history_spent_text(third), QStringLiteral("700.50 (сумма известна у 1 из 2 покупок)"));
    QCOMPARE(third.best_spread, QStringLiteral("-0.50"));
    const HistoryDay& day1 = (*days)[1];
    QCOMPARE(day1.day, first);
    QCOMPARE(day1.checks, 2);
    QCOMPARE(history_spent_text(day1), QStringLiteral("5000.00"));
    QCOMPARE(day1.best_spread, QStringLiteral("1.00"));
    // From a day back: that day first; a page of one day.
    const auto from_second = history.days_until(first.addDays(1), 1);
    QVERIFY(from_second);
    QCOMPARE(int(from_second->size()), 1);
    QCOMPARE(from_second->front().day, first);

    const QByteArray bytes = history_csv(*page1, *days);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes.mid(3));
    QVERIFY2(csv.startsWith(QStringLiteral("\"время\";\"запуск\";")), qPrintable(csv.left(40)));
    QVERIFY(csv.contains(QStringLiteral("\"2026-12-13\";\"2\";\"2\";\"1\";\"1\";\"700.50\";\"1\";\"-0.50\"\r\n")));
}

void JournalTest::files_are_owner_only_whatever_the_umask()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.journal.sqlite"));
    const QString loose = dir.filePath(QStringLiteral("loose.journal.sqlite"));
    const mode_t old_mask = ::umask(0);
    {
        // One made by the journal, and one that an earlier copy left open to everyone.
        auto made = JournalStore::open(fresh);
        QVERIFY2(made->is_open(), qPrintable(made->error()));
        QVERIFY(made->add_line(1, QStringLiteral("a"), QStringLiteral("a 00:00:00 2021.01.01")));
        made.reset();
        QVERIFY(QFile::setPermissions(fresh, QFile::Permissions(0x7777)));
        QVERIFY(QFile::copy(fresh, loose));
        QVERIFY(QFile::setPermissions(loose, QFile::Permissions(0x6666)));
        QFile wal(loose + QStringLiteral("-wal"));
        QVERIFY(wal.open(QIODevice::WriteOnly));
        wal.close();
        QVERIFY(QFile::setPermissions(wal.fileName(), QFile::Permissions(0x6666)));

        auto again = JournalStore::open(fresh);
        auto reopened = JournalStore::open(loose);
        QVERIFY2(reopened->is_open(), qPrintable(reopened->error()));
        QVERIFY(reopened->add_line(2, QStringLiteral("b"), QStringLiteral("b 00:00:00 2021.01.01")));
        QVERIFY(again->add_line(2, QStringLiteral("b"), QStringLiteral("b 00:00:00 2021.01.01")));
        for (const QString& base : {fresh, loose}) {
            for (const char* side : {"", "-wal", "-shm"}) {
                const QString file = base + QLatin1String(side);
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                struct stat st {};
                QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
                QVERIFY2((st.st_mode & 07777) == 0600, qPrintable(file + QStringLiteral(" mode %1").arg(st.st_mode & 07777, 0, 8)));
            }
        }
    }
    ::umask(old_mask);
}

void JournalTest::corrupt_file_is_set_aside_and_a_new_one_begun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const QByteArray garbage = QByteArray("this is no database, but someone's only record\n").repeated(200);
    const QDateTime last_written = QDateTime::currentDateTime().addSecs(-600);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(last_written, QFileDevice::FileModificationTime));
    }
    QString aside;
    auto journal = JournalStore::open(path, &aside);
    QVERIFY2(journal->is_open(), qPrintable(journal->error()));
    QVERIFY(aside.startsWith(path + QStringLiteral(".corrupt-")));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    QVERIFY(journal->add_line(1, QStringLiteral("a"), QStringLiteral("a 00:00:00 2021.01.01")));
    QCOMPARE(journal->lines_between(0, 10)->size(), std::size_t(1));

    // A sound file is never set aside. The purchases of the one set aside are not in it: the new
    // journal says so up to that file's last change, also when it is opened again.
    journal.reset();
    aside.clear();
    journal = JournalStore::open(path, &aside);
    QVERIFY(journal->is_open());
    QVERIFY(aside.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).size(), 1);
    const qint64 until = last_written.toMSecsSinceEpoch();
    const auto gaps = journal->gaps_since(until - 1);
    QVERIFY(gaps);
    QCOMPARE(int(gaps->size()), 1);
    QCOMPARE(gaps->front().until_ms, until);
    QVERIFY(gaps->front().cause == GapCause::set_aside);
    QCOMPARE(gaps->front().file, kept.fileName());
    QCOMPARE(journal->gaps_since(until)->size(), std::size_t(0));
}

namespace {

// A journal of its own at `path` with one protocol line, closed again.
bool other_journal(const QString& path, const QString& message)
{
    auto other = JournalStore::open(path);
    return other->is_open() && other->add_line(1, message, message);
}

QStringList messages_of(const JournalStore& journal)
{
    QStringList out;
    for (const JournalLine& line : journal.lines_between(0, 10).value_or(std::vector<JournalLine>{}))
        out << line.message;
    return out;
}

}  // namespace

// The file is deleted, another one moved to its name, or another journal copied over it in
// place while the store writes it: the store notices before the next purchase step, and the
// journal at the path is opened again (or begun) with a gap, the lost log set aside rather than
// laid over whatever file now has the name.
void JournalTest::file_taken_away_is_noticed_and_opened_again_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("error");
    // The lines of the journal at the path, opened again; none: not known (a copy written over a
    // file SQLite has open in place is mixed with that file's log by SQLite's own checkpoints).
    QTest::addColumn<std::optional<QStringList>>("messages_after");
    QTest::addColumn<bool>("log_set_aside");
    QTest::newRow("deleted") << "delete" << "the file is gone" << std::optional(QStringList{}) << true;
    QTest::newRow("moved away") << "move away" << "the file is gone" << std::optional(QStringList{}) << true;
    QTest::newRow("another moved over it") << "move over" << "another file has taken the journal's name"
                                           << std::optional(QStringList{"other"}) << true;
    QTest::newRow("another copied over it in place") << "copy over" << "the file was written over"
                                                     << std::optional<QStringList>() << false;
}

void JournalTest::file_taken_away_is_noticed_and_opened_again()
{
    QFETCH(QString, action);
    QFETCH(QString, error);
    using Messages = std::optional<QStringList>;
    QFETCH(Messages, messages_after);
    QFETCH(bool, log_set_aside);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    QVERIFY(other_journal(other, QStringLiteral("other")));

    auto journal = JournalStore::open(path);
    QVERIFY2(journal->is_open(), qPrintable(journal->error()));
    QVERIFY(journal->add_line(1, QStringLiteral("mine"), QStringLiteral("mine")));
    QVERIFY(journal->add_purchase_step(2, PurchaseStep::buy_click, QStringLiteral("ETH"), {}, {}));
    QVERIFY(journal->is_file_in_place());

    if (action == QLatin1String("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (action == QLatin1String("move away")) {
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("elsewhere.sqlite"))));
    } else if (action == QLatin1String("move over")) {
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else {
        // cp other.sqlite rx42.journal.sqlite: the same inode, other contents.
        QFile from(other);
        QFile to(path);
        QVERIFY(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(to.write(from.readAll()) > 0);
    }
    // Rows still go in (into a file no one will read again), but the store knows.
    QVERIFY(journal->add_line(3, QStringLiteral("lost"), QStringLiteral("lost")));
    QVERIFY(!journal->is_file_in_place());
    QVERIFY2(journal->error().startsWith(path + QStringLiteral(": ") + error), qPrintable(journal->error()));

    QString set_aside;
    journal = JournalStore::reopen_lost(std::move(journal), 1000, &set_aside);
    QVERIFY2(journal->is_open(), qPrintable(journal->error()));
    QVERIFY(journal->is_file_in_place());
    const auto gaps = journal->gaps_since(999);
    QVERIFY(gaps && !gaps->empty());
    QVERIFY(gaps->front().cause == GapCause::lost);
    QCOMPARE(gaps->front().until_ms, qint64(1000));
    const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("rx42.journal.sqlite.lost-*-wal")});
    QCOMPARE(logs.size(), log_set_aside ? 1 : 0);
    if (log_set_aside) {
        QCOMPARE(gaps->front().file, dir.filePath(logs.value(0)));
        // The lost journal's log keeps what the file had not taken in yet.
        QFile log(gaps->front().file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("lost"));
    }
    if (messages_after)
        QCOMPARE(messages_of(*journal), *messages_after);
    QVERIFY(journal->add_purchase_step(4, PurchaseStep::confirm, QStringLiteral("ETH"), {}, {}));
    auto reader = JournalStore::open(path);
    QCOMPARE(reader->confirmations_since(0, false), std::optional<int>(1));
}

void JournalTest::unwritable_place_is_reported()
{
    QTemporaryDir dir;
    // A folder that is not there, and a "folder" that is a file: nothing can be created in either.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& path : {dir.filePath(QStringLiteral("missing/rx42.journal.sqlite")),
                                dir.filePath(QStringLiteral("plain/rx42.journal.sqlite"))}) {
        auto journal = JournalStore::open(path);
        QVERIFY(!journal->is_open());
        QVERIFY2(journal->error().startsWith(path + QStringLiteral(": ")), qPrintable(journal->error()));
        QVERIFY(!journal->add_line(1, QStringLiteral("a"), QStringLiteral("a")));
        QVERIFY(!journal->add_purchase_step(1, PurchaseStep::confirm, {}, {}, {}));
        QCOMPARE(journal->confirmations_since(0, false), std::nullopt);
    }
    // A read-only folder stops only a user without the administrator's rights: an ordinary user
    // shows it (as root, in a child process of that user).
    const QString folder = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rx42::testing::give_to_ordinary_user(dir.path()));
    QVERIFY(rx42::testing::give_to_ordinary_user(folder));
    const QString failure = rx42::testing::run_as_ordinary_user([folder]() -> QString {
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return QStringLiteral("the folder cannot be made read-only");
        auto journal = JournalStore::open(folder + QStringLiteral("/rx42.journal.sqlite"));
        const bool opened = journal->is_open();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return opened ? QStringLiteral("a journal was opened in a read-only folder") : QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void JournalTest::day_ranges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("range");  // "first last", empty: not understood
    QTest::newRow("one day") << " 2026.12.13 " << "2026-12-13 2026-12-13";
    QTest::newRow("two days") << "2026.12.01 - 2026.12.13" << "2026-12-01 2026-12-13";
    QTest::newRow("no blanks") << "2026.12.01-2026.12.13" << "2026-12-01 2026-12-13";
    QTest::newRow("backwards") << "2026.12.13 - 2026.12.01" << "";
    QTest::newRow("no such day") << "2026.02.30" << "";
    // The window's date format and ISO are taken as well.
    QTest::newRow("day as shown") << "13.12.2026" << "2026-12-13 2026-12-13";
    QTest::newRow("days as shown") << "1.12.2026 - 13.12.2026" << "2026-12-01 2026-12-13";
    QTest::newRow("ISO days") << "2026-12-01 - 2026-12-13" << "2026-12-01 2026-12-13";
    QTest::newRow("ISO days, no blanks") << "2026-12-01-2026-12-13" << "2026-12-01 2026-12-13";
    QTest::newRow("mixed") << "01.12.2026 - 2026-12-13" << "2026-12-01 2026-12-13";
    QTest::newRow("no such day as shown") << "31.11.2026" << "";
    QTest::newRow("a time of day") << "13.12.2026 09:30" << "";
    QTest::newRow("month first") << "12.13.2026" << "";
    QTest::newRow("trailing text") << "2026.12.13 x" << "";
}

void JournalTest::day_ranges()
{
    QFETCH(QString, text);
    QFETCH(QString, range);
    const std::optional<DayRange> got = parse_day_range(text);
    QCOMPARE(got ? got->first.toString(Qt::ISODate) + u' ' + got->last.toString(Qt::ISODate) : QString(), range);
    if (got) {
        // Whole local days, the last one included.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(got->from_ms()), got->first.startOfDay());
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(got->to_ms() - 1).date(), got->last);
    }
}

// The ends of a replay's period, as the tab's fields and --from / --to take them: the window's date
// format and ISO, a day alone as its start or (for the end) the next midnight.
void JournalTest::period_ends_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("end");
    QTest::addColumn<QString>("at");  // local, ISO; empty: refused
    QTest::newRow("day as shown") << "13.12.2026" << false << "2026-12-13T00:00:00";
    QTest::newRow("day as shown, end") << "13.12.2026" << true << "2026-12-14T00:00:00";
    QTest::newRow("as shown with a time") << " 13.12.2026 09:30 " << true << "2026-12-13T09:30:00";
    QTest::newRow("ISO day") << "2026-12-13" << false << "2026-12-13T00:00:00";
    QTest::newRow("ISO with seconds") << "2026-12-13 09:30:15" << false << "2026-12-13T09:30:15";
    QTest::newRow("ISO with T") << "2026-12-13T09:30" << false << "2026-12-13T09:30:00";
    QTest::newRow("no such hour") << "13.12.2026 25:00" << false << "";
    QTest::newRow("no such day") << "30.02.2026" << false << "";
    QTest::newRow("words") << "вчера" << false << "";
}

void JournalTest::period_ends()
{
    QFETCH(QString, text);
    QFETCH(bool, end);
    QFETCH(QString, at);
    const std::optional<qint64> ms = replay_date(text, end);
    QCOMPARE(ms ? QDateTime::fromMSecsSinceEpoch(*ms).toString(Qt::ISODate) : QString(), at);
}

// Lines of a chosen day from a journal that holds others too, as text and as CSV.
void JournalTest::export_of_lines()
{
    QTemporaryDir dir;
    auto journal = JournalStore::open(dir.filePath(QStringLiteral("rx42.journal.sqlite")));
    const QDateTime day(QDate(2026, 12, 13), QTime(0, 0));
    const struct {
        QDateTime when;
        QString message;
    } written[] = {{day.addSecs(-1), QStringLiteral("вчера")},
                   {day, QStringLiteral("Загружаем сайт")},
                   {day.addSecs(3600), QStringLiteral("Фейк-контроль - a;b")},
                   {day.addDays(1), QStringLiteral("завтра")}};
    for (const auto& w : written)
        QVERIFY(journal->add_line(w.when.toMSecsSinceEpoch(), w.message, w.message + w.when.toString(QStringLiteral(" hh:mm:ss yyyy.MM.dd"))));
    const auto lines = journal->lines_between(parse_day_range(QStringLiteral("2026.12.13"))->from_ms(),
                                              parse_day_range(QStringLiteral("2026.12.13"))->to_ms());
    QVERIFY(lines);
    QCOMPARE(QString::fromUtf8(journal_lines_text(*lines)),
             QStringLiteral("Загружаем сайт 00:00:00 2026.12.13\nФейк-контроль - a;b 01:00:00 2026.12.13\n"));
    const QString run = QString::number(journal->run_id());
    QCOMPARE(journal_lines_csv(*lines),
             (QStringLiteral("\uFEFF\"дата\";\"время\";\"запуск\";\"событие\"\r\n\"2026-12-13\";\"00:00:00\";\"") + run
              + QStringLiteral("\";\"Загружаем сайт\"\r\n\"2026-12-13\";\"01:00:00\";\"") + run
              + QStringLiteral("\";\"Фейк-контроль - a;b\"\r\n"))
                 .toUtf8());
}

QTEST_GUILESS_MAIN(JournalTest)
#include "test_journal.moc"
