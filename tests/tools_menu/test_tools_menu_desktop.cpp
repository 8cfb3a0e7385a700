// The tools menu on a desktop with a window manager: the "?" button opens it directly under
// itself wherever the main window stands.

#include "browser_runtime.h"
#include "main_window/velko_browser_frm.h"
#include "test_dialogs.h"
#include "tools/browser_tools.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

using namespace rx42;
using rx42::testing::TestDialogs;

namespace {

bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout_ms)
        QTest::qWait(10);
    return condition();
}

}  // namespace

class ToolsMenuDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void menu_opens_under_the_button();
};

void ToolsMenuDesktopTest::menu_opens_under_the_button()
{
    // The menu needs no browser: the runtime is not started, the window waits for it.
    TestDialogs dialogs;
    BrowserRuntime runtime(&dialogs);
    TVelkoBrowserFrm::Startup startup;
    startup.bind_browser_tools = &bind_browser_tools;
    TVelkoBrowserFrm form(runtime, dialogs, startup);
    form.ui.PageControl1->setCurrentWidget(form.ui.TabSheet2);
    form.resize(900, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPushButton* button = form.ui.ConfigBtn;
    QMenu* menu = form.ui.PopupMenu1;
    QList<QPoint> corners;
    for (const QPoint& place : {QPoint(20, 20), QPoint(300, 330)}) {
        form.move(place);
        QVERIFY(wait_until([&]() { return form.frameGeometry().topLeft() == place; }));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(wait_until([&]() { return menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed(); }));
        // The corner on the screen: the button's bottom-left corner.
        const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
        QCOMPARE(menu->windowHandle()->framePosition(), corner);
        QCOMPARE(menu->geometry().topLeft(), corner);
        corners << corner;
        menu->hide();
        QVERIFY(wait_until([&]() { return !menu->isVisible(); }));
    }
    QCOMPARE(corners.at(1) - corners.at(0), QPoint(280, 310));
}

QTEST_MAIN(ToolsMenuDesktopTest)

#include "test_tools_menu_desktop.moc"
