// The tab "Уведомления" in the real main window on the real browser runtime, headless, as a user
// sets it up: the token saved (no secret store runs here: its own owner-only file), the chat and
// the fake Bot API's address written with "Записать", "Проверить" delivering, and the unpaid
// purchases listed with their pay-by times until "Оплачено".
//
// The settings file is this test executable's own: <folder of the executable>/<its name>.ini.

#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "core/notify/notify_message.h"
#include "core/settings/file_locations.h"
#include "core/settings/settings_file.h"
#include "fake_bot_api.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "gui/trader/purchase_banner.h"
#include "main_window_fixture.h"
#include "platform/notify/token_store.h"
#include "test_dialogs.h"
#include "wait_until.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

// QtTest runs init before the test slot and cleanup after it. errors_ collects each text given to
// the error presenter, so the test can assert that none was shown.
class NotifyWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tab_sets_up_tests_and_marks_paid();

private:
    void remove_files();
    QStringList errors_;
};

// Deletes the settings file, the token file beside it, and the journal with its SQLite
// write-ahead-log and shared-memory files, so each run starts with nothing saved.
void NotifyWindowTest::remove_files()
{
    QFile::remove(file_locations().settings_path());
    QFile::remove(TokenStore::file_beside(file_locations().settings_path()));
    for (const char* side : {"", "-wal", "-shm"})
        QFile::remove(file_locations().journal_path() + QLatin1String(side));
}

void NotifyWindowTest::init()
{
    // This also runs before the test, so leftovers from an earlier aborted run cannot change what
    // the tab loads.
    remove_files();
    errors_.clear();
    set_error_presenter([this](const QString& text) { errors_ << text; });
    // No session bus exists at this address, so the secret store fails and the token must go to
    // its own file. The variable stays set after the test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/rx42-test-bus");
}

void NotifyWindowTest::cleanup()
{
    // Drops the presenter, whose lambda captures this.
    set_error_presenter({});
    remove_files();
}

void NotifyWindowTest::tab_sets_up_tests_and_marks_paid()
{
    const QString token = QStringLiteral("9876:window-TOKEN");
    FakeBotApi api(token);
    QVERIFY(api.start());
    TestDialogs dialogs;
    const auto window = rx42::testing::make_main_window(dialogs, rx42::testing::WindowHooks::trading);
    MainWindow& form = *window;
    QTabWidget* tabs = form.ui.tabs;
    // The notifications tab must be the last one; its widgets are then looked up by object name.
    QCOMPARE(tabs->tabText(tabs->count() - 1), QStringLiteral("Уведомления"));
    QWidget* tab = tabs->widget(tabs->count() - 1);
    const auto find = [tab](const char* name) { return tab->findChild<QWidget*>(QLatin1String(name)); };

    qobject_cast<QLineEdit*>(find("e_telegram_token"))->setText(token);
    qobject_cast<QPushButton*>(find("btn_save_token"))->click();
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'\n')));
    // Saving clears the field, so the token does not stay in the widget.
    QCOMPARE(qobject_cast<QLineEdit*>(find("e_telegram_token"))->text(), QString());
    QCOMPARE(qobject_cast<QLabel*>(find("lbl_token_state"))->text(), QStringLiteral("Токен задан (в файле, доступном только вам)"));
    qobject_cast<QLineEdit*>(find("e_telegram_api"))->setText(api.base());
    qobject_cast<QLineEdit*>(find("e_telegram_chat"))->setText(QStringLiteral("1001"));
    qobject_cast<QPushButton*>(find("btn_notify_save"))->click();
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'\n')));
    const SettingsFile settings(file_locations().settings_path());
    QCOMPARE(settings.read_setting(QStringLiteral("notify"), QStringLiteral("telegram_chat"), {}), QStringLiteral("1001"));
    // The settings keep only where the token went, and the raw file is then read to prove the
    // token's text is not in it.
    QCOMPARE(settings.read_setting(QStringLiteral("notify"), QStringLiteral("telegram_token_store"), {}), QStringLiteral("file"));
    QFile ini(file_locations().settings_path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("window-TOKEN"));

    qobject_cast<QPushButton*>(find("btn_notify_test"))->click();
    auto* outcome = qobject_cast<QLabel*>(find("lbl_notify_test"));
    // The test message goes over HTTP to the fake API, so the label is polled until it reports
    // delivery.
    QVERIFY2(wait_until([&] { return outcome->text() == QStringLiteral("telegram: доставлено"); }), qPrintable(outcome->text()));
    QVERIFY(api.texts().last().endsWith(QStringLiteral("\nПроверка уведомлений: этот канал работает")));

    // A purchase to pay is listed with its pay-by time; "Оплачено" marks it and lets new ones start.
    PurchaseEvent bought;
    bought.currency = QStringLiteral("ETH");
    bought.price = QStringLiteral("95.00");
    // Confirmed an hour ago with a 15-minute window, pay-by is now minus 3600 plus 900 seconds,
    // i.e. 45 minutes past, hence the passed suffix in column 3.
    bought.confirmed_at = QDateTime::currentDateTime().addSecs(-3600);
    // Set before confirmed so the event's pay-by uses 15 minutes.
    form.automation->unpaid().set_payment_minutes(15);
    form.automation->unpaid().confirmed(bought);
    auto* list = qobject_cast<QTableWidget*>(find("tbl_unpaid"));
    QCOMPARE(list->rowCount(), 1);
    const QDateTime pay_by = bought.confirmed_at.addSecs(15 * 60);
    QCOMPARE(list->item(0, 3)->text(), pay_by_text(pay_by, QDateTime::currentDateTime()) + QStringLiteral(" (прошло)"));
    // The clock time appears whether or not pay_by_text adds a date.
    QVERIFY(list->item(0, 3)->text().contains(pay_by.toString(QStringLiteral("HH:mm"))));
    // While this purchase is unpaid there is a reason to hold the next one, and marking it paid
    // must remove that reason.
    QVERIFY(form.automation->unpaid().hold_reason().has_value());
    qobject_cast<QPushButton*>(find("btn_mark_paid"))->click();
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(!form.automation->unpaid().hold_reason().has_value());

    // The work tab's banner: up over the page while a purchase waits, with its amount and pay-by
    // time; its "Оплачено" is the same mark, and the banner goes, giving the page its room back.
    auto* banner = form.ui.work_page->findChild<PurchaseBanner*>(QStringLiteral("pnl_purchase_banner"));
    QVERIFY(banner);
    QVERIFY(banner->isHidden());
    const QRect page_before = form.ui.browser_panel->geometry();
    // The same event is confirmed twice, the second time as BTC with the same time, so two are
    // unpaid with one pay-by. The banner shows the earlier one, ETH, with the count.
    bought.amount = QStringLiteral("5000.00");
    bought.confirmed_at = QDateTime::currentDateTime();
    form.automation->unpaid().confirmed(bought);
    bought.currency = QStringLiteral("BTC");
    form.automation->unpaid().confirmed(bought);
    QVERIFY(!banner->isHidden());
    const QString pay_by_now = pay_by_text(bought.confirmed_at.addSecs(15 * 60), QDateTime::currentDateTime());
    QCOMPARE(banner->text(), QStringLiteral("Куплено: ETH по 95.00, 5000.00 RUB - оплатите до %1 (не оплачено покупок: 2)")
                                 .arg(pay_by_now));
    const QRect page_under = form.ui.browser_panel->geometry();
    // The banner pushes the page's top down by its own height while the bottom stays, so the page
    // shrinks. Geometry bottoms are inclusive, hence the +1 for touching edges.
    QCOMPARE(page_under.top(), page_before.top() + banner->height());
    QCOMPARE(page_under.bottom(), page_before.bottom());
    QCOMPARE(banner->geometry().bottom() + 1, page_under.top());
    // The first click pays the shown ETH purchase and the banner moves on to BTC. The second click
    // empties both the list and the banner and restores the page's geometry.
    banner->paid_button()->click();
    QVERIFY(banner->text().startsWith(QStringLiteral("Куплено: BTC")));
    QCOMPARE(list->rowCount(), 1);
    banner->paid_button()->click();
    QVERIFY(banner->isHidden());
    QCOMPARE(list->rowCount(), 0);
    QCOMPARE(form.ui.browser_panel->geometry(), page_before);
    // The status line names the window as the source and BTC as the last purchase paid.
    QVERIFY(form.ui.e_message->text().startsWith(QStringLiteral("Оплата отмечена (окно): BTC по 95.00")));
}

int main(int argc, char** argv)
{
    // The tests run through run_browser_test_main, which is handed run_tests<NotifyWindowTest> as
    // the runner.
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<NotifyWindowTest>);
}

#include "test_notify_window.moc"
