// The main window as a new user meets it, under a real window manager (openbox on Xvfb) with a
// notification area (trayer): the timers run at the values their fields show, an edit not yet in
// effect and a rotation too short for a check are marked, the safety limits stick the moment they
// change and show a badge, the window manager's close asks first what it would lose, and the
// program's icon sits in the notification area from the start with its menu. Screenshots of each
// state are saved in the test's build folder (test_window_truth-*.png).
//
// The settings file is this test executable's own: <folder of the executable>/<its name>.ini.

#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "desktop.h"
#include "gui/widgets/check_list_box.h"
#include "gui/main_window/settings_watch.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "gui/trader/tray_icon.h"
#include "core/settings/settings_file.h"
#include "test_dialogs.h"
#include "user_input.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace rx42;
using rx42::testing::TestDialogs;
namespace desktop = rx42::testing::desktop;

using rx42::testing::click_check_box;
using rx42::testing::type_into;

namespace {

constexpr int browser_timeout_ms = 30000;
constexpr int close_timeout_ms = 15000;

QString screenshot(const QString& name)
{
    QTest::qWait(300);  // the frame and the repaint reach the X server: a picture, not a check
    return desktop::save_screenshot(QStringLiteral("test_window_truth-") + name);
}

}  // namespace

class WindowTruthTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timers_run_as_shown_and_marks_say_what_is_not();
    void limits_stick_the_moment_they_change();
    void closing_asks_what_it_would_lose();
    void tray_icon_from_the_start();

private:
    std::unique_ptr<MainWindow> make_form();
    bool show(MainWindow& form);
    void close(std::unique_ptr<MainWindow>& form);

    QString path_;
    TestDialogs dialogs_;
    QProcess tray_;
};

void WindowTruthTest::initTestCase()
{
    QVERIFY2(desktop::available(), "run through tests/support/with_openbox.sh");
    QApplication::setQuitOnLastWindowClosed(false);
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    path_ = exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
    // A notification area on the desktop, as a desktop environment has one.
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    QVERIFY2(!trayer.isEmpty(), "trayer is missing: scripts/install-deps.sh installs it");
    tray_.start(trayer, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                         "--transparent", "false", "--tint", "0x404040", "--SetDockType", "true"});
    QVERIFY(tray_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
}

void WindowTruthTest::cleanupTestCase()
{
    tray_.terminate();
    tray_.waitForFinished(5000);
}

void WindowTruthTest::init()
{
    QFile::remove(path_);
    dialogs_.messages.clear();
    dialogs_.questions.clear();
    dialogs_.answer_question = {};
    set_error_presenter([this](const QString& text) { dialogs_.message_box(text); });
}

void WindowTruthTest::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning("screenshot: %s", qPrintable(screenshot(QStringLiteral("failed-") + QTest::currentTestFunction())));
    set_error_presenter({});
    QFile::remove(path_);
}

std::unique_ptr<MainWindow> WindowTruthTest::make_form()
{
    MainWindow::Startup startup;
    startup.bind_and_read_settings = &bind_trading_and_read_settings;
    return std::make_unique<MainWindow>(*rx42::testing::test_runtime(), dialogs_, startup);
}

bool WindowTruthTest::show(MainWindow& form)
{
    form.show();
    form.activateWindow();
    return desktop::wait_until_framed(&form) && QTest::qWaitForWindowActive(&form)
           && QTest::qWaitFor([&] { return form.browser_component.initialized(); }, browser_timeout_ms);
}

void WindowTruthTest::close(std::unique_ptr<MainWindow>& form)
{
    QSignalSpy closed(form.get(), &MainWindow::closed);
    form->close();
    QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, close_timeout_ms));
    form.reset();
}

// A first start without a settings file: every timer runs at the value its field shows. An edited
// field is marked until "Записать" puts it in effect; a rotation shorter than one check is marked,
// and the protocol says by how much to raise it once the rotation runs.
void WindowTruthTest::timers_run_as_shown_and_marks_say_what_is_not()
{
    auto form = make_form();
    QVERIFY(show(*form));
    MainWindowUi& ui = form->ui;
    const TradingTimers& t = form->automation->timers;
    const std::pair<SpinEdit*, const WindowTimer*> fields[] = {
        {ui.se_start, &t.Timer_start},         {ui.se_cell_price, &t.timer_cell_price}, {ui.se_buy_price, &t.Timer_buy_price},
        {ui.se_switcher, &t.Timer_switcher},   {ui.se_buy, &t.Timer_buy},               {ui.se_buy_all, &t.Timer_click_all},
        {ui.se_buy_eth, &t.Timer_buy_eth},     {ui.se_curr_switcher, &t.Timer_curr_switcher}};
    for (const auto& [field, timer] : fields) {
        QCOMPARE(timer->interval(), field->value());
        QCOMPARE(SettingsWatch::mark_of(field), QString());
    }

    ui.tabs->setCurrentWidget(ui.options_page);
    type_into(ui.se_buy, QStringLiteral("2500"));
    type_into(ui.se_curr_switcher, QStringLiteral("8000"));
    QCOMPARE(SettingsWatch::mark_of(ui.se_buy), QStringLiteral("not_in_effect"));
    QCOMPARE(SettingsWatch::mark_of(ui.se_curr_switcher), QStringLiteral("not_in_effect too_short"));
    QVERIFY(ui.se_curr_switcher->toolTip().contains(QStringLiteral("увеличьте хотя бы на 5686 мс")));
    QCOMPARE(t.Timer_buy.interval(), 2000);
    screenshot(QStringLiteral("timer-marks"));

    QTest::mouseClick(ui.btn_write_settings, Qt::LeftButton);
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Записано!")});
    QCOMPARE(t.Timer_buy.interval(), 2500);
    QCOMPARE(SettingsWatch::mark_of(ui.se_buy), QString());
    QCOMPARE(SettingsWatch::mark_of(ui.se_curr_switcher), QStringLiteral("too_short"));

    // The rotation runs: the protocol says that no check can complete.
    ui.currency_ticks->set_checked(0, true);
    ui.currency_ticks->set_checked(3, true);
    form->automation->rebuild_rotation_list();
    ui.chbx_auto->setChecked(true);
    ui.tabs->setCurrentWidget(ui.work_page);
    QTest::mouseClick(ui.btn_search, Qt::LeftButton);
    QCOMPARE(ui.e_message->text().left(ui.e_message->text().size() - 20),
             QStringLiteral("Переключатель валют 8000 мс короче одной проверки цен (13686 мс: чтение продажи, "
                            "переключение, чтение покупки) - ни одна проверка не завершится; увеличьте его хотя бы "
                            "на 5686 мс"));
    QTest::mouseClick(ui.btn_stop_cycle, Qt::LeftButton);
    QVERIFY(ui.e_message->text().startsWith(QStringLiteral("Цикл остановлен: кнопка \"Остановить цикл\"")));
    close(form);
}

// The dry run and a price cap are in the settings file as soon as they are set, without "Записать";
// the work tab shows a badge while they hold, and a new window starts with them.
void WindowTruthTest::limits_stick_the_moment_they_change()
{
    auto form = make_form();
    QVERIFY(show(*form));
    MainWindowUi& ui = form->ui;
    QVERIFY(ui.lbl_safety->isHidden());
    ui.tabs->setCurrentWidget(ui.options_page);
    click_check_box(ui.chbx_dry_run);
    type_into(ui.e_max_price_ETH, QStringLiteral("96.50"));
    const SettingsFile file(path_);
    QTRY_COMPARE(file.read_setting(QStringLiteral("limits"), QStringLiteral("dry_run"), QStringLiteral(" ")), QStringLiteral("1"));
    QTRY_COMPARE(file.read_setting(QStringLiteral("limits"), QStringLiteral("max_price_ETH"), QStringLiteral(" ")),
                 QStringLiteral("96.50"));
    QCOMPARE(dialogs_.messages, QStringList());

    ui.tabs->setCurrentWidget(ui.work_page);
    QVERIFY(ui.lbl_safety->isVisible());
    QCOMPARE(ui.lbl_safety->text(), QStringLiteral("ПРОБНЫЙ ПРОГОН \u00b7 Пределы: цена ETH \u2264 96.50"));
    screenshot(QStringLiteral("badge"));
    close(form);

    form = make_form();
    QVERIFY(form->ui.chbx_dry_run->isChecked());
    QCOMPARE(form->ui.e_max_price_ETH->text(), QStringLiteral("96.50"));
    QCOMPARE(form->ui.lbl_safety->text(), QStringLiteral("ПРОБНЫЙ ПРОГОН \u00b7 Пределы: цена ETH \u2264 96.50"));
    // Unticked: the badge goes, and so does the dry run in the file.
    form->ui.chbx_dry_run->setChecked(false);
    form->ui.e_max_price_ETH->clear();
    QVERIFY(form->ui.lbl_safety->text().isEmpty());
    QTRY_COMPARE(file.read_setting(QStringLiteral("limits"), QStringLiteral("dry_run"), QStringLiteral(" ")), QStringLiteral("0"));
    close(form);
}

// The window manager's close and the quit button ask first while settings are not written or the
// cycle runs; No keeps the window, Yes closes it. Nothing to lose: no question.
void WindowTruthTest::closing_asks_what_it_would_lose()
{
    auto form = make_form();
    QVERIFY(show(*form));
    MainWindowUi& ui = form->ui;
    QSignalSpy closed(form.get(), &MainWindow::closed);

    ui.tabs->setCurrentWidget(ui.options_page);
    type_into(ui.se_buy, QStringLiteral("2500"));
    ui.e_threshold->setText(QStringLiteral("0,50"));
    dialogs_.answer_question = [](const QString&) { return false; };
    QVERIFY(desktop::request_close(form.get()));
    QTRY_COMPARE(dialogs_.questions.size(), 1);
    QCOMPARE(dialogs_.questions[0],
             QStringLiteral("Не записаны настройки (Задержка кнопки \"Купить\", Порог покупки): без \"Записать\" они "
                            "пропадут.\nЗакрыть программу?"));
    QTest::mouseClick(ui.btn_quit, Qt::LeftButton);
    QCOMPARE(dialogs_.questions.size(), 2);
    QVERIFY(form->isVisible() && !form->lifecycle().closing());

    // Saved, and the cycle running.
    QTest::mouseClick(ui.btn_write_settings, Qt::LeftButton);
    ui.chbx_auto->setChecked(true);
    QTest::mouseClick(ui.btn_search, Qt::LeftButton);
    dialogs_.answer_question = [](const QString&) { return true; };
    QVERIFY(desktop::request_close(form.get()));
    QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, close_timeout_ms));
    QCOMPARE(dialogs_.questions.size(), 3);
    QCOMPARE(dialogs_.questions[2],
             QStringLiteral("Робот работает: цикл проверки цен идет и остановится.\nЗакрыть программу?"));
    form.reset();

    // Nothing to lose: the window manager's close closes at once.
    form = make_form();
    QVERIFY(show(*form));
    QSignalSpy closed_again(form.get(), &MainWindow::closed);
    QVERIFY(desktop::request_close(form.get()));
    QVERIFY(QTest::qWaitFor([&] { return closed_again.count() == 1; }, close_timeout_ms));
    QCOMPARE(dialogs_.questions.size(), 3);
    form.reset();
}

// The program's icon is in the notification area as soon as the window is, with its menu; its stop
// stops the robot and says so; its pause is the remote one; the status names the robot's state.
void WindowTruthTest::tray_icon_from_the_start()
{
    auto form = make_form();
    QVERIFY(show(*form));
    auto* tray = form->findChild<TrayIcon*>(QStringLiteral("TrayIcon"));
    QVERIFY(tray);
    QVERIFY(tray->icon());
    QVERIFY(tray->icon()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!tray->icon()->geometry().isEmpty(), 10000);  // embedded in the area
    QStringList items;
    for (const QAction* action : tray->menu()->actions()) {
        if (!action->isSeparator())
            items << action->text();
    }
    QCOMPARE(items, (QStringList{"Показать окно", "Состояние", "Пауза: без новых покупок", "Остановить робота"}));
    QCOMPARE(tray->icon()->contextMenu(), tray->menu());

    tray->menu()->popup(tray->icon()->geometry().bottomLeft());
    QTRY_VERIFY(tray->menu()->isVisible());
    screenshot(QStringLiteral("tray-menu"));
    tray->menu()->hide();

    MainWindowUi& ui = form->ui;
    ui.chbx_auto->setChecked(true);
    ui.chbx_autobuy->setChecked(true);
    QTest::mouseClick(ui.btn_search, Qt::LeftButton);
    QVERIFY(tray->status_text().startsWith(QStringLiteral("робот работает")));
    // The pause is the one of the notifications' tab and of Telegram's /pause, either way.
    tray->pause_action()->trigger();
    QVERIFY(form->automation->unpaid().paused());
    QVERIFY(ui.e_message->text().startsWith(QStringLiteral("Пауза: новых покупок не будет")));
    form->automation->unpaid().set_paused(false);  // as /resume does
    QVERIFY(!tray->pause_action()->isChecked());
    tray->stop_action()->trigger();
    QVERIFY(!ui.chbx_auto->isChecked() && !ui.chbx_autobuy->isChecked());
    QVERIFY(ui.e_message->text().startsWith(QStringLiteral("Цикл остановлен: меню значка программы, автопокупка выключена")));
    tray->status_action()->trigger();

    form->showMinimized();
    QTRY_VERIFY(form->isMinimized());
    tray->show_action()->trigger();
    QTRY_VERIFY(!form->isMinimized() && form->isActiveWindow());
    // The navigation buttons draw their pictures (the options tab, for the picture).
    ui.tabs->setCurrentWidget(ui.options_page);
    screenshot(QStringLiteral("options"));
    close(form);
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<WindowTruthTest>);
}

#include "test_window_truth.moc"
