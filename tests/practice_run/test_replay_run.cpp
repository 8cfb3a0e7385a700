// The replay as a new user asks it: a practice run of the built program on the practice page
// whose spread widens, then "rx42 --replay" on the journal that run wrote beside it, then the
// window's tab "Что если" on it.

#include "table_text.h"
#include "program_run.h"
#include "test_dialogs.h"

#include "core/journal/journal_replay.h"
#include "core/trading_limits/decimal_price.h"
#include "gui/replay/replay_tab.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <limits>

using rx42::testing::ProgramRun;

namespace {

QString journal_in(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("rx42.journal.sqlite"));
}

QByteArray digest(const QString& path)
{
    QByteArray all;
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile f(path + suffix);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return QCryptographicHash::hash(all, QCryptographicHash::Sha256);
}

// currency|price of the confirming clicks.
QStringList confirmations(const QString& path)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("confirms"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(QStringLiteral("SELECT currency, price FROM purchase_steps WHERE step = 'confirm' ORDER BY id"), db);
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("confirms"));
    return out;
}

// The command line's lines as the tab shows them: its summary in Russian, a purchase's ISO time
// with seconds in the window's date format.
QString summary_as_shown(QString printed)
{
    printed.replace(QRegularExpression(QStringLiteral("^checks (\\d+), purchases (\\d+) \\(live (\\d+), dry (\\d+)\\), mean spread ")),
                    QStringLiteral("проверок \\1, покупок \\2 (робот купил \\3, пробно \\4), средний спред "));
    printed.replace(QRegularExpression(QStringLiteral("^checks (\\d+), thresholds (\\d+), live purchases (\\d+), dry (\\d+)$")),
                    QStringLiteral("проверок \\1, порогов \\2, робот купил \\3, пробно \\4"));
    return printed;
}

QString purchase_as_shown(const QString& printed)
{
    QStringList fields = printed.split(u'\t');
    fields[0] = QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd HH:mm:ss")).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return fields.join(u'\t');
}

}  // namespace

class ReplayRunTest : public QObject {
    Q_OBJECT
private slots:
    void practice_run_replayed();
    void bad_arguments_end_with_2_data();
    void bad_arguments_end_with_2();
    void missing_journal_ends_with_1();
};

// The run buys once and ends; its journal replayed with its own settings decides every check as
// the run did, the command line prints that purchase, and a sweep counts it at the run's
// threshold. Nothing of the journal changes.
void ReplayRunTest::practice_run_replayed()
{
    ProgramRun practice;
    QVERIFY(practice.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    practice.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")});
    QVERIFY(practice.wait_for_end(200000));
    QVERIFY2(practice.exit_code() == 0, qPrintable(practice.report()));
    const QString journal = journal_in(practice.folder());
    const QStringList confirmed = confirmations(journal);
    QCOMPARE(confirmed.size(), 1);
    const QByteArray before = digest(journal);

    // Every check as live, the purchase at its currency and price.
    QString error;
    const auto checks = rx42::read_recorded_checks(journal, 0, std::numeric_limits<qint64>::max(), &error);
    QVERIFY2(checks && checks->size() >= 2, qPrintable(error));
    std::vector<rx42::ReplayedCheck> each;
    const rx42::ReplayResult result = rx42::replay_checks(*checks, rx42::ReplaySettings{}, &each);
    QCOMPARE(each.size(), checks->size());
    for (std::size_t i = 0; i < each.size(); ++i)
        QCOMPARE(rx42::decision_text(each[i].outcome), checks->text((*checks)[i].decision));
    QCOMPARE(result.purchases.size(), std::size_t(1));
    const rx42::RecordedCheck& bought = (*checks)[result.purchases[0].index];
    const QString price = rx42::read_page_price(checks->text(bought.buy_text))->text();
    QCOMPARE(checks->text(bought.currency) + u'|' + price, confirmed[0]);

    // The command line, as a script asks it: the default journal, beside the program.
    const auto run_replay = [&](const QStringList& arguments) {
        QProcess p;
        p.setWorkingDirectory(practice.folder());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(environment);
        p.start(QDir(practice.folder()).filePath(QStringLiteral("rx42")), QStringList{QStringLiteral("--replay")} + arguments);
        p.waitForFinished(60000);
        return std::make_tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                               QString::fromUtf8(p.readAllStandardError()));
    };

    const auto [code, lines, errors] = run_replay({});
    QVERIFY2(code == 0, qPrintable(errors));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("time\trun\tcurrency\tprice\tsell\tspread"));
    const QStringList fields = lines[1].split(u'\t');
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[2] + u'|' + fields[3], confirmed[0]);
    QVERIFY2(lines[2].startsWith(QStringLiteral("checks %1, purchases 1 (live 1, dry 0), mean spread ").arg(checks->size())),
             qPrintable(lines[2]));

    // A sweep: purchases never grow with the threshold; the run's own (50,00) buys once, a
    // threshold past every spread of the run buys nothing.
    const auto [sweep_code, sweep, sweep_errors] = run_replay({QStringLiteral("--sweep"), QStringLiteral("0,00:100,00:10,00")});
    QVERIFY2(sweep_code == 0, qPrintable(sweep_errors));
    QCOMPARE(sweep.size(), 13);
    QCOMPARE(sweep[0], QStringLiteral("threshold\tpurchases\tmean spread\tdecisions"));
    int previous = std::numeric_limits<int>::max();
    for (int i = 1; i <= 11; ++i) {
        const QStringList row = sweep[i].split(u'\t');
        QCOMPARE(row[0], QString::number(double((i - 1) * 10), 'f', 2));
        const int purchases = row[1].toInt();
        QVERIFY2(purchases <= previous, qPrintable(sweep.join(u'\n')));
        previous = purchases;
        if (row[0] == QLatin1String("50.00"))
            QCOMPARE(purchases, 1);
    }
    QCOMPARE(sweep[11].split(u'\t')[1], QStringLiteral("0"));
    QCOMPARE(sweep[12], QStringLiteral("checks %1, thresholds 11, live purchases 1, dry 0").arg(checks->size()));

    // The window's tab on the same journal and settings shows the same figures: the sweep's rows,
    // then the purchase at the run's own threshold, with the summaries the command line printed.
    {
        rx42::testing::TestDialogs dialogs;
        rx42::ReplayTab tab;
        tab.bind(dialogs, [&]() {
            rx42::ReplayDefaults d;
            d.journal = journal;
            d.threshold = QStringLiteral("50,00");
            d.fake_low = checks->front().fake_low;
            d.fake_high = checks->front().fake_high;
            return d;
        });
        tab.show();
        const auto run_tab = [&](QPushButton* button) {
            QSignalSpy finished(&tab, &rx42::ReplayTab::finished);
            button->click();
            return finished.wait(120000);
        };
        tab.e_replay_sweep->setText(QStringLiteral("0,00:100,00:10,00"));
        QVERIFY(run_tab(tab.btn_replay_sweep));
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join(u'\n')));
        QCOMPARE(rows_of(tab.tbl_replay_sweep), sweep.mid(1, 11));
        QCOMPARE(tab.lbl_replay_summary->text(), summary_as_shown(sweep[12]));
        QVERIFY(run_tab(tab.btn_replay_run));
        QCOMPARE(rows_of(tab.tbl_replay_would), QStringList{purchase_as_shown(lines[1])});
        QCOMPARE(rows_of(tab.tbl_replay_live).size(), 1);
        QCOMPARE(tab.lbl_replay_summary->text(), summary_as_shown(lines[2]));
    }

    // A cap below the price refuses the purchase.
    const auto [cap_code, capped, cap_errors] =
        run_replay({QStringLiteral("--max-price"), QStringLiteral("ETH=1000.00")});
    QVERIFY2(cap_code == 0, qPrintable(cap_errors));
    QCOMPARE(capped.size(), 2);
    QVERIFY2(capped[1].contains(QStringLiteral("purchases 0 (live 1, dry 0)")) && capped[1].contains(QStringLiteral("предел=")),
             qPrintable(capped[1]));

    QCOMPARE(digest(journal), before);
}

void ReplayRunTest::bad_arguments_end_with_2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown argument: --bogus";
    QTest::newRow("no value") << QStringList{"--threshold"} << "--threshold needs a value";
    QTest::newRow("threshold not a number") << QStringList{"--threshold", "abc"} << "--threshold: not a number: abc";
    QTest::newRow("threshold and sweep") << QStringList{"--threshold", "1", "--sweep", "0:1:1"} << "one of them";
    QTest::newRow("sweep backwards") << QStringList{"--sweep", "2:1:1"} << "--sweep: FROM:TO:STEP";
    QTest::newRow("sweep two parts") << QStringList{"--sweep", "1:2"} << "--sweep: FROM:TO:STEP";
    QTest::newRow("fake one end") << QStringList{"--fake", "5"} << "--fake: LOW-HIGH";
    // The "Что если" tab refuses a band whose lower end lies above its upper end; so does this.
    QTest::newRow("fake ends reversed") << QStringList{"--fake", "40-10"} << "--fake: LOW-HIGH with LOW not above HIGH: 40-10";
    // Thresholds the check cannot read, among them a sweep whose scaling overflowed 64 bits and
    // printed a threshold of -84467440.73709551616.
    QTest::newRow("sweep scaled past 64 bits") << QStringList{"--sweep", "100000000:100000000:0.00000000001"}
                                               << "--sweep: FROM:TO:STEP";
    QTest::newRow("sweep beyond the threshold's digits") << QStringList{"--sweep", "2147483647:2147483648:1"}
                                                         << "--sweep: FROM:TO:STEP";
    QTest::newRow("sweep step beyond the threshold's digits") << QStringList{"--sweep", "0:0:2147483648"}
                                                              << "--sweep: FROM:TO:STEP";
    QTest::newRow("threshold beyond its digits") << QStringList{"--threshold", "21474836.48"}
                                                 << "--threshold: not a number: 21474836.48";
    QTest::newRow("cap of 13 digits") << QStringList{"--max-price", "ETH=1234567890123"} << "--max-price: CODE=PRICE";
    QTest::newRow("cap of 7 decimals") << QStringList{"--max-price", "ETH=1.1234567"} << "--max-price: CODE=PRICE";
    QTest::newRow("cap not a price") << QStringList{"--max-price", "ETH=abc"} << "--max-price: CODE=PRICE";
    QTest::newRow("cap without code") << QStringList{"--max-price", "=96.50"} << "--max-price: CODE=PRICE";
    QTest::newRow("negative limit") << QStringList{"--max-hour", "-1"} << "--max-hour: not a whole number";
    QTest::newRow("not a date") << QStringList{"--from", "yesterday"} << "--from: not a date";
    QTest::newRow("dates backwards") << QStringList{"--from", "2026-02-02", "--to", "2026-02-01"} << "--from must lie before --to";
}

// A bad argument is said before the journal is looked at.
void ReplayRunTest::bad_arguments_end_with_2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start(QStringList{QStringLiteral("--replay")} + arguments);
    QVERIFY(run.wait_for_end(60000));
    QCOMPARE(run.exit_code(), 2);
    QVERIFY2(run.errors().startsWith(QStringLiteral("rx42 --replay: ")) && run.errors().contains(reason),
             qPrintable(run.errors()));
    QVERIFY(run.output().isEmpty());
}

void ReplayRunTest::missing_journal_ends_with_1()
{
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--replay")});
    QVERIFY(run.wait_for_end(60000));
    QCOMPARE(run.exit_code(), 1);
    QVERIFY2(run.errors().contains(QStringLiteral("журнал сделок не найден: ") + journal_in(run.folder())),
             qPrintable(run.errors()));
    // Nothing made beside the program: no journal, no log, no lock.
    QCOMPARE(QDir(run.folder()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

QTEST_MAIN(ReplayRunTest)
#include "test_replay_run.moc"
