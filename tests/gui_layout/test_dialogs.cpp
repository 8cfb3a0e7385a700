/*
 * Checks the two secondary windows against their designed form. For the text viewer that is its
 * fixed size, its hidden start and a read-only memo that fills it. For the preferences dialog it
 * is the fixed size, the defaults, the disabled connection limit, the tab order and the result
 * each of its two buttons closes with. Each test builds its own window on the stack, so nothing
 * carries over between tests. The button test is data-driven: its _data slot gives one row per
 * button.
 */
#include "test_gui_layout.h"

#include "gui/widgets/spin_edit.h"
#include "gui/preferences_dialog/preferences_window.h"
#include "gui/text_viewer/text_viewer_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace rx42;

void DialogsTest::text_viewer_as_designed()
{
    TextViewerWindow viewer;
    QCOMPARE(viewer.objectName(), QStringLiteral("SimpleTextViewerFrm"));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Simple text viewer"));
    // Equal minimum and maximum sizes pin the window to one size, so the user cannot resize it.
    QCOMPARE(viewer.minimumSize(), QSize(694, 572));
    QCOMPARE(viewer.maximumSize(), QSize(694, 572));
    // Neither the minimise nor the maximise button hint may be set.
    QVERIFY(!(viewer.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // A freshly built viewer stays hidden until something shows it.
    QVERIFY(viewer.isHidden());

    QPlainTextEdit* memo = viewer.Memo1;
    QCOMPARE(memo->objectName(), QStringLiteral("Memo1"));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The memo's geometry is only meaningful once the window is laid out on screen, so the test
    // waits for the window to be exposed first.
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // The memo must cover the window's whole client rect, which starts at (0,0) and has the pinned
    // 694x572 size.
    QCOMPARE(memo->geometry(), viewer.rect());
}

void DialogsTest::preferences_defaults_and_tab_order()
{
    PreferencesWindow prefs;
    QCOMPARE(prefs.objectName(), QStringLiteral("PreferencesFrm"));
    QCOMPARE(prefs.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(prefs.minimumSize(), QSize(428, 388));
    QCOMPARE(prefs.maximumSize(), QSize(428, 388));
    QVERIFY(prefs.windowFlags() & Qt::WindowStaysOnTopHint);

    // Collects a combo box's item texts in index order, so whole item lists can be compared at
    // once.
    auto items = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    QCOMPARE(items(prefs.ProxyTypeCbx), QStringList({"Direct", "Autodetect", "System", "Fixed servers", "PAC script"}));
    QCOMPARE(prefs.ProxyTypeCbx->currentIndex(), 0);
    QVERIFY(!prefs.ProxyTypeCbx->isEditable());
    QCOMPARE(items(prefs.ProxySchemeCb), QStringList({"HTTP", "SOCKS4", "SOCKS5"}));
    QCOMPARE(prefs.ProxySchemeCb->currentIndex(), 0);
    QCOMPARE(prefs.ProxyPortEdt->text(), QStringLiteral("80"));
    QCOMPARE(prefs.ProxyPortEdt->maxLength(), 5);
    QCOMPARE(prefs.ProxyPasswordEdt->echoMode(), QLineEdit::Password);
    // Default 32, inside the range 7..99 checked next.
    QCOMPARE(prefs.MaxConnectionsPerProxyEdt->value(), 32);
    QCOMPARE(prefs.MaxConnectionsPerProxyEdt->minimum(), 7);
    QCOMPARE(prefs.MaxConnectionsPerProxyEdt->maximum(), 99);
    // The runtime's own number, which nothing changes: disabled, and the dialog says why.
    QVERIFY(!prefs.MaxConnectionsPerProxyEdt->isEnabled());
    // Looked up by object name among all descendants. The null check comes first, so a missing
    // label fails the test instead of crashing on text().
    auto* hint = prefs.findChild<QLabel*>(QStringLiteral("MaxConnectionsPerProxyHint"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("fixed by the browser"));
    QVERIFY(prefs.MaxConnectionsPerProxyEdt->toolTip().contains(QLatin1String("offers no way to change it")));
    // Every free-text field starts empty, the password field included.
    for (const QLineEdit* e : {prefs.ProxyServerEdt, prefs.ProxyUsernameEdt, prefs.ProxyPasswordEdt,
                               prefs.ProxyScriptURLEdt, prefs.ProxyByPassListEdt, prefs.HeaderNameEdt,
                               prefs.HeaderValueEdt})
        QVERIFY(e->text().isEmpty());

    // Only these widgets are tracked; any other widget met in the focus chain is skipped.
    const QStringList tab_order = {"ProxyTypeCbx", "ProxySchemeCb", "ProxyServerEdt", "ProxyPortEdt",
                                   "ProxyUsernameEdt", "ProxyPasswordEdt", "ProxyScriptURLEdt",
                                   "ProxyByPassListEdt", "MaxConnectionsPerProxyEdt", "HeaderNameEdt",
                                   "HeaderValueEdt", "Button1", "Button2"};
    QStringList chain;
    QWidget* w = prefs.ProxyTypeCbx;
    // Walks the circular focus chain once, from the first combo box back to itself. Each listed
    // name is kept the first time it is met, so a widget reached twice cannot disturb the order.
    do {
        if (tab_order.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != prefs.ProxyTypeCbx);
    // Exact list equality checks both that all thirteen widgets are reached and that they come in
    // this order.
    QCOMPARE(chain, tab_order);
}

void DialogsTest::preferences_buttons_close_with_their_result_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // Ok is Button1 and must close the dialog accepted; Cancel is Button2 and must close it
    // rejected.
    QTest::newRow("Ok") << "Button1" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "Button2" << int(QDialog::Rejected);
}

void DialogsTest::preferences_buttons_close_with_their_result()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    PreferencesWindow prefs;
    // -1 is neither Accepted (1) nor Rejected (0), so the final comparison proves that the click
    // itself set the result.
    prefs.setResult(-1);
    // open() shows the dialog without blocking, so the test can go on and click in it.
    prefs.open();
    QVERIFY(QTest::qWaitForWindowExposed(&prefs));
    QPushButton* b = button == "Button1" ? prefs.Button1 : prefs.Button2;
    // Confirms that the chosen field is the widget carrying that object name.
    QCOMPARE(b->objectName(), button);
    QTest::mouseClick(b, Qt::LeftButton);
    // The click must close the dialog by the time mouseClick returns.
    QVERIFY(prefs.isHidden());
    QCOMPARE(prefs.result(), result);
}
