// The robot with a real trade journal file: what reaches the journal and when, the hourly limit
// across two runs on one journal, a journal that cannot be written, and one deleted, replaced or
// damaged under the robot.

#include "automation_rig.h"
#include "test_automation.h"

#include "core/automation/page_scripts.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;
using rx42::testing::ScriptedPage;

namespace {

// A robot with "автомат" and "автопокупка" ticked, a threshold of 0,50, ETH alone in the
// rotation and an offer that passes the check; its journal is `path`.
struct JournalRig : AutomationRig {
    explicit JournalRig(const QString& path, int max_hour = 0)
    {
        arm_to_buy();
        limits.se_max_hour.set_value(max_hour);
        tick({"ETH"});
        offer("ETH", "96,00", "95,00", "12", "15");
        std::unique_ptr<JournalStore> journal = JournalStore::open(path, &set_aside);
        robot.attach_journal(std::move(journal), set_aside);
    }
    QString set_aside;
    // Search, then time for a whole pass and the purchase chain (40 s at most); the cycle that goes
    // on after a purchase is stopped there.
    void run_cycle()
    {
        const int before = robot.purchases().in_session();
        robot.start_cycle();
        for (int step = 0; step < 400 && robot.purchases().in_session() == before; ++step)
            clock.advance(100);
        if (robot.purchases().in_session() > before) {
            for (WindowTimer* t : all_timers())
                t->disable();
        }
    }
    int confirms() const { return int(page.received_names().count(QStringLiteral("confirm"))); }
    // The clicks of the purchase chain the page received, in order.
    QStringList chain_clicks() const
    {
        QStringList out;
        for (const QString& name : page.received_names()) {
            if (name == QLatin1String("offer buy") || name == QLatin1String("all amount") || name == QLatin1String("confirm"))
                out << name;
        }
        return out;
    }
    // The robot's own connection to its journal, on which a test sets SQLite's own limits.
    QSqlDatabase journal_connection()
    {
        const QString path = robot.journal_store() ? robot.journal_store()->path() : QString();
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (!name.startsWith(QLatin1String("rx42-journal-")) || name.contains(QLatin1String("checkpoint")))
                continue;
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen() && db.databaseName() == path)
                return db;
        }
        return {};
    }
    bool journal_pragma(const QString& pragma)
    {
        QSqlQuery q(journal_connection());
        return q.exec(QStringLiteral("PRAGMA ") + pragma);
    }
};

// Rows of one query on the journal file, each row's columns joined by "|".
QStringList rows(const QString& path, const QString& sql)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                out << q.lastError().text();
            while (q.next()) {
                QStringList columns;
                for (int i = 0; i < q.record().count(); ++i)
                    columns << q.value(i).toString();
                out << columns.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return out;
}

}  // namespace

void JournalRecordsTest::rows_precede_what_is_shown_and_sent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    JournalRig rig(path);
    // Each line, when it is shown, is in the file already (read by another connection); and so is
    // the confirming click's row when the click reaches the page.
    QStringList missing;
    rig.robot.protocol().set_line_listener([&](const QString& line) {
        if (!rows(path, QStringLiteral("SELECT line FROM protocol")).contains(line))
            missing << line;
    });
    int confirm_rows_at_click = -1;
    rig.robot.on_script_sent = [&](const QString&) {
        if (rig.page.received_names().value(rig.page.received_names().size() - 1) == QStringLiteral("confirm")
            && confirm_rows_at_click < 0)
            confirm_rows_at_click =
                rows(path, QStringLiteral("SELECT count(*) FROM purchase_steps WHERE step = 'confirm'")).value(0).toInt();
    };

    rig.run_cycle();

    QCOMPARE(rig.confirms(), 1);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    QCOMPARE(confirm_rows_at_click, 1);
    QCOMPARE(rows(path, QStringLiteral("SELECT message FROM protocol ORDER BY id")), rig.messages());
    QCOMPARE(rows(path, QStringLiteral("SELECT step, currency, price, spread FROM purchase_steps ORDER BY id")),
             (QStringList{"buy_click|ETH|95.00|1.00", "all_amount|ETH|95.00|1.00", "confirm|ETH|95.00|1.00"}));
    // The check: enough to decide it again with another threshold or fake band.
    QCOMPARE(rows(path, QStringLiteral("SELECT currency, sell_text, buy_text, sell_orders, buy_orders, threshold, "
                                       "fake_low, fake_high, spread, decision FROM price_checks")),
             QStringList{"ETH|96,00|95,00|12|15|0,50|20|30|1.00|покупка"});
}

// Every purchase chain leaves its row, saying dry or live by its step: the confirming click with
// the amount the form showed ("1,500.00" on the page, a plain decimal in the row; NULL when none
// could be read), a dry run's "would_buy", a chain cancelled by the price's re-check as "cancel" or
// "would_cancel" with why. The protocol line of a live purchase says the amount, or that there was
// none, and the pay-by time.
void JournalRecordsTest::purchase_rows_say_dry_or_live_data()
{
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<std::optional<QString>>("pay_field");  // what the all-amount click fills; none: no field
    QTest::addColumn<QString>("price_then");                // the offer's price at the re-check
    QTest::addColumn<QString>("row");                       // step|price|amount|note
    QTest::addColumn<QString>("line");                      // the protocol's line about it

    const std::optional<QString> none;
    const QString moved = QStringLiteral("цена изменилась: было 95,00, стало 95,50");
    QTest::newRow("live, amount read") << false << std::optional<QString>("1,500.00") << "95,00"
                                       << "confirm|95.00|1500.00|"
                                       << "Куплено: ETH по 95.00, 1500.00 RUB, оплатить до 09:20";
    QTest::newRow("live, no pay field") << false << none << "95,00" << "confirm|95.00||"
                                        << "Куплено: ETH по 95.00, сумма не прочитана, оплатить до 09:20";
    QTest::newRow("live, pay field left empty") << false << std::optional<QString>("") << "95,00"
                                                << "confirm|95.00||"
                                                << "Куплено: ETH по 95.00, сумма не прочитана, оплатить до 09:20";
    QTest::newRow("dry run") << true << std::optional<QString>("1,500.00") << "95,00" << "would_buy|95.00||"
                             << "Пробный прогон - купили бы ETH по цене 95.00, спред 1.00";
    QTest::newRow("live, price moved") << false << std::optional<QString>("1,500.00") << "95,50"
                                       << "cancel|95.00||" + moved << "Покупка отменена - " + moved;
    QTest::newRow("dry run, price moved") << true << std::optional<QString>("1,500.00") << "95,50"
                                          << "would_cancel|95.00||" + moved << "Покупка отменена - " + moved;
}

void JournalRecordsTest::purchase_rows_say_dry_or_live()
{
    QFETCH(bool, dry_run);
    QFETCH(std::optional<QString>, pay_field);
    QFETCH(QString, price_then);
    QFETCH(QString, row);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    JournalRig rig(path);
    rig.limits.chbx_dry_run.set_checked(dry_run);
    rig.page.set_all_amount(pay_field);
    // The price moves once the chain asked the page's view at the offer's buy click.
    rig.robot.on_script_sent = [&](const QString& code) {
        if (code == rx42::page_scripts::view_marks_script()
            && !rig.messages().filter(QStringLiteral("запускаем покупку")).isEmpty())
            rig.page.set_price("ETH", ScriptedPage::View::Buy, price_then);
    };
    rig.robot.start_cycle();
    for (int step = 0; step < 400 && rows(path, "SELECT count(*) FROM purchase_steps WHERE step IN "
                                                "('confirm', 'would_buy', 'cancel', 'would_cancel')")
                                             .value(0)
                                             .toInt()
                                         == 0;
         ++step)
        rig.clock.advance(100);

    QCOMPARE(rows(path, "SELECT step, price, amount, note FROM purchase_steps WHERE step NOT IN ('buy_click', "
                        "'all_amount')"),
             QStringList{row});
    QVERIFY2(rig.messages().contains(line), qPrintable(rig.messages().join(u'\n')));
    // Only a live chain clicks; a dry run's row stands for clicks that were never sent.
    QCOMPARE(rows(path, "SELECT count(*) FROM purchase_steps WHERE step IN ('buy_click', 'all_amount')").value(0),
             QString::number(dry_run ? 0 : 2));
    QCOMPARE(rig.page.clicks().contains("offer buy"), !dry_run);
}

// On start the protocol shows the last lines of the run before, marked as such; they are shown
// only: the journal does not get them again and this run's records (the export) do not hold them.
void JournalRecordsTest::previous_run_lines_are_shown_not_recorded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    QStringList earlier;
    {
        JournalRig first(path);
        first.robot.show_previous_run_lines(3);  // the first run: nothing before it
        QCOMPARE(first.messages(), QStringList{});
        for (int i = 1; i <= 5; ++i)
            first.robot.writelog(QStringLiteral("строка %1").arg(i));
        earlier = first.ui.mmo_log.lines();
    }
    const int rows_before = rows(path, QStringLiteral("SELECT count(*) FROM protocol")).value(0).toInt();
    JournalRig second(path);
    second.robot.writelog(QStringLiteral("новый запуск"));
    second.robot.show_previous_run_lines(3);

    const QStringList shown = second.ui.mmo_log.lines();
    QCOMPARE(shown.size(), 6);
    QCOMPARE(shown[0], QStringLiteral("новый запуск 09:05:07 2021.03.17"));
    QVERIFY2(shown[1].startsWith(QStringLiteral("----- Предыдущий запуск (начат ")), qPrintable(shown[1]));
    QCOMPARE(shown.mid(2, 3), (QStringList{"[пред.] " + earlier[2], "[пред.] " + earlier[3], "[пред.] " + earlier[4]}));
    QCOMPARE(shown[5], QStringLiteral("----- Конец строк предыдущего запуска -----"));
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM protocol")).value(0).toInt(), rows_before + 1);
    QCOMPARE(int(second.robot.session_record().records().size()), 1);
}

void JournalRecordsTest::hourly_limit_counts_other_runs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    {
        JournalRig first(path, 1);
        first.run_cycle();
        QCOMPARE(first.confirms(), 1);
    }
    // A second run within the hour buys nothing; an hour after the first purchase it buys.
    JournalRig second(path, 1);
    second.now = second.now.addSecs(59 * 60);
    second.run_cycle();
    QCOMPARE(second.confirms(), 0);
    QVERIFY2(second.messages().contains(QStringLiteral("Покупка отклонена - предел покупок за час: 1")),
             qPrintable(second.messages().join(u'\n')));

    JournalRig third(path, 1);
    third.now = third.now.addSecs(61 * 60);
    third.run_cycle();
    QCOMPARE(third.confirms(), 1);
}

void JournalRecordsTest::unwritable_journal_stops_purchases()
{
    QTemporaryDir dir;
    JournalRig rig(dir.filePath(QStringLiteral("missing/rx42.journal.sqlite")));
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    rig.clock.advance(0);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.value(0).startsWith(QStringLiteral("Журнал сделок не записывается (") + dir.path()),
             qPrintable(rig.dialogs.messages.value(0)));

    // Ticked again by hand: the next line that cannot be written unticks it again, and the chain
    // stops before its first click.
    rig.ui.chbx_autobuy.set_checked(true);
    rig.run_cycle();
    QCOMPARE(rig.chain_clicks(), QStringList{});
    QVERIFY(rig.messages().contains(QStringLiteral("Покупка остановлена - журнал сделок не записывается")));
    // Nor does the confirming button pressed by hand send a click without its row.
    rig.ui.chbx_autobuy.set_checked(true);
    rig.robot.finish_purchase();
    rig.clock.advance(1000);  // the price read again first
    QCOMPARE(rig.confirms(), 0);
    QCOMPARE(rig.messages().last(), QStringLiteral("Подтверждение покупки не отправлено - журнал сделок не записывается"));
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    // Said once, not at every line.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.messages().count(QStringLiteral("Журнал сделок не записывается")), 1);
}

// The journal stops taking rows at some point of a passing check's chain (SQLite's own switch
// that refuses every write): no click of the chain goes to the page after that point, and the
// protocol says why, the failure itself once.
void JournalRecordsTest::journal_failure_stops_the_chain_before_the_page_data()
{
    QTest::addColumn<QString>("fails_after");  // the page's last click while the journal took rows
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("refusal");
    const QString stopped = QStringLiteral("Покупка остановлена - журнал сделок не записывается");
    QTest::newRow("after the decision") << "" << QStringList{} << stopped;
    QTest::newRow("after the offer's buy click") << "offer buy" << QStringList{"offer buy"} << stopped;
    QTest::newRow("after the all-amount click")
        << "all amount" << QStringList{"offer buy", "all amount"}
        << "Подтверждение покупки не отправлено - журнал сделок не записывается";
}

void JournalRecordsTest::journal_failure_stops_the_chain_before_the_page()
{
    QFETCH(QString, fails_after);
    QFETCH(QStringList, clicks);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    JournalRig rig(dir.filePath(QStringLiteral("rx42.journal.sqlite")));
    bool failing = false;
    const auto fail_now = [&]() {
        if (!failing)
            failing = rig.journal_pragma(QStringLiteral("query_only=1"));
    };
    rig.robot.protocol().set_line_listener([&](const QString& line) {
        if (fails_after.isEmpty() && line.contains(QStringLiteral("запускаем покупку")))
            fail_now();
    });
    rig.robot.on_script_sent = [&](const QString&) {
        if (!fails_after.isEmpty() && rig.page.received_names().value(rig.page.received_names().size() - 1) == fails_after)
            fail_now();
    };

    rig.run_cycle();

    QVERIFY(failing);
    QCOMPARE(rig.chain_clicks(), clicks);
    QCOMPARE(rig.messages().count(refusal), 1);
    QCOMPARE(rig.messages().count(QStringLiteral("Журнал сделок не записывается")), 1);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    QCOMPARE(rig.running(), QStringList{});
}

// A disk that is all but full takes some rows and refuses others as other programs free and take
// space: SQLite's own page limit set at the journal's size, its pages filled to the last byte
// with rows of "other data", one of which is deleted every five seconds. That is one failure,
// said once, and said once more when rows have gone in again for a while.
void JournalRecordsTest::full_disk_is_reported_once_per_episode()
{
    QTemporaryDir dir;
    JournalRig rig(dir.filePath(QStringLiteral("rx42.journal.sqlite")));
    rig.offer("ETH", "95,10", "95,00");  // the spread is too small: the cycle reads on and on
    rig.robot.start_cycle();
    rig.clock.advance(10000);
    QSqlQuery pages(rig.journal_connection());
    QVERIFY(pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next());
    QVERIFY(rig.journal_pragma(QStringLiteral("max_page_count=%1").arg(pages.value(0).toInt())));
    pages.finish();
    JournalStore& journal = *rig.robot.journal_store();
    PriceCheckRow other_check;
    other_check.currency = QStringLiteral("other data");
    int lines_in = 0;
    while (lines_in < 1000 && journal.add_line(0, QStringLiteral("other data"), QString(40, u'x')))
        ++lines_in;
    int checks_in = 0;
    while (checks_in < 1000 && journal.add_price_check(0, other_check))
        ++checks_in;
    QVERIFY(lines_in < 1000 && checks_in < 1000);
    const QString robot_lines = QStringLiteral("SELECT count(*) FROM protocol WHERE message <> 'other data'");
    const QStringList lines_before = rows(journal.path(), robot_lines);
    const QString failed = QStringLiteral("Журнал сделок не записывается");
    const QString recovered = QStringLiteral("Журнал сделок снова записывается");

    for (int i = 0; i < 9; ++i) {
        QSqlQuery free_some(rig.journal_connection());
        QVERIFY(free_some.exec(QStringLiteral("DELETE FROM protocol WHERE id = (SELECT min(id) FROM protocol WHERE "
                                              "message = 'other data')")));
        rig.clock.advance(5000);
    }
    // Some lines went in meanwhile.
    QVERIFY(rows(journal.path(), robot_lines) != lines_before);
    QCOMPARE(rig.messages().count(failed), 1);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.value(0).contains(QStringLiteral("full")), qPrintable(rig.dialogs.messages.value(0)));
    QVERIFY(!rig.ui.chbx_autobuy.checked());

    // Room again: not over at the first row that goes in, but once rows have gone in for a minute.
    QVERIFY(rig.journal_pragma(QStringLiteral("max_page_count=1073741823")));
    rig.clock.advance(30000);
    QCOMPARE(rig.messages().count(recovered), 0);
    rig.clock.advance(45000);
    QCOMPARE(rig.messages().count(recovered), 1);
    QCOMPARE(rig.messages().count(failed), 1);
    QCOMPARE(rig.dialogs.messages.size(), 2);
    QVERIFY(rig.dialogs.messages.value(1).startsWith(recovered));
    QVERIFY(!rig.ui.chbx_autobuy.checked());  // ticked again by the user, not by the journal
}

// The journal file is deleted, another file moved to its name, or another journal copied over it
// in place, between the offer's buy click and the next step: the chain stops there, the protocol
// and a message say so, and the journal is opened or begun again. A restart with an hourly limit
// of 1 buys nothing within the hour, as the lost file's purchases are unknown; after it, it buys.
void JournalRecordsTest::journal_file_taken_away_mid_purchase_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("deleted") << "delete";
    QTest::newRow("another moved over it") << "move over";
    QTest::newRow("another copied over it in place") << "copy over";
}

void JournalRecordsTest::journal_file_taken_away_mid_purchase()
{
    QFETCH(QString, action);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    {
        auto journal = JournalStore::open(other);
        QVERIFY(journal->add_line(1, QStringLiteral("other"), QStringLiteral("other")));
    }
    JournalRig rig(path, 1);
    bool done = false;
    rig.robot.on_script_sent = [&](const QString&) {
        if (done || rig.page.received_names().value(rig.page.received_names().size() - 1) != QLatin1String("offer buy"))
            return;
        done = true;
        if (action == QLatin1String("delete")) {
            QFile::remove(path);
        } else if (action == QLatin1String("move over")) {
            QFile::remove(path);
            QFile::rename(other, path);
        } else {
            QFile from(other);
            QFile to(path);
            if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite | QIODevice::Truncate))
                to.write(from.readAll());
        }
    };

    rig.run_cycle();

    QVERIFY(done);
    QCOMPARE(rig.chain_clicks(), QStringList{"offer buy"});
    QCOMPARE(rig.messages().filter(QStringLiteral("Журнал сделок")),
             QStringList{"Журнал сделок удалён или заменён - покупка остановлена, журнал открыт заново"});
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.value(0).startsWith(QStringLiteral("Файл журнала сделок ") + path
                                                      + QStringLiteral(" удалён или заменён")),
             qPrintable(rig.dialogs.messages.value(0)));
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    QCOMPARE(rig.running(), QStringList{});
    // The journal at the path goes on: the stop line is in it.
    QVERIFY(rig.robot.journal_store()->is_open());
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM protocol WHERE message LIKE 'Журнал сделок удалён%'")),
             QStringList{"1"});

    JournalRig restart(path, 1);
    restart.run_cycle();
    QCOMPARE(restart.confirms(), 0);
    const QString refused = QStringLiteral("Покупка отклонена - предел покупок за час: 1 - покупки часа неизвестны до "
                                           "10:05:07 2021.03.17: журнал сделок был удалён или заменён в 09:05:07 2021.03.17");
    QVERIFY2(restart.messages().contains(refused), qPrintable(restart.messages().join(u'\n')));

    JournalRig later(path, 1);
    later.now = later.now.addSecs(61 * 60);
    later.run_cycle();
    QCOMPARE(later.confirms(), 1);
}

// A damaged journal set aside: the new one does not hold its purchases, so with an hourly limit
// the hour after the damaged file's last change counts as full (the protocol says why), also
// after a restart; without an hourly limit nothing changes.
void JournalRecordsTest::damaged_journal_counts_its_last_hour_as_full_data()
{
    QTest::addColumn<int>("max_hour");
    QTest::addColumn<int>("minutes_since_damaged");  // since the damaged file's last change
    QTest::addColumn<int>("confirms");
    QTest::addColumn<int>("confirms_after_restart");
    QTest::newRow("hourly limit, within the hour") << 1 << 10 << 0 << 0;
    QTest::newRow("hourly limit, an hour later") << 1 << 61 << 1 << 0;
    QTest::newRow("no hourly limit") << 0 << 10 << 1 << 1;
}

void JournalRecordsTest::damaged_journal_counts_its_last_hour_as_full()
{
    QFETCH(int, max_hour);
    QFETCH(int, minutes_since_damaged);
    QFETCH(int, confirms);
    QFETCH(int, confirms_after_restart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    const QDateTime damaged = AutomationRig().now.addSecs(-60 * minutes_since_damaged);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("no database\n").repeated(100));
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(damaged, QFileDevice::FileModificationTime));
    }
    const QString reason = QStringLiteral("Покупка отклонена - предел покупок за час: 1 - покупки часа неизвестны до %1: "
                                          "журнал сделок был повреждён и отложен, его последняя запись в %2")
                               .arg(damaged.addSecs(3600).toString(QStringLiteral("hh:mm:ss yyyy.MM.dd")),
                                    damaged.toString(QStringLiteral("hh:mm:ss yyyy.MM.dd")));

    JournalRig rig(path, max_hour);
    QVERIFY(!rig.set_aside.isEmpty());
    rig.clock.advance(0);
    QCOMPARE(rig.messages().value(0), QStringLiteral("Журнал сделок повреждён и отложен - начат новый"));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages.value(0).contains(rig.set_aside));
    rig.run_cycle();
    QCOMPARE(rig.confirms(), confirms);
    QCOMPARE(rig.messages().contains(reason), confirms == 0);

    JournalRig restart(path, max_hour);
    QVERIFY(restart.set_aside.isEmpty());
    restart.run_cycle();
    QCOMPARE(restart.confirms(), confirms_after_restart);
    QCOMPARE(restart.messages().contains(reason), confirms == 0);
}
