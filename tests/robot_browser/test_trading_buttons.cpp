// The trading buttons of the real main window, bound as the program binds them
// (bind_trading_and_read_settings), on the real browser runtime: a click on each sends its
// script to the page and starts the timers of its next steps.

#include "core/automation/page_scripts.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "check_list_clicks.h"
#include "core/common/handler_guard.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace rx42;
using rx42::testing::settle_page;
using rx42::testing::TestDialogs;
namespace ps = rx42::page_scripts;

namespace {

QVector<WindowTimer*> all_timers(TradingTimers& t)
{
    return {&t.Timer_start, &t.timer_cell_price, &t.Timer_ff1, &t.Timer_buy_price, &t.Timer_ff2,
            &t.Timer_switcher, &t.Timer_buy, &t.Timer_click_all, &t.Timer_buy_eth, &t.Timer_curr_switcher};
}

}  // namespace

class TradingButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void each_button_data();
    void each_button();

private:
    TestDialogs dialogs_;
    std::unique_ptr<MainWindow> form_;
    QStringList sent_;
    QString settings_path_;
};

void TradingButtonsTest::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    // No settings file: the timers keep their creation intervals.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    settings_path_ = exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
    QFile::remove(settings_path_);
    set_error_presenter([this](const QString& text) { dialogs_.message_box(text); });

    form_ = rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::trading);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(form_->browser_component.initialized(), 30000);
    form_->automation->on_script_sent = [this](const QString& code) { sent_ << code; };

    MainWindowUi& ui = form_->ui;
    ui.cbbURLCbx->setEditText(QStringLiteral("about:blank"));  // what btn_start loads
    ui.e_script->setText(QStringLiteral("console.log(1)"));
    ui.tabs->setCurrentWidget(ui.options_page);
    QTest::mouseClick(ui.currency_ticks->viewport(), Qt::LeftButton, {}, check_mark_of(*ui.currency_ticks, 0));  // ETH
    QCOMPARE(ui.rotation_list->count(), 1);
}

void TradingButtonsTest::cleanupTestCase()
{
    set_error_presenter({});
    if (form_) {
        QSignalSpy closed(form_.get(), &MainWindow::closed);
        form_->close();
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 15000);
        form_.reset();
    }
    QFile::remove(settings_path_);
}

void TradingButtonsTest::each_button_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("before");  // timers running before the click
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QStringList>("after");   // timers running after it
    QTest::addColumn<bool>("sell_view");      // the robot's switch left the page on its sell view

    const QStringList none;
    const QStringList all = {"Timer_start", "timer_cell_price", "Timer_ff1", "Timer_buy_price", "Timer_ff2",
                             "Timer_switcher", "Timer_buy", "Timer_click_all", "Timer_buy_eth", "Timer_curr_switcher"};
    // The load the start button begins asks the page for its view when it ends.
    QTest::newRow("start") << "btn_start" << none << QStringList{ps::view_marks_script()} << QStringList{"Timer_start"}
                           << false;
    // The page shows no marks of its view (about:blank): the first read step after the load asks
    // for them all the same, then goes on with the view the robot keeps.
    const QString marks = ps::view_marks_script();
    QTest::newRow("search: one currency, the cycle begins on the sell side")
        << "btn_search" << none << QStringList{ps::currency_tab_script("ETH")} << QStringList{"timer_cell_price"}
        << false;
    // about:blank has no offer list either: the read that finds nothing asks the page whether it
    // shows one (the marks again), and it does not. From then on the robot clicks nothing at it
    // and its reads go to whatever view it shows, without asking.
    QTest::newRow("sell-side order count") << "btn_cell_price" << none
                                           << QStringList{marks, ps::order_count_script(), marks}
                                           << QStringList{"Timer_ff1"} << true;
    QTest::newRow("sell-side price") << "btn_cell_price2" << none << QStringList{ps::price_script()}
                                     << QStringList{"Timer_buy_price", "Timer_switcher"} << true;
    QTest::newRow("buy-side order count") << "btn_buy_price" << none << QStringList{ps::order_count_script()}
                                          << QStringList{"Timer_ff2"} << false;
    QTest::newRow("buy-side price") << "btn_buy_price2" << none << QStringList{ps::price_script()}
                                    << QStringList{"timer_cell_price", "Timer_switcher"} << false;
    QTest::newRow("buy-side order count on the sell view of a page without offers: no switch")
        << "btn_buy_price" << none << QStringList{ps::order_count_script()} << QStringList{"Timer_ff2"} << true;
    QTest::newRow("view switch") << "btn_switcher" << none << QStringList{ps::view_switch_script()} << none << false;
    QTest::newRow("currency change") << "Btn_sw_curr" << QStringList{"Timer_buy_price"}
                                     << QStringList{ps::currency_tab_script("ETH")} << QStringList{"timer_cell_price"}
                                     << false;
    QTest::newRow("offer's buy button, once the page was asked for its view")
        << "btn_click_buy" << none << QStringList{marks, ps::offer_buy_click_script()}
        << QStringList{"Timer_click_all"} << false;
    QTest::newRow("all-amount button") << "btn_click_all" << none << QStringList{ps::all_amount_click_script()}
                                       << QStringList{"Timer_buy_eth"} << false;
    // The form's amount is read first, for the line saying what was bought; then the cycle goes on.
    QTest::newRow("confirming purchase button")
        << "btn_buy_eth" << none << QStringList{ps::pay_amount_script(), ps::confirm_purchase_click_script()}
        << QStringList{"timer_cell_price"} << false;
    QTest::newRow("stop") << "SpeedButton1" << all << none
                          << QStringList{"Timer_ff1", "Timer_ff2", "Timer_switcher", "Timer_curr_switcher"} << false;
    QTest::newRow("page capture") << "btn2" << none << QStringList{ps::page_html_script()} << none << false;
    QTest::newRow("debugging script") << "BitBtn1" << none << QStringList{"console.log(1)"} << none << false;
}

// "автомат" and "автопокупка" ticked, ETH the one currency of the rotation; every timer long
// enough not to fire while the test looks.
void TradingButtonsTest::each_button()
{
    QFETCH(QString, button);
    QFETCH(QStringList, before);
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, after);
    QFETCH(bool, sell_view);

    MainWindowUi& ui = form_->ui;
    TradingAutomation& robot = *form_->automation;
    robot.page_loaded(QStringLiteral("about:blank"));  // as after a load: the buy view
    QVERIFY(settle_page(form_->browser_component));
    if (sell_view)
        robot.switch_view();
    for (WindowTimer* t : all_timers(robot.timers)) {
        t->disable();
        t->set_interval(600000);
        if (before.contains(t->name()))
            t->enable();
    }
    ui.chbx_auto->setChecked(true);
    ui.chbx_autobuy->setChecked(true);
    sent_.clear();
    auto* pressed = form_->findChild<QAbstractButton*>(button);
    QVERIFY(pressed);
    ui.tabs->setCurrentWidget(button == QLatin1String("BitBtn1") ? ui.options_page : ui.work_page);
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY(pressed->isVisible() && pressed->isEnabled());

    QTest::mouseClick(pressed, Qt::LeftButton);
    // The page's answers to what the click sent.
    QVERIFY(settle_page(form_->browser_component));

    QTRY_COMPARE(sent_, scripts);
    QStringList running;
    for (WindowTimer* t : all_timers(robot.timers)) {
        if (t->enabled())
            running << t->name();
    }
    QCOMPARE(running, after);
    QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'\n')));
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<TradingButtonsTest>);
}

#include "test_trading_buttons.moc"
