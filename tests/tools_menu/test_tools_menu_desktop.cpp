// The tools menu on a desktop with a window manager: the "?" button opens it directly under
// itself wherever the main window stands.

#include "platform/runtime/browser_runtime.h"
#include "desktop.h"
#include "main_window_fixture.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"
#include "gui/tools/browser_tools.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

using namespace rx42;
using rx42::testing::TestDialogs;
namespace desktop = rx42::testing::desktop;

class ToolsMenuDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void menu_opens_under_the_button();

private:
    void open_menu_at(MainWindow& form, const QPoint& place, QPoint& corner);
};

// Moves the window's frame to `place`, clicks "?" and checks where the menu appears on the screen.
void ToolsMenuDesktopTest::open_menu_at(MainWindow& form, const QPoint& place, QPoint& corner)
{
    QPushButton* button = form.ui.ConfigBtn;
    QMenu* menu = form.ui.tools_menu;
    form.move(place);
    QVERIFY(QTest::qWaitFor([&] { return desktop::frame_on_screen(&form).topLeft() == place; }));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed(); }));
    // Its top-left corner at the button's bottom-left corner, on the screen.
    corner = button->mapToGlobal(QPoint(0, button->height()));
    QCOMPARE(desktop::frame_on_screen(menu).topLeft(), corner);
    menu->hide();
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }));
}

void ToolsMenuDesktopTest::menu_opens_under_the_button()
{
    // The menu needs no browser: the runtime is not started, the window waits for it.
    TestDialogs dialogs;
    BrowserRuntime runtime(&dialogs);
    const auto window = rx42::testing::make_main_window(dialogs, rx42::testing::WindowHooks::browser_tools, &runtime);
    MainWindow& form = *window;
    form.ui.tabs->setCurrentWidget(form.ui.options_page);
    form.resize(900, 600);
    form.show();
    QVERIFY(desktop::wait_until_framed(&form));

    QList<QPoint> corners;
    for (const QPoint& place : {QPoint(20, 20), QPoint(300, 330)}) {
        QPoint corner;
        open_menu_at(form, place, corner);
        if (QTest::currentTestFailed()) {
            qWarning("screenshot: %s", qPrintable(desktop::save_screenshot(QStringLiteral("test_tools_menu_desktop"))));
            return;
        }
        corners << corner;
    }
    // The window moved, and the menu with it.
    QCOMPARE(corners.at(1) - corners.at(0), QPoint(280, 310));
}

QTEST_MAIN(ToolsMenuDesktopTest)

#include "test_tools_menu_desktop.moc"
