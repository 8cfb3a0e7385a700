// The tab "История" driven through its controls on a journal the test writes: pages of purchases
// and days from the newest back, a day typed as "dd.MM.yyyy" or ISO, a day it cannot read refused
// without touching what it shows, and the CSV of everything from the shown start back.

#include "table_text.h"
#include "test_dialogs.h"

#include "core/common/handler_guard.h"
#include "core/journal/journal_store.h"
#include "gui/history/history_tab.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using rx42::testing::TestDialogs;

namespace {

const QDate kFirstDay(2026, 12, 10);

// Three days: on each, 90 live purchases (every tenth without an amount), a dry run's purchase
// and checks; the newest purchase is at 23:59 of the third day.
QString write_journal(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    std::unique_ptr<JournalStore> store = JournalStore::open(path);
    for (int day = 0; day < 3; ++day) {
        const qint64 start = QDateTime(kFirstDay.addDays(day), QTime(8, 0)).toMSecsSinceEpoch();
        for (int i = 0; i < 90; ++i) {
            PriceCheckRow check;
            check.currency = QStringLiteral("ETH");
            check.spread = QString::number(1 + day, 'f', 2);
            check.decision = QStringLiteral("покупка");
            store->add_price_check(start + i * 60000, check);
            store->add_purchase_step(start + i * 60000 + 1000, PurchaseStep::confirm, QStringLiteral("ETH"),
                                     QStringLiteral("95.%1").arg(i % 100, 2, 10, QLatin1Char('0')), {},
                                     i % 10 == 9 ? QString() : QStringLiteral("100.00"));
        }
        store->add_purchase_step(QDateTime(kFirstDay.addDays(day), QTime(23, 59)).toMSecsSinceEpoch(),
                                 PurchaseStep::would_buy, QStringLiteral("BTC"), QStringLiteral("1.00"), {});
    }
    return path;
}

struct TabRig {
    TestDialogs dialogs;
    HistoryTab tab;
    QStringList errors;
    explicit TabRig(const QString& journal)
    {
        set_error_presenter([this](const QString& text) { errors << text; });
        tab.bind(dialogs, [journal]() { return journal; },
                 []() { return QDateTime(kFirstDay.addDays(5), QTime(12, 0)).toMSecsSinceEpoch(); });
        tab.resize(1000, 700);
        tab.show();  // the first sight reads the newest pages
    }
    ~TabRig() { set_error_presenter({}); }
    QString first_time() const { return tab.tbl_history_purchases->item(0, 0)->text(); }
};

}  // namespace

class HistoryTabTest : public QObject {
    Q_OBJECT
private slots:
    void pages_from_the_newest_back();
    void typed_day_data();
    void typed_day();
    void saved_as_csv();
};

void HistoryTabTest::pages_from_the_newest_back()
{
    QTemporaryDir dir;
    TabRig rig(write_journal(dir));
    HistoryTab& t = rig.tab;
    QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));

    // The newest first: the third day's dry run at 23:59, then its live purchases.
    QCOMPARE(t.tbl_history_purchases->rowCount(), JournalHistory::kPurchasesPerPage);
    QCOMPARE(rig.first_time(), QStringLiteral("12.12.2026 23:59"));
    QCOMPARE(t.tbl_history_purchases->item(0, 2)->text(), QStringLiteral("пробный прогон"));
    QCOMPARE(t.tbl_history_purchases->item(1, 2)->text(), QStringLiteral("куплено"));
    QCOMPARE(t.tbl_history_purchases->item(1, 5)->text(), QStringLiteral("—"));  // the 90th had no amount
    QCOMPARE(t.tbl_history_purchases->item(2, 5)->text(), QStringLiteral("100.00"));
    // The days: the newest first, with their money (81 of 90 amounts known) and best spread.
    QCOMPARE(rows_of(t.tbl_history_days),
             (QStringList{"12.12.2026\t90\t90\t1\t0\t8100.00 (сумма известна у 81 из 90 покупок)\t3.00",
                          "11.12.2026\t90\t90\t1\t0\t8100.00 (сумма известна у 81 из 90 покупок)\t2.00",
                          "10.12.2026\t90\t90\t1\t0\t8100.00 (сумма известна у 81 из 90 покупок)\t1.00"}));
    QVERIFY(t.btn_history_older->isEnabled());
    QVERIFY(!t.btn_history_newer->isEnabled());

    // 273 purchase chains: pages of 100, 100 and 73; the days stay as they were.
    const QStringList first_page = rows_of(t.tbl_history_purchases);
    t.btn_history_older->click();
    QCOMPARE(t.tbl_history_purchases->rowCount(), 100);
    QVERIFY(rows_of(t.tbl_history_purchases).constFirst() != first_page.constFirst());
    t.btn_history_older->click();
    QCOMPARE(t.tbl_history_purchases->rowCount(), 73);
    QCOMPARE(t.tbl_history_purchases->item(72, 0)->text(), QStringLiteral("10.12.2026 08:00"));
    QVERIFY(!t.btn_history_older->isEnabled());
    QCOMPARE(t.tbl_history_days->rowCount(), 3);
    t.btn_history_newer->click();
    t.btn_history_newer->click();
    QCOMPARE(rows_of(t.tbl_history_purchases), first_page);
    QVERIFY(!t.btn_history_newer->isEnabled());
    QVERIFY(rig.errors.isEmpty());
}

void HistoryTabTest::typed_day_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first");  // the first purchase shown; empty: refused
    QTest::addColumn<QString>("first_day");

    QTest::newRow("a day as shown") << "11.12.2026" << "11.12.2026 23:59" << "11.12.2026";
    QTest::newRow("a day in ISO") << "2026-12-11" << "11.12.2026 23:59" << "11.12.2026";
    QTest::newRow("a day and a time") << "11.12.2026 08:30" << "11.12.2026 08:29" << "11.12.2026";
    QTest::newRow("before the journal") << "01.12.2026" << "" << "";
    QTest::newRow("not a day") << "11/12/2026" << "refused" << "";
    QTest::newRow("no such day") << "31.02.2026" << "refused" << "";
}

void HistoryTabTest::typed_day()
{
    QFETCH(QString, typed);
    QFETCH(QString, first);
    QFETCH(QString, first_day);

    QTemporaryDir dir;
    TabRig rig(write_journal(dir));
    HistoryTab& t = rig.tab;
    const QStringList before = rows_of(t.tbl_history_purchases) + rows_of(t.tbl_history_days);
    t.e_history_day->setText(typed);
    t.btn_history_show->click();

    if (first == QLatin1String("refused")) {
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors[0].startsWith(QStringLiteral("День не понят: ") + typed), qPrintable(rig.errors[0]));
        QCOMPARE(rows_of(t.tbl_history_purchases) + rows_of(t.tbl_history_days), before);
        return;
    }
    QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
    if (first.isEmpty()) {
        QCOMPARE(t.tbl_history_purchases->rowCount(), 0);
        QCOMPARE(t.tbl_history_days->rowCount(), 0);
        QVERIFY(t.lbl_history_status->text().startsWith(QStringLiteral("В журнале нет записей")));
        return;
    }
    QCOMPARE(rig.first_time(), first);
    QCOMPARE(t.tbl_history_days->item(0, 0)->text(), first_day);
}

void HistoryTabTest::saved_as_csv()
{
    QTemporaryDir dir;
    TabRig rig(write_journal(dir));
    HistoryTab& t = rig.tab;
    t.e_history_day->setText(QStringLiteral("11.12.2026"));
    t.btn_history_show->click();
    const QString file = dir.filePath(QStringLiteral("история.csv"));
    rig.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return file; };
    t.btn_history_save->click();
    QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));

    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // From the end of that day back: two days of 91 chains, then the two days.
    const int blank = int(lines.indexOf(QString()));
    QCOMPARE(blank, 1 + 2 * 91);
    QCOMPARE(lines[1], QStringLiteral("\"2026-12-11 23:59:00\";\"%1\";\"пробный прогон\";\"BTC\";\"1.00\";\"\";\"\";\"—\";\"\"")
                           .arg(lines[1].section(u';', 1, 1).remove(u'"')));
    QCOMPARE(lines.mid(blank + 2, 2),
             (QStringList{"\"2026-12-11\";\"90\";\"90\";\"1\";\"0\";\"8100.00\";\"81\";\"2.00\"",
                          "\"2026-12-10\";\"90\";\"90\";\"1\";\"0\";\"8100.00\";\"81\";\"1.00\""}));
}

QTEST_MAIN(HistoryTabTest)
#include "test_history_tab.moc"
