// The tab "Что если" driven through its controls on a journal the test writes: it shows the
// figures "rx42 --replay" prints for the same journal and settings, refuses bad input without
// touching what it shows, runs a long replay off the window thread with progress and cancel, and
// saves its results as CSV.

#include "table_text.h"
#include "test_dialogs.h"

#include "core/journal/journal_store.h"
#include "core/journal/replay_command.h"
#include "gui/replay/replay_tab.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLineSeries>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QHeaderView>
#include <QValueAxis>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace rx42;
using rx42::testing::TestDialogs;

namespace {

const QDateTime kStart(QDate(2026, 12, 1), QTime(0, 0));

// Two runs over ETH and BNB, a check every 3 s: prices whose spread walks from 0,10 to 1,90,
// order counts in and out of a 20..30 band, now and then no count read, a text that is no price
// and a zero. The first run confirmed one buy; the second, a dry run, would have bought one.
QString write_journal(const QTemporaryDir& dir, int checks_per_run = 400)
{
    const QString path = dir.filePath(QStringLiteral("rx42.journal.sqlite"));
    qint64 at = kStart.toMSecsSinceEpoch();
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<JournalStore> store = JournalStore::open(path);
        store->begin_batch();
        for (int i = 0; i < checks_per_run; ++i, at += 3000) {
            PriceCheckRow row;
            row.currency = i % 3 == 0 ? QStringLiteral("BNB") : QStringLiteral("ETH");
            const int spread = 10 + (i * 7) % 190;
            const int buy = 9500 + (i * 13) % 60;
            row.sell_text = QStringLiteral("%1,%2").arg((buy + spread) / 100).arg((buy + spread) % 100, 2, 10, QLatin1Char('0'));
            row.buy_text = i % 97 == 5 ? QStringLiteral("abc")
                           : i % 89 == 7 ? QStringLiteral("0,00")
                                         : QStringLiteral("%1,%2").arg(buy / 100).arg(buy % 100, 2, 10, QLatin1Char('0'));
            row.sell_orders = QStringLiteral("12");
            row.buy_orders = i % 23 == 4 ? QString() : QString::number(5 + (i * 11) % 40);
            row.threshold = QStringLiteral("1,00");
            row.fake_low = 20;
            row.fake_high = 30;
            row.decision = QStringLiteral("спред мал");
            if (i == 50 + run * 100)
                row.decision = QStringLiteral("покупка");
            store->add_price_check(at, row);
            if (i == 50 + run * 100) {
                store->end_batch();
                store->add_purchase_step(at + 1500, run == 0 ? PurchaseStep::confirm : PurchaseStep::would_buy,
                                         row.currency, row.buy_text, QString());
                store->begin_batch();
            }
        }
        store->end_batch();
    }
    return path;
}

QStringList command_lines(const QStringList& arguments, const QString& journal)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = run_replay_command(QStringList{QStringLiteral("--replay")} + arguments, journal, QString(), out, err);
    QByteArray text(1 << 20, '\0');
    std::rewind(out);
    text.truncate(qsizetype(std::fread(text.data(), 1, std::size_t(text.size()), out)));
    std::fclose(out);
    std::fclose(err);
    return code == 0 ? QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts) : QStringList{};
}

// A purchase line of the command line (ISO time with seconds) as the tab's table shows it (the
// window's date format).
QString as_shown(const QString& printed)
{
    QStringList fields = printed.split(u'\t');
    fields[0] = QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd HH:mm:ss")).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return fields.join(u'\t');
}

// The command line's summary in the tab's words.
QString summary_as_shown(const QString& printed)
{
    QString text = printed;
    text.replace(QRegularExpression(QStringLiteral("^checks (\\d+), purchases (\\d+) \\(live (\\d+), dry (\\d+)\\), mean spread ")),
                 QStringLiteral("проверок \\1, покупок \\2 (робот купил \\3, пробно \\4), средний спред "));
    text.replace(QRegularExpression(QStringLiteral("^checks (\\d+), thresholds (\\d+), live purchases (\\d+), dry (\\d+)$")),
                 QStringLiteral("проверок \\1, порогов \\2, робот купил \\3, пробно \\4"));
    return text;
}

// Every column of a table in sight, none narrower than its content.
bool columns_fit(const QTableWidget* t)
{
    for (int c = 0; c < t->columnCount(); ++c) {
        for (int r = 0; r < t->rowCount(); ++r) {
            const QTableWidgetItem* item = t->item(r, c);
            if (item && t->columnSpan(r, c) == 1 && t->columnWidth(c) < t->fontMetrics().horizontalAdvance(item->text()))
                return false;
        }
    }
    return t->horizontalHeader()->length() <= t->viewport()->width();
}

// What the tables show, all together, to tell that they did not change.
QStringList tables(const ReplayTab& tab)
{
    return rows_of(tab.tbl_replay_live) + rows_of(tab.tbl_replay_dry) + rows_of(tab.tbl_replay_would) + rows_of(tab.tbl_replay_decisions)
           + rows_of(tab.tbl_replay_sweep);
}

QStringList shown(const ReplayTab& tab)
{
    return tables(tab) + QStringList{tab.lbl_replay_summary->text()};
}

struct TabRig {
    TestDialogs dialogs;
    ReplayTab tab;
    explicit TabRig(const QString& journal)
    {
        tab.bind(dialogs, [journal]() {
            ReplayDefaults d;
            d.journal = journal;
            d.currencies = {QStringLiteral("ETH"), QStringLiteral("BNB"), QStringLiteral("BTC")};
            d.chosen_currencies = {QStringLiteral("ETH"), QStringLiteral("BNB")};
            d.threshold = QStringLiteral("1,00");
            d.fake_low = 20;
            d.fake_high = 30;
            d.max_per_hour = 0;
            d.max_price.insert(QStringLiteral("ETH"), QStringLiteral(" 96.00 "));
            return d;
        });
        tab.resize(1000, 700);
        tab.show();
    }

    // Clicks a button and waits for the replay it starts to end.
    bool run(QPushButton* button)
    {
        QSignalSpy finished(&tab, &ReplayTab::finished);
        button->click();
        return finished.count() > 0 || finished.wait(120000);
    }

    void set_currencies(const QStringList& chosen)
    {
        for (int i = 0; i < tab.lst_replay_currencies->count(); ++i) {
            QListWidgetItem* item = tab.lst_replay_currencies->item(i);
            item->setCheckState(chosen.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }
};

}  // namespace

class ReplayTabTest : public QObject {
    Q_OBJECT
private slots:
    void tab_shows_the_command_lines_figures_data();
    void tab_shows_the_command_lines_figures();
    void bad_input_is_refused_and_changes_nothing_data();
    void bad_input_is_refused_and_changes_nothing();
    void long_replay_runs_aside_and_can_be_cancelled();
    void many_purchases_are_counted_not_all_listed();
    void results_saved_as_csv();
};

void ReplayTabTest::tab_shows_the_command_lines_figures_data()
{
    // The tab's controls (threshold, fake band, caps, hourly and session limits, currencies, from,
    // to, sweep) and the command line that asks the same.
    QTest::addColumn<QStringList>("tab");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("sweep");
    QTest::newRow("the window's settings")
        << QStringList{"1,00", "20", "30", "ETH=96.00", "0", "0", "ETH,BNB,BTC", "", "", ""}
        << QStringList{"--threshold", "1,00", "--fake", "20-30", "--max-price", "ETH=96.00", "--max-hour", "0",
                       "--max-session", "0"}
        << false;
    // The period as the window shows dates; the command line's in ISO.
    QTest::newRow("another threshold and band, limits, one currency, a date range")
        << QStringList{"0,50", "10", "25", "", "3", "5", "ETH", "01.12.2026 00:01", "01.12.2026", ""}
        << QStringList{"--threshold", "0,50", "--fake", "10-25", "--max-hour", "3", "--max-session", "5",
                       "--currencies", "ETH", "--from", "2026-12-01 00:01", "--to", "2026-12-01"}
        << false;
    QTest::newRow("each check's own threshold")
        << QStringList{"", "20", "30", "", "0", "0", "ETH,BNB,BTC", "", "", ""}
        << QStringList{"--fake", "20-30", "--max-hour", "0", "--max-session", "0"} << false;
    QTest::newRow("sweep") << QStringList{"", "20", "30", "BNB=95.20", "2", "0", "ETH,BNB,BTC", "", "", "0,00:2,00:0,25"}
                           << QStringList{"--sweep", "0,00:2,00:0,25", "--fake", "20-30", "--max-price", "BNB=95.20",
                                          "--max-hour", "2", "--max-session", "0"}
                           << true;
}

void ReplayTabTest::tab_shows_the_command_lines_figures()
{
    QFETCH(QStringList, tab);
    QFETCH(QStringList, arguments);
    QFETCH(bool, sweep);
    QTemporaryDir dir;
    const QString journal = write_journal(dir);
    TabRig rig(journal);

    // Filled from the window's settings on first sight.
    ReplayTab& t = rig.tab;
    QCOMPARE(t.e_replay_journal->text(), journal);
    QCOMPARE(t.e_replay_threshold->text(), QStringLiteral("1,00"));
    QCOMPARE(t.se_replay_fake2->value(), 30);
    QCOMPARE(t.e_replay_caps->text(), QStringLiteral("ETH=96.00"));
    QCOMPARE(t.lst_replay_currencies->item(2)->checkState(), Qt::Unchecked);

    t.e_replay_threshold->setText(tab[0]);
    t.se_replay_fake1->setValue(tab[1].toInt());
    t.se_replay_fake2->setValue(tab[2].toInt());
    t.e_replay_caps->setText(tab[3]);
    t.se_replay_max_hour->setValue(tab[4].toInt());
    t.se_replay_max_session->setValue(tab[5].toInt());
    rig.set_currencies(tab[6].split(u','));
    t.e_replay_from->setText(tab[7]);
    t.e_replay_to->setText(tab[8]);
    t.e_replay_sweep->setText(tab[9]);
    QCOMPARE(t.chart_replay_sweep, nullptr);
    QVERIFY(rig.run(sweep ? t.btn_replay_sweep : t.btn_replay_run));
    QVERIFY2(rig.dialogs.messages.isEmpty(), qPrintable(rig.dialogs.messages.join(u'\n')));

    const QStringList printed = command_lines(arguments, journal);
    QVERIFY(printed.size() >= 2);
    const QStringList body = printed.mid(1, printed.size() - 2);
    if (sweep) {
        QCOMPARE(rows_of(t.tbl_replay_sweep), body);
        QVERIFY(body.size() == 9 && body.first().split(u'\t')[1] != body.last().split(u'\t')[1]);
        // The chart, made by the first sweep: purchases against the threshold, point for row.
        QVERIFY(t.chart_replay_sweep);
        // Made after the tab was laid out, the chart still gets room for its axes' figures.
        QTRY_VERIFY2(t.chart_replay_sweep->width() >= 400, qPrintable(QString::number(t.chart_replay_sweep->width())));
        const QList<QAbstractSeries*> series = t.chart_replay_sweep->chart()->series();
        QCOMPARE(series.size(), 2);
        auto* purchases = qobject_cast<QLineSeries*>(series[0]);
        auto* spread = qobject_cast<QLineSeries*>(series[1]);
        QVERIFY(purchases && spread);
        QCOMPARE(purchases->count(), body.size());
        for (int i = 0; i < body.size(); ++i) {
            QCOMPARE(purchases->at(i).x(), body[i].section(u'\t', 0, 0).toDouble());
            QCOMPARE(purchases->at(i).y(), body[i].section(u'\t', 1, 1).toDouble());
        }
        // Two series drawn apart (another colour and another line), the counts on whole-number
        // ticks that reach the most purchases.
        QVERIFY(purchases->pen().color() != spread->pen().color());
        QVERIFY(purchases->pen().style() != spread->pen().style());
        const auto* counts = qobject_cast<QValueAxis*>(purchases->attachedAxes().value(1));
        QVERIFY(counts);
        QCOMPARE(counts->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(counts->tickAnchor(), 0.0);
        QCOMPARE(counts->tickInterval(), std::round(counts->tickInterval()));
        QVERIFY(counts->tickInterval() >= 1);
        QCOMPARE(counts->min(), 0.0);
        QCOMPARE(std::fmod(counts->max(), counts->tickInterval()), 0.0);
        QVERIFY(counts->max() >= body.first().section(u'\t', 1, 1).toDouble());
    } else {
        QStringList shown_body;
        for (const QString& line : body)
            shown_body << as_shown(line);
        QCOMPARE(rows_of(t.tbl_replay_would), shown_body);
        QVERIFY(!body.isEmpty());
    }
    QCOMPARE(t.lbl_replay_summary->text(), summary_as_shown(printed.last()));
    // Every column as wide as its content, in sight without scrolling.
    for (const QTableWidget* table : {t.tbl_replay_live, t.tbl_replay_dry, t.tbl_replay_would, t.tbl_replay_decisions, t.tbl_replay_sweep})
        QVERIFY2(columns_fit(table), qPrintable(table->objectName()));
    // What the robot did, beside: the one confirmed buy, and apart the dry run's.
    QCOMPARE(t.tbl_replay_live->rowCount(), 1);
    QCOMPARE(t.tbl_replay_live->item(0, 2)->text(), QStringLiteral("ETH"));
    // (the dry run's lies outside the date range of one row).
    const int dry = arguments.contains(QStringLiteral("--to")) ? 0 : 1;
    QCOMPARE(t.tbl_replay_dry->rowCount(), dry);
    QVERIFY(rows_of(t.tbl_replay_dry) != rows_of(t.tbl_replay_live));
    QVERIFY2(printed.last().contains(sweep ? QStringLiteral("live purchases 1, dry %1").arg(dry)
                                           : QStringLiteral("(live 1, dry %1)").arg(dry)),
             qPrintable(printed.last()));
    QCOMPARE(t.pb_replay->value(), t.pb_replay->maximum());
}

void ReplayTabTest::bad_input_is_refused_and_changes_nothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sweep");
    QTest::addColumn<QString>("message");
    QTest::newRow("threshold not a number") << "e_replay_threshold" << "1,0x" << false << "Порог не число: 1,0x";
    QTest::newRow("fake band low above high") << "se_replay_fake1" << "31" << false
                                              << "Фейк - контроль: нижняя граница 31 выше верхней 30.";
    QTest::newRow("range reversed") << "e_replay_from" << "2026-12-02" << false << "Начало периода не раньше его конца.";
    QTest::newRow("not a date") << "e_replay_to" << "вчера" << false << "Конец периода не дата: вчера";
    QTest::newRow("missing journal") << "e_replay_journal" << "/nonexistent/rx42.journal.sqlite" << false
                                     << "Журнал сделок не найден: /nonexistent/rx42.journal.sqlite";
    QTest::newRow("cap not a price") << "e_replay_caps" << "ETH=9x" << false << "Предел цены не понят: ETH=9x";
    QTest::newRow("sweep backwards") << "e_replay_sweep" << "2:1:1" << true << "Перебор порогов не понят: 2:1:1";
    QTest::newRow("sweep scaled past 64 bits") << "e_replay_sweep" << "100000000:100000000:0,00000000001" << true
                                               << "Перебор порогов не понят: 100000000:100000000:0,00000000001";
    QTest::newRow("no currency") << "lst_replay_currencies" << "" << false << "Не выбрана ни одна валюта.";
}

void ReplayTabTest::bad_input_is_refused_and_changes_nothing()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(bool, sweep);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString journal = write_journal(dir, 100);
    TabRig rig(journal);
    ReplayTab& t = rig.tab;
    t.e_replay_to->setText(QStringLiteral("2026-12-01"));
    QVERIFY(rig.run(t.btn_replay_run));
    const QStringList before = shown(t);
    QVERIFY(t.tbl_replay_would->rowCount() > 0);

    QWidget* widget = t.findChild<QWidget*>(control);
    QVERIFY(widget);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else
        rig.set_currencies({});
    (sweep ? t.btn_replay_sweep : t.btn_replay_run)->click();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].startsWith(message), qPrintable(rig.dialogs.messages[0]));
    QVERIFY(!t.running());
    QCOMPARE(shown(t), before);
}

void ReplayTabTest::long_replay_runs_aside_and_can_be_cancelled()
{
    QTemporaryDir dir;
    const QString journal = write_journal(dir, 60000);
    TabRig rig(journal);
    ReplayTab& t = rig.tab;
    t.e_replay_to->setText(QStringLiteral("2026-12-01 00:30"));
    QVERIFY(rig.run(t.btn_replay_run));
    const QStringList before = tables(t);
    t.e_replay_to->clear();

    // Cancelled at once: the worker stops early, and what was shown stays.
    QSignalSpy finished(&t, &ReplayTab::finished);
    t.btn_replay_run->click();
    QVERIFY(t.running());
    QVERIFY(!t.btn_replay_run->isEnabled() && t.btn_replay_cancel->isEnabled());
    t.btn_replay_cancel->click();
    QVERIFY(finished.wait(60000));
    QVERIFY2(t.lbl_replay_summary->text().startsWith(QStringLiteral("Пересчет отменен.")),
             qPrintable(t.lbl_replay_summary->text()));
    QCOMPARE(tables(t), before);
    QVERIFY(!t.running() && t.btn_replay_run->isEnabled());

    // The whole journal: the window thread runs its timers while the worker reads and decides,
    // and the progress bar moves through the run up to its end.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    timer.start(5);
    QList<int> values;
    QObject::connect(t.pb_replay, &QProgressBar::valueChanged, [&values](int v) { values << v; });
    QVERIFY(rig.run(t.btn_replay_run));
    QVERIFY(ticks > 0);
    QVERIFY2(std::any_of(values.begin(), values.end(), [&](int v) { return v > 0 && v < t.pb_replay->maximum(); }),
             qPrintable(QString::number(values.size())));
    QCOMPARE(t.pb_replay->value(), t.pb_replay->maximum());
    QVERIFY(t.lbl_replay_summary->text().startsWith(QStringLiteral("проверок 120000,")));
}

void ReplayTabTest::many_purchases_are_counted_not_all_listed()
{
    // A threshold that buys at most checks: the table shows the first purchases and a last row
    // with how many more there are; the summary counts them all, and so does the CSV.
    QTemporaryDir dir;
    const QString journal = write_journal(dir, 1500);
    TabRig rig(journal);
    ReplayTab& t = rig.tab;
    t.e_replay_threshold->setText(QStringLiteral("0,01"));
    t.se_replay_fake1->setValue(0);
    t.se_replay_fake2->setValue(0);
    QVERIFY(rig.run(t.btn_replay_run));
    const int rows = t.tbl_replay_would->rowCount();
    QCOMPARE(rows, ReplayTab::kMostPurchasesShown + 1);
    const QString last = t.tbl_replay_would->item(rows - 1, 0)->text();
    const QString summary = t.lbl_replay_summary->text();
    const int purchases = summary.section(QStringLiteral("покупок "), 1).section(u' ', 0, 0).toInt();
    QVERIFY2(purchases > ReplayTab::kMostPurchasesShown, qPrintable(summary));
    QCOMPARE(last, QStringLiteral("... и еще %1 (все - в CSV)").arg(purchases - ReplayTab::kMostPurchasesShown));

    const QString path = dir.filePath(QStringLiteral("все.csv"));
    rig.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return path; };
    t.btn_replay_save->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    const auto saved = std::count_if(lines.begin(), lines.end(),
                                     [](const QString& line) { return line.startsWith(QStringLiteral("\"эти настройки\";")); });
    QCOMPARE(int(saved), purchases);
}

void ReplayTabTest::results_saved_as_csv()
{
    QTemporaryDir dir;
    const QString journal = write_journal(dir, 100);
    TabRig rig(journal);
    ReplayTab& t = rig.tab;
    const QString path = dir.filePath(QStringLiteral("что если.csv"));
    rig.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return path; };
    t.btn_replay_save->click();  // nothing to save yet
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(!QFile::exists(path));

    t.e_replay_threshold->setText(QStringLiteral("0,50"));
    QVERIFY(rig.run(t.btn_replay_run));
    t.btn_replay_save->click();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The program's one CSV format: every field quoted, ";" between; times in ISO.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        QVERIFY2(line.isEmpty() || (line.startsWith(u'"') && line.endsWith(u'"')), qPrintable(line));
        line = line.mid(1, line.size() - 2).split(QStringLiteral("\";\"")).join(u'\t');
    }
    QCOMPARE(lines[0], QStringLiteral("кто\tвремя\tзапуск\tвалюта\tцена\tцена продажи\tспред"));
    // One row per purchase of either side, with the tables' fields.
    QStringList purchases;
    for (const QString& r : rows_of(t.tbl_replay_live))
        purchases << QStringLiteral("робот\t") + r;
    for (const QString& r : rows_of(t.tbl_replay_would))
        purchases << QStringLiteral("эти настройки\t") + r;
    QVERIFY(purchases.size() > 2);
    QStringList saved;
    for (const QString& line : lines.mid(1, purchases.size())) {
        const QString who = line.section(u'\t', 0, 0);
        saved << who + u'\t' + as_shown(line.section(u'\t', 1));
    }
    QCOMPARE(saved, purchases);
    // The decisions side by side, as the table shows them.
    const qsizetype decisions = lines.indexOf(QStringLiteral("решение\tробот\tэти настройки"));
    QVERIFY(decisions > 0);
    QCOMPARE(lines.mid(decisions + 1, rows_of(t.tbl_replay_decisions).size()), rows_of(t.tbl_replay_decisions));
}

QTEST_MAIN(ReplayTabTest)
#include "test_replay_tab.moc"
