// The robot with a real trade journal file: what reaches the journal and when, the hourly limit
// across two runs on one journal, and a journal that cannot be written.

#include "automation_rig.h"
#include "test_automation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;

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
        robot.attach_journal(JournalStore::open(path));
    }
    // Search, then time for a whole pass and the purchase chain.
    void run_cycle()
    {
        robot.btn_searchClick();
        clock.advance(40000);
    }
    int confirms() const { return int(page.received_names().count(QStringLiteral("confirm"))); }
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
    // stops after the all-amount click.
    rig.ui.chbx_autobuy.set_checked(true);
    rig.run_cycle();
    QCOMPARE(rig.confirms(), 0);
    QVERIFY(rig.page.received_names().contains(QStringLiteral("all amount")));
    // Nor does the confirming button pressed by hand send a click without its row.
    rig.ui.chbx_autobuy.set_checked(true);
    rig.robot.btn_buy_ethClick();
    rig.clock.advance(1000);  // the price read again first
    QCOMPARE(rig.confirms(), 0);
    QCOMPARE(rig.messages().last(), QStringLiteral("Подтверждение покупки не отправлено - журнал сделок не записывается"));
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    // Said once, not at every line.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.messages().count(QStringLiteral("Журнал сделок не записывается")), 1);
}
