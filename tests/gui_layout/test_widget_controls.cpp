/*
 * Checks that bind_trading_controls gives every field of TradingControls a live adapter over the
 * main window's widgets, and that those adapters read and write what they wrap. Each test builds a
 * BoundWindow, which sets up the UI on a QMainWindow and only then binds. The checks cover text,
 * check state, spin limits and clamping, check-list indexing with its HandlerError, list
 * replacement, the log's leading empty line and the group's own enabled flag.
 */
#include "test_gui_layout.h"

#include "core/common/handler_guard.h"
#include "gui/widgets/check_list_box.h"
#include "gui/widgets/log_memo.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/widget_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include "gui/widgets/text_buffer_memo.h"
#include <QTest>

using namespace rx42;

namespace {

// Members are built in declaration order, so the form exists before ui.setup uses it and c is
// filled last.
struct BoundWindow {
    QMainWindow form;
    MainWindowUi ui;
    TradingControls c;
    BoundWindow()
    {
        // Binding follows setup so that the adapters wrap the widgets setup created.
        ui.setup(&form);
        c = bind_trading_controls(ui);
    }
};

}  // namespace

void WidgetControlsTest::every_trading_control_is_bound()
{
    BoundWindow w;
    const TradingControls& c = w.c;
    // Every pointer field is listed so that the size comparison below fails when TradingControls
    // gains a field this list does not name.
    const void* bound[] = {c.e_cell_price, c.e_buy_price, c.e_threshold, c.e_message, c.chbx_auto, c.chbx_autobuy,
                           c.grp_trading, c.lbl_currency, c.se_start, c.se_switcher, c.se_buy_price, c.se_cell_price,
                           c.se_buy, c.se_buy_all, c.se_buy_eth, c.se_curr_switcher, c.se_fake_low, c.se_fake_high,
                           c.chbx_sound, c.currency_ticks, c.rotation_list, c.chbx_prot, c.mmo_log, c.Memo_html, c.e_script,
                           c.se_max_session, c.se_max_hour, c.chbx_dry_run, c.chbx_recheck_price, c.se_watchdog};
    QCOMPARE(sizeof(bound) + sizeof(c.e_max_price), sizeof(TradingControls));
    for (const void* p : bound)
        QVERIFY(p);
    // A price cap for every currency of the check list.
    QCOMPARE(c.e_max_price.keys(), QStringList({"BNB", "BTC", "BUSD", "ETH", "USDT"}));
    for (TextControl* cap : c.e_max_price)
        QVERIFY(cap);
    // The price is re-checked before the confirming click unless the user says otherwise.
    QVERIFY(c.chbx_recheck_price->checked());
    // Writing through the map's BTC entry must land in ui.e_max_price_BTC, so each map entry wraps
    // that currency's own field.
    c.e_max_price.value("BTC")->set_text("3000000");
    QCOMPARE(w.ui.e_max_price_BTC->text(), QStringLiteral("3000000"));
}

void WidgetControlsTest::adapters_read_and_write_the_widgets()
{
    BoundWindow w;
    MainWindowUi& ui = w.ui;
    TradingControls& c = w.c;

    // The adapter hands back the text untouched, with its spaces and decimal comma, leaving any
    // parsing to its callers.
    ui.e_threshold->setText(QStringLiteral("  150 "));
    QCOMPARE(c.e_threshold->text(), QStringLiteral("  150 "));
    c.e_cell_price->set_text(QStringLiteral(" 95,50 "));
    QCOMPARE(ui.e_cell_price->text(), QStringLiteral(" 95,50 "));
    c.lbl_currency->set_text(QStringLiteral("BTC"));
    QCOMPARE(ui.lbl_currency->text(), QStringLiteral("BTC"));

    QVERIFY(!c.chbx_sound->checked());
    ui.chbx_sound->setChecked(true);
    QVERIFY(c.chbx_sound->checked());
    c.chbx_prot->set_checked(true);
    QVERIFY(ui.chbx_prot->isChecked());

    // The spin edit: what the user typed, its value, and a clamped set from code.
    ui.se_buy->findChild<QLineEdit*>()->setText(QStringLiteral("5"));
    // While typed, 5 reads as 5 although the minimum is 40, yet set_value(5) from code is clamped
    // to 40.
    QCOMPARE(c.se_buy->text(), QStringLiteral("5"));
    QCOMPARE(c.se_buy->value(), 5);
    QCOMPARE(c.se_buy->minimum(), 40);
    QCOMPARE(c.se_buy->maximum(), 100000);
    c.se_buy->set_value(5);
    QCOMPARE(ui.se_buy->text(), QStringLiteral("40"));

    // Check list and rotation list.
    QCOMPARE(c.currency_ticks->count(), 5);
    QCOMPARE(c.currency_ticks->item(3), QStringLiteral("BTC"));
    c.currency_ticks->set_checked(3, true);
    QVERIFY(ui.currency_ticks->checked(3));
    // Index 5 is one past the last of the five currencies.
    QVERIFY_THROWS_EXCEPTION(HandlerError, c.currency_ticks->set_checked(5, true));
    c.rotation_list->set_items({"BNB", "USDT"});
    // The second call replaces the first list instead of adding to it, so two items remain.
    c.rotation_list->set_items({"ETH", "BTC"});
    QCOMPARE(c.rotation_list->items(), QStringList({"ETH", "BTC"}));
    QCOMPARE(ui.rotation_list->count(), 2);

    c.mmo_log->append_line(QStringLiteral("Меняем тип валюты 10:00:00 2021.03.17"));
    // The memo begins with an empty line, so a single append yields a newline followed by the
    // text.
    QCOMPARE(ui.mmo_log->toPlainText(), QStringLiteral("\nМеняем тип валюты 10:00:00 2021.03.17"));

    const QString html = QStringLiteral("<head></head>\r\n<body>\n  <div>1</div>\n</body>");
    c.Memo_html->set_text(html);
    // The HTML memo returns the text exactly, with the CR LF kept.
    QCOMPARE(c.Memo_html->text(), html);
}

void WidgetControlsTest::group_enabled_is_its_own_state()
{
    BoundWindow w;
    EnabledControl* group = w.c.grp_trading;
    QVERIFY(group->enabled());
    group->set_enabled(false);
    QVERIFY(!w.ui.grp_trading->isEnabled());
    QVERIFY(!group->enabled());

    group->set_enabled(true);
    // The group reports only what set_enabled gave it, so it stays true even though the widget
    // cannot be reached.
    w.ui.pnl_tool_bar->setEnabled(false);  // a disabled parent does not change the group's own state
    QVERIFY(group->enabled());
}
