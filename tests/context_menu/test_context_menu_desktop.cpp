// The page's context menu as a user opens it on a desktop (a virtual display with a window
// manager): a real right click into the page shows the runtime's items and then the shell's
// block in order; choosing "Show server headers" with a real click shows the loopback page's
// last request and response in the text viewer, the cookie's value hidden.

#include "platform/browser/browser_panel.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "desktop.h"
#include "fixture_server.h"
#include "platform/inspection/inspection_channel.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"
#include "gui/text_viewer/text_viewer_window.h"
#include "gui/tools/browser_tools.h"
#include "wait_until.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::TestDialogs;
namespace desktop = rx42::testing::desktop;

namespace {

using rx42::testing::wait_until;

// Moves the desktop's pointer to a point of the screen and clicks there, as a user does.
bool click_at(const QPoint& global, int button)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                              QStringLiteral("click"), QString::number(button)})
        == 0;
}

}  // namespace

class ContextMenuDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void right_click_shows_the_block_and_the_headers();
};

namespace {

// Takes a screenshot when the test has failed, while its windows are still up (declared after them).
struct ScreenshotOnFailure {
    ~ScreenshotOnFailure()
    {
        if (QTest::currentTestFailed())
            qWarning("screenshot: %s", qPrintable(desktop::save_screenshot(QStringLiteral("test_context_menu_desktop"))));
    }
};

}  // namespace

void ContextMenuDesktopTest::right_click_shows_the_block_and_the_headers()
{
    if (!desktop::available())
        QSKIP("needs a desktop: run through CTest (tests/support/with_openbox.sh)");
    QStringList errors;
    set_error_presenter([&](const QString& text) { errors << text; });
    FixtureServer server;
    QVERIFY(server.start());
    server.set_page("/", "<html><body style=\"margin:0\"><h1>Loopback page</h1>"
                         "<iframe name=\"side\" src=\"/frame\"></iframe><script src=\"/app.js\"></script></body></html>",
                    "text/html\r\nSet-Cookie: session=s3cr3t-value; HttpOnly");
    server.set_page("/frame", "<html><body>frame</body></html>");
    server.set_page("/app.js", "var app = 1;", "text/javascript");

    TestDialogs dialogs;
    const auto window = rx42::testing::make_main_window(dialogs, rx42::testing::WindowHooks::browser_tools);
    MainWindow& form = *window;
    form.text_viewer = new TextViewerWindow(&form);
    const ScreenshotOnFailure screenshot;
    form.show();
    QVERIFY(desktop::wait_until_framed(&form));
    QVERIFY(wait_until([&]() { return form.browser_component.initialized() && form.browser_component.inspection().ready(); }));
    // The raw headers of a request (its cookie) may come after the request itself: the report
    // shows the latest request, which is followed here.
    const auto latest_has_cookie = std::make_shared<bool>(false);
    QObject::connect(&form.browser_component, &BrowserComponent::before_resource_load,
                     [latest_has_cookie](BrowserId, const FrameInfo&, const ResourceHeaders& request) {
                         *latest_has_cookie = false;
                         for (const auto& header : request.headers)
                             *latest_has_cookie = *latest_has_cookie
                                 || header.first.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
                     });
    // Twice, so that the cookie goes with the second load's requests.
    for (const char* address : {"/", "/?again"}) {
        form.browser_component.load_url(server.url(QLatin1String(address)).toString());
        QVERIFY(wait_until([&]() {
            return form.browser_component.document_url() == server.url(QLatin1String(address)).toString()
                && form.ui.status_bar->panel_text(0) == QLatin1String("Finished");
        }));
    }
    QVERIFY(wait_until([&]() { return *latest_has_cookie; }));

    QWidget* view = form.browser_panel()->child_window();
    QVERIFY(click_at(view->mapToGlobal(QPoint(view->width() / 2, view->height() - 150)), 3));
    QMenu* menu = nullptr;
    QVERIFY(wait_until([&]() {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The runtime's own items come first, then the shell's block.
    const qsizetype start = items.indexOf(QStringLiteral("Take snapshot...")) - 1;
    QVERIFY2(start > 0, qPrintable(items.join(", ")));
    QCOMPARE(items.mid(start),
             (QStringList{"-", "Take snapshot...", "Get navigation entries",
                          "-", "Copy displayed text to TempMemo (memo_from_chrome)", "Copy HTML to clipboard",
                          "Copy HTML frame identifiers to clipboard", "Copy HTML frame names to clipboard",
                          "-", "Save preferences as...",
                          "-", "Modify HTML document", "Print using Javascript", "Show server headers", "Show ZoomPct",
                          "Show DevTools", "Mute audio"}));

    // The viewer is modal: it is read and closed from a timer once it shows.
    QString report;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&]() {
        if (form.text_viewer->isVisible()) {
            report = form.text_viewer->Memo1->toPlainText();
            form.text_viewer->reject();
        }
    });
    closer.start();
    QAction* headers = menu->actions().at(items.indexOf(QStringLiteral("Show server headers")));
    QVERIFY(click_at(menu->mapToGlobal(menu->actionGeometry(headers).center()), 1));
    QVERIFY(wait_until([&]() { return !report.isEmpty(); }));
    const QStringList lines = report.split(QLatin1Char('\n'));
    QVERIFY2(lines.value(1).startsWith(QStringLiteral("Request headers : ") + server.url("/").toString()), qPrintable(report));
    QVERIFY2(lines.contains(QStringLiteral("Cookie=<hidden, 20 bytes>")), qPrintable(report));
    QVERIFY(!report.contains(QLatin1String("s3cr3t")));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Response headers : http://127\\.0\\.0\\.1:\\d+/"))).size(), 1);
    QCOMPARE(errors, QStringList{});
    set_error_presenter({});
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<ContextMenuDesktopTest>);
}

#include "test_context_menu_desktop.moc"
