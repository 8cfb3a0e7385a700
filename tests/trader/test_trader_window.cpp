// What the trader has around the robot in the real main window on the real browser runtime,
// headless: the chart following the practice page's drifting prices and its PNG, the protocol
// exported as text and as CSV, the stop keys on both tabs, the limits read from the settings file.
//
// The settings file is this test executable's own: <folder of the executable>/<its name>.ini.
// Every case starts and ends without it.

#include "page_value.h"
#include "main_window_fixture.h"
#include "core/automation/session_record.h"
#include "platform/browser/browser_panel.h"
#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "gui/widgets/check_list_box.h"
#include "gui/widgets/log_memo.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "core/journal/journal_store.h"
#include "core/settings/file_locations.h"
#include "test_dialogs.h"
#include "gui/trader/spread_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include <memory>
#include <optional>

using namespace rx42;
using rx42::testing::TestDialogs;

namespace {

// Prices that drift up every half second, a spread that never reaches the threshold of 50,00.
const QString kDriftingPage = QStringLiteral(
    "qrc:/practice/p2p.html?sell_ETH=96.00&buy_ETH=95.00&drift_sell=7&drift_buy=3&drift_ms=500"
    "&orders_sell_ETH=12&orders_buy_ETH=40");

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of one CSV row (quotes as protocol_csv writes them).
QStringList csv_fields(const QString& row)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < row.size() && row.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

}  // namespace

class TraderWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void chart_and_exports_follow_a_running_robot();
    void stop_keys_on_both_tabs();
    void limits_are_read_even_when_other_settings_fail();
    void page_load_shows_the_first_view_again();
    void chart_shows_an_earlier_run_from_the_journal();

private:
    std::unique_ptr<MainWindow> make_form();
    // Shows the window, loads the drifting page with the start button and starts the search
    // with short delays, "автомат" and ETH ticked.
    bool run_robot(MainWindow& form);
    QVariant evaluate(MainWindow& form, const QString& expression);

    QString settings_path_;
    TestDialogs dialogs_;
    QStringList errors_;
};

// The trade journal the window opens, with its side files.
static void remove_journal()
{
    const QString journal = file_locations().journal_path();
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(journal + QLatin1String(side));
}

void TraderWindowTest::init()
{
    settings_path_ = file_locations().settings_path();
    QFile::remove(settings_path_);
    remove_journal();
    dialogs_ = TestDialogs();
    errors_.clear();
    set_error_presenter([this](const QString& text) { errors_ << text; });
}

void TraderWindowTest::cleanup()
{
    set_error_presenter({});
    QFile::remove(settings_path_);
    remove_journal();
}

std::unique_ptr<MainWindow> TraderWindowTest::make_form()
{
    return rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::trading);
}

QVariant TraderWindowTest::evaluate(MainWindow& form, const QString& expression)
{
    return rx42::testing::page_value(form.browser_component.page_of(form.browser_component.browser_id()), expression);
}

bool TraderWindowTest::run_robot(MainWindow& form)
{
    form.show();
    if (!QTest::qWaitFor([&] { return form.browser_component.initialized(); }, 30000))
        return false;
    MainWindowUi& ui = form.ui;
    TradingTimers& t = form.automation->timers;
    t.Timer_start.set_interval(300);
    t.timer_cell_price.set_interval(900);
    t.Timer_buy_price.set_interval(900);
    t.Timer_switcher.set_interval(500);
    ui.cbbURLCbx->setEditText(kDriftingPage);
    ui.e_threshold->setText(QStringLiteral("50,00"));
    ui.chbx_prot->setChecked(true);
    ui.chbx_auto->setChecked(true);
    ui.chbx_autobuy->setChecked(true);
    ui.currency_ticks->set_checked(0, true);
    form.automation->rebuild_rotation_list();
    ui.btn_start->click();
    if (!QTest::qWaitFor([&] { return evaluate(form, QStringLiteral("typeof practiceClicks")).toString() == "function"; },
                         30000))
        return false;
    ui.btn_search->click();
    return true;
}

// The chart shows what the robot read, point for point, and grows as the page's prices drift;
// unseen it is not made at all, and its PNG makes it from the prices read so far; the protocol
// goes out as the memo's text or as CSV.
void TraderWindowTest::chart_and_exports_follow_a_running_robot()
{
    auto form = make_form();
    QVERIFY(run_robot(*form));
    MainWindowUi& ui = form->ui;
    const PriceHistory& history = form->automation->price_history();
    const auto buy_points = [&]() { return history.of("ETH") ? history.of("ETH")->buy.points().size() : 0; };
    QTRY_VERIFY_WITH_TIMEOUT(buy_points() >= 3, 60000);

    // ETH chosen by itself; the chart, its tab never shown, not made yet.
    QCOMPARE(ui.cbb_chart_currency->currentText(), QStringLiteral("ETH"));
    const CurrencyHistory& eth = *history.of("ETH");
    SpreadChart* chart = ui.spread_chart;
    QVERIFY(!chart->made());
    QVERIFY(chart->image().isNull());

    QTemporaryDir folder;
    // The chart as PNG, its tab never shown: drawn from every price read so far.
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return png; };
    ui.btn_save_chart->click();
    QCOMPARE(dialogs_.save_requests.last().filter, QStringLiteral("PNG (*.png)|*.PNG"));
    QVERIFY(chart->made());
    QCOMPARE(chart->buy()->points(), eth.buy.points());
    QImage image;
    QVERIFY(image.loadFromData(read_bytes(png), "PNG"));
    image.save(QStringLiteral("trader_chart.png"));  // left in the build folder to look at
    QVERIFY2(image.width() >= 1000 && image.height() >= 560, qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    QSet<QRgb> colours;
    for (int x = 0; x < image.width(); x += 7)
        colours.insert(image.pixel(x, image.height() / 2));
    QVERIFY(colours.size() > 3);
    // Unseen, it is not redrawn at every price.
    QTRY_VERIFY_WITH_TIMEOUT(buy_points() > chart->buy()->count(), 30000);

    // In sight: its series the history's, the prices rising with the page, and following them.
    ui.tabs->setCurrentWidget(ui.chart_page);
    QCOMPARE(chart->sell()->points(), eth.sell.points());
    QCOMPARE(chart->buy()->points(), eth.buy.points());
    QCOMPARE(chart->spread()->points(), eth.spread.points());
    QVERIFY(eth.sell.points().last().y() > eth.sell.points().first().y());
    QVERIFY(eth.buy.points().last().y() > eth.buy.points().first().y());
    QCOMPARE(eth.buy.points().last().y(), ui.e_buy_price->text().toDouble());
    for (const QPointF& p : chart->threshold()->points())
        QCOMPARE(p.y(), 50.0);
    for (const QPointF& p : chart->spread()->points())
        QVERIFY(p.y() > 0.9 && p.y() < 50.0);
    QVERIFY(chart->time_axis()->min().toMSecsSinceEpoch() <= qint64(eth.sell.points().first().x()));
    QVERIFY(chart->time_axis()->max().toMSecsSinceEpoch() >= qint64(eth.buy.points().last().x()));
    const qsizetype shown = chart->buy()->count();
    QTRY_VERIFY_WITH_TIMEOUT(chart->buy()->count() > shown, 30000);
    QCOMPARE(chart->buy()->points(), history.of("ETH")->buy.points());
    ui.btn_stop_cycle->click();

    // The memo's text, UTF-8.
    const QString text = folder.filePath(QStringLiteral("protocol.txt"));
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return text; };
    ui.btn_save_log->click();
    QCOMPARE(dialogs_.save_requests.last().filter, QStringLiteral("Текст (*.txt)|*.TXT|CSV (*.csv)|*.CSV"));
    QCOMPARE(QString::fromUtf8(read_bytes(text)), ui.mmo_log->toPlainText() + u'\n');
    QVERIFY(ui.mmo_log->toPlainText().contains(QStringLiteral("\nПроверяем цены - продажа=")));

    // The CSV: one row per memo line after the first (empty) one, then the rejected offers.
    const QString csv = folder.filePath(QStringLiteral("protocol.CSV"));
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return csv; };
    ui.btn_save_log->click();
    const QByteArray bytes = read_bytes(csv);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList memo = ui.mmo_log->toPlainText().split(u'\n').mid(1);
    QCOMPARE(csv_fields(rows.takeFirst()),
             QStringList({"дата", "время", "валюта", "событие", "цена продажи", "цена покупки", "спред", "решение"}));
    const int checks = int(memo.filter(QStringLiteral("Проверяем цены")).size());
    QVERIFY(checks >= 3);
    QCOMPARE(rows.size(), memo.size() + 1);
    for (int i = 0; i < memo.size(); ++i) {
        const QStringList f = csv_fields(rows.at(i));
        QCOMPARE(f.size(), 8);
        QCOMPARE(f[0] + u' ' + f[1], QDateTime::fromString(memo.at(i).right(19), QStringLiteral("hh:mm:ss yyyy.MM.dd"))
                                         .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        QCOMPARE(f[3] + u' ' + memo.at(i).right(19), memo.at(i));
        if (f[3].startsWith(QStringLiteral("Проверяем цены"))) {
            QCOMPARE(f[2], QStringLiteral("ETH"));
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("продажа=(\\S+) покупка=(\\S+)$")).match(f[3]);
            QCOMPARE(f[4], m.captured(1));
            QCOMPARE(f[5], m.captured(2));
            QCOMPARE(f[6], QString::number(f[4].toDouble() - f[5].toDouble(), 'f', 2));
            QCOMPARE(f[7], QStringLiteral("спред мал"));
        }
    }
    QCOMPARE(csv_fields(rows.last()).mid(2),
             QStringList({"ETH", "Итого отклонено: спред мал", "", "", "",
                          QString::number(form->automation->session_record().rejections("ETH", RejectReason::spread_too_small))}));
    QVERIFY(form->automation->session_record().rejections("ETH", RejectReason::spread_too_small) >= checks);
    // The chart tab's table: a row per currency, each reason in the column under its own name.
    QTableWidget* table = ui.tbl_rejected;
    QCOMPARE(table->columnCount(), kRejectReasonCount);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("ETH"));
    for (int reason = 0; reason < kRejectReasonCount; ++reason) {
        const auto squeezed = [](QString text) { return text.remove(u'\n').remove(u' '); };
        QCOMPARE(squeezed(table->horizontalHeaderItem(reason)->text()), squeezed(reject_reason_text(RejectReason(reason))));
        QCOMPARE(table->item(0, reason)->text(),
                 QString::number(form->automation->session_record().rejections("ETH", RejectReason(reason))));
    }

    // Today's lines from the journal: every line the memo shows, in its order (the robot, stopped,
    // may still finish a step), and days that are no days: a message, no file.
    const QString days = folder.filePath(QStringLiteral("days.txt"));
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return days; };
    dialogs_.answer_input = [](const QString&, const QString&, const QString&) {
        return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    };
    const QStringList memo_lines = ui.mmo_log->toPlainText().split(u'\n').mid(1);
    ui.btn_save_log->click();
    const QStringList exported = QString::fromUtf8(read_bytes(days)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(exported.mid(0, memo_lines.size()), memo_lines);
    dialogs_.answer_input = [](const QString&, const QString&, const QString&) { return QStringLiteral("31.02.2026"); };
    QFile::remove(days);
    ui.btn_save_log->click();
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Дни не поняты: 31.02.2026. Пример: 01.12.2026 - 13.12.2026")});
    QVERIFY(!QFile::exists(days));
    dialogs_.messages.clear();
    dialogs_.answer_input = {};

    // A target that cannot be written: a message, no file.
    const QString nowhere = folder.filePath(QStringLiteral("missing/protocol.csv"));
    dialogs_.answer_save = [&](const Dialogs::SaveRequest&) { return nowhere; };
    ui.btn_save_log->click();
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Unable to write to ") + nowhere});
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(errors_, QStringList{});
}

// Esc and F9 stop the robot as the stop button does and untick "автопокупка": on the work tab
// with the page holding the keyboard focus, and on the options tab.
void TraderWindowTest::stop_keys_on_both_tabs()
{
    auto form = make_form();
    QVERIFY(run_robot(*form));
    MainWindowUi& ui = form->ui;
    TradingTimers& t = form->automation->timers;
    const auto cycle_stopped = [&]() {
        return !ui.chbx_auto->isChecked() && !ui.chbx_autobuy->isChecked() && !t.Timer_buy_price.enabled()
               && !t.timer_cell_price.enabled() && !t.Timer_buy.enabled();
    };
    QWidget* page_view = form->browser_panel()->child_window();
    QVERIFY(page_view);
    QWidget* page_input = page_view->focusProxy() ? page_view->focusProxy() : page_view;

    const struct {
        int tab;
        Qt::Key key;
        QWidget* target;
    } presses[] = {{0, Qt::Key_Escape, page_input}, {1, Qt::Key_F9, ui.se_start->findChild<QLineEdit*>()},
                   {1, Qt::Key_Escape, ui.e_max_price_ETH}, {0, Qt::Key_F9, page_input}};
    for (const auto& press : presses) {
        ui.tabs->setCurrentIndex(press.tab);
        ui.chbx_auto->setChecked(true);
        ui.chbx_autobuy->setChecked(true);
        ui.btn_search->click();
        QVERIFY(!cycle_stopped());
        press.target->setFocus();
        QTest::keyClick(press.target, press.key);
        QVERIFY2(cycle_stopped(), qPrintable(QStringLiteral("tab %1 key %2").arg(press.tab).arg(press.key)));
    }
    QCOMPARE(errors_, QStringList{});
}

// The limits come first and on their own: a bad geometry value stops the other settings, not them.
void TraderWindowTest::limits_are_read_even_when_other_settings_fail()
{
    QFile file(settings_path_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[VelkoBrowserFrm]\r\nleft=abc\r\n[control]\r\nse_buy=100\r\n[limits]\r\nmax_session=2\r\nmax_price_BTC=3000000\r\n");
    file.close();
    auto form = make_form();
    QCOMPARE(errors_, QStringList{QStringLiteral("'abc' is not a valid integer value")});
    errors_.clear();
    QCOMPARE(form->ui.se_max_session->value(), 2);
    QCOMPARE(form->ui.e_max_price_BTC->text(), QStringLiteral("3000000"));
    QCOMPARE(form->ui.se_buy->value(), 2000);  // not read: the geometry stopped the rest
    const PurchaseLimits limits = form->automation->limits();
    QCOMPARE(limits.max_per_session, 2);
    QCOMPARE(limits.max_price.value("BTC"), QStringLiteral("3000000"));
}

// The robot's switch leaves the page on its sell view; a new load shows the view the page opens
// with again, and the window tells the robot so: it learns that view from the page, and the next
// read on it reads at once, without switching. The practice page opens on its buy view, or on its
// sell view when its address says so.
void TraderWindowTest::page_load_shows_the_first_view_again()
{
    auto form = make_form();
    form->show();
    QVERIFY(QTest::qWaitFor([&] { return form->browser_component.initialized(); }, 30000));
    MainWindowUi& ui = form->ui;
    QString opens_on;
    const auto loaded_fresh = [&]() {
        return evaluate(*form, QStringLiteral("typeof practiceClicks == 'function' && practiceClicks().length == 0"
                                              " && location.search.endsWith('view=%1')")
                                   .arg(opens_on))
            .toBool();
    };
    for (const QString& view : {QStringLiteral("buy"), QStringLiteral("sell")}) {
        opens_on = view;
        ui.cbbURLCbx->setEditText(QStringLiteral("qrc:/practice/p2p.html?sell_ETH=96.00&buy_ETH=95.00&view=") + opens_on);
        ui.btn_start->click();
        QTRY_VERIFY_WITH_TIMEOUT(loaded_fresh(), 30000);
        form->automation->switch_view();
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(*form, QStringLiteral("practiceState().view")).toString() != opens_on, 30000);

        ui.btn_start->click();
        QTRY_VERIFY_WITH_TIMEOUT(loaded_fresh(), 30000);
        QCOMPARE(evaluate(*form, QStringLiteral("practiceState().view")).toString(), opens_on);
        ui.e_cell_price->clear();
        ui.e_buy_price->clear();
        if (opens_on == QLatin1String("buy")) {
            form->automation->read_buy_price();
            QTRY_COMPARE_WITH_TIMEOUT(ui.e_buy_price->text(), QStringLiteral("95.00"), 30000);
        } else {
            form->automation->read_sell_price();
            QTRY_COMPARE_WITH_TIMEOUT(ui.e_cell_price->text(), QStringLiteral("96.00"), 30000);
        }
        QCOMPARE(evaluate(*form, QStringLiteral("practiceClicks().join(' ')")).toString(), QString());
    }
    QCOMPARE(errors_, QStringList{});
}

// An earlier run's prices come from the journal the window opens: the run list beside the
// currency list offers it by its start, and choosing it shows its checks as they were, apart
// from this run's prices, without making the chart before it is in sight.
void TraderWindowTest::chart_shows_an_earlier_run_from_the_journal()
{
    const qint64 t0 = QDateTime(QDate(2026, 12, 1), QTime(10, 0)).toMSecsSinceEpoch();
    QString earlier_start;
    {
        const std::unique_ptr<JournalStore> earlier = JournalStore::open(file_locations().journal_path());
        QVERIFY2(earlier->is_open(), qPrintable(earlier->error()));
        earlier_start = QDateTime::fromMSecsSinceEpoch(earlier->runs()->front().started_ms)
                            .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        // sell, buy, threshold: two checks compared, one whose sell-side price is no price (its
        // buy-side price is still a price read), one with prices of different layouts (no spread).
        const QStringList rows[] = {{"96,50", "95,00", "1,00"}, {"97,25", "95,00", "1,00"}, {"—", "94,00", "1,00"},
                                    {"98,5", "95,00", "1,00"}};
        for (int i = 0; i < 4; ++i) {
            PriceCheckRow row;
            row.currency = QStringLiteral("ETH");
            row.sell_text = rows[i][0];
            row.buy_text = rows[i][1];
            row.threshold = rows[i][2];
            QVERIFY(earlier->add_price_check(t0 + i * 1000, row));
        }
        PriceCheckRow bnb;
        bnb.currency = QStringLiteral("BNB");
        bnb.sell_text = QStringLiteral("310,00");
        bnb.buy_text = QStringLiteral("300,00");
        bnb.threshold = QStringLiteral("5,00");
        QVERIFY(earlier->add_price_check(t0 + 5000, bnb));
        QVERIFY(earlier->add_purchase_step(t0 + 1500, PurchaseStep::confirm, QStringLiteral("ETH"),
                                           QStringLiteral("95,00"), QStringLiteral("2,25")));
        QVERIFY(earlier->add_purchase_step(t0 + 1400, PurchaseStep::buy_click, QStringLiteral("ETH"),
                                           QStringLiteral("95,00"), QStringLiteral("2,25")));
        // A dry run's purchase: marked apart.
        QVERIFY(earlier->add_purchase_step(t0 + 3500, PurchaseStep::would_buy, QStringLiteral("ETH"),
                                           QStringLiteral("95,00"), QStringLiteral("3,50")));
    }

    auto form = make_form();
    form->show();
    MainWindowUi& ui = form->ui;
    SpreadChart* chart = ui.spread_chart;
    // Chosen while the chart is out of sight: nothing is drawn yet.
    QCOMPARE(ui.cbb_chart_run->count(), 2);
    QCOMPARE(ui.cbb_chart_run->itemText(0), QStringLiteral("этот запуск"));
    QCOMPARE(ui.cbb_chart_run->itemText(1), earlier_start);
    ui.cbb_chart_run->setCurrentIndex(1);
    QVERIFY(!chart->made());
    QCOMPARE(ui.cbb_chart_currency->count(), 2);  // BNB, ETH
    ui.cbb_chart_currency->setCurrentIndex(ui.cbb_chart_currency->findData(QStringLiteral("ETH")));

    ui.tabs->setCurrentWidget(ui.chart_page);
    QVERIFY(chart->made());
    const auto at = [&](int i, double y) { return QPointF(double(t0 + i * 1000), y); };
    QCOMPARE(chart->sell()->points(), (QList<QPointF>{at(0, 96.5), at(1, 97.25), at(3, 98.5)}));
    QCOMPARE(chart->buy()->points(), (QList<QPointF>{at(0, 95.0), at(1, 95.0), at(2, 94.0), at(3, 95.0)}));
    QCOMPARE(chart->spread()->points(), (QList<QPointF>{at(0, 1.5), at(1, 2.25)}));
    QCOMPARE(chart->threshold()->points(), (QList<QPointF>{at(0, 1.0), at(1, 1.0)}));
    QCOMPARE(chart->purchases()->points(), (QList<QPointF>{QPointF(double(t0 + 1500), 95.0)}));
    QCOMPARE(chart->dry_purchases()->points(), (QList<QPointF>{QPointF(double(t0 + 3500), 95.0)}));
    // The earlier run is read, not joined to this one.
    QVERIFY(form->automation->price_history().currencies().isEmpty());

    // This run again: its own (still empty) prices, and its currencies as they arrive.
    ui.cbb_chart_run->setCurrentIndex(0);
    QCOMPARE(ui.cbb_chart_currency->count(), 0);
    QCOMPARE(chart->sell()->count(), 0);
    form->automation->price_history().add_price(QStringLiteral("BTC"), PriceHistory::Side::sell, t0, 5.0);
    QCOMPARE(ui.cbb_chart_currency->currentText(), QStringLiteral("BTC"));
    QCOMPARE(chart->sell()->points(), (QList<QPointF>{QPointF(double(t0), 5.0)}));
    QCOMPARE(errors_, QStringList{});
    QVERIFY(dialogs_.messages.isEmpty());
}

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(practice);
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<TraderWindowTest>);
}

#include "test_trader_window.moc"
