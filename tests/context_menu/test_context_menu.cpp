// The page's context menu on the main window with the real browser runtime, headless, against a
// loopback server's page with a named frame of another origin, a script, an image and a cookie:
// the shell's block for the window's browser and none for a pop-up, every command's effect
// (clipboard texts, the viewer's lines, the bitmap, the preferences file, the status text, the
// mute state, scripts in the clicked frame, the developer tools), and the texts the commands
// build.

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "fixture_server.h"
#include "platform/inspection/inspection_channel.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"
#include "gui/text_viewer/text_viewer_window.h"
#include "gui/tools/browser_tools.h"
#include "gui/tools/download_tools.h"
#include "gui/tools/context_menu_tools.h"
#include "wait_until.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>
#include <optional>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::TestDialogs;

namespace {

using rx42::testing::wait_until;

// The shell's block as the menu shows it, after the runtime's own items ("-" a separator).
QStringList shell_block(const QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    const qsizetype start = items.indexOf(QStringLiteral("Take snapshot..."));
    return start < 1 ? QStringList{} : items.mid(start - 1);
}

const QStringList kBlock{
    "-", "Take snapshot...", "Get navigation entries",
    "-", "Copy displayed text to TempMemo (memo_from_chrome)", "Copy HTML to clipboard",
    "Copy HTML frame identifiers to clipboard", "Copy HTML frame names to clipboard",
    "-", "Save preferences as...",
    "-", "Modify HTML document", "Print using Javascript", "Show server headers", "Show ZoomPct",
};

// The main window with the browser tools bound, its text viewer, and a page loaded.
struct Window {
    TestDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    QStringList viewer_texts;  // what the viewer showed, each time it was shown
    QTimer viewer_closer;

    Window()
    {
        form = rx42::testing::make_main_window(dialogs, rx42::testing::WindowHooks::browser_tools);
        form->text_viewer = new TextViewerWindow(form.get());
        // The viewer is modal: read and close it as soon as it shows.
        viewer_closer.setInterval(10);
        QObject::connect(&viewer_closer, &QTimer::timeout, [this]() {
            TextViewerWindow* viewer = form->text_viewer;
            if (viewer && viewer->isVisible()) {
                viewer_texts << viewer->Memo1->toPlainText();
                viewer->reject();
            }
        });
        viewer_closer.start();
    }

    BrowserComponent& browser() { return form->browser_component; }
    QWidget* view() { return form->browser_panel()->child_window(); }

    bool show_and_load(const QUrl& url)
    {
        form->show();
        if (!wait_until([&]() { return form->browser_component.initialized() && form->browser_component.inspection().ready(); }))
            return false;
        form->browser_component.load_url(url.toString());
        return wait_until([&]() {
            return form->browser_component.document_url() == url.toString() && form->ui.status_bar->panel_text(0) == "Finished";
        });
    }

    std::unique_ptr<QMenu> menu(BrowserId browser, const QPoint& at)
    {
        return std::unique_ptr<QMenu>(form->browser_component.create_context_menu(browser, at, form.get()));
    }

    // Chooses a command of the menu opened at `at`, as a click on it does.
    void choose(const QString& caption, const QPoint& at = QPoint(5, 5))
    {
        std::unique_ptr<QMenu> m = menu(form->browser_component.browser_id(), at);
        for (QAction* action : m->actions()) {
            if (action->text() == caption) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable("no menu item " + caption));
    }

    QString page_value(const QString& code)
    {
        auto result = std::make_shared<std::optional<QString>>();
        form->browser_component.page_of(form->browser_component.browser_id())->runJavaScript(code, 0, [result](const QVariant& value) {
            *result = value.toString();
        });
        wait_until([&]() { return result->has_value(); }, 10000);
        return result->value_or(QStringLiteral("(no answer)"));
    }

    // Everything the commands so far started has come back: the channel's answers to a chain of
    // two commands (the clicked frame, a script in a frame), then the page's.
    bool settle()
    {
        InspectionChannel& channel = form->browser_component.inspection();
        const bool through_channel = !channel.available() || (rx42::testing::settle_channel(channel) && rx42::testing::settle_channel(channel));
        return through_channel && rx42::testing::settle_page(form->browser_component);
    }
    QVariant channel_value(const QString& expression, bool command_line = false)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        form->browser_component.inspection().send(
            QStringLiteral("Runtime.evaluate"),
            QJsonObject{{"expression", expression}, {"returnByValue", true}, {"includeCommandLineAPI", command_line}},
            [result](const InspectionChannel::Reply& reply) {
                *result = reply.result.value("result").toObject().value("value").toVariant();
            });
        wait_until([&]() { return result->has_value(); });
        return result->value_or(QVariant());
    }
};

}  // namespace

class ContextMenuTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void block_for_the_window_browser_and_none_for_a_popup();
    void copies_and_reports();
    void files_status_and_history();
    void scripts_run_in_the_clicked_frame_and_not_in_a_gone_one();
    void developer_tools_inspect_the_element_under_the_pointer();
    void menu_points_arrive_unmangled();
    void without_the_inspection_channel();
    void header_lines_data();
    void header_lines();
    void zoom_texts_data();
    void zoom_texts();

private:
    std::unique_ptr<FixtureServer> server_;
    QStringList errors_;
};

void ContextMenuTest::init()
{
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    // The frame comes from another origin: "localhost" is not "127.0.0.1".
    const QByteArray frame = "http://localhost:" + QByteArray::number(server_->serverPort()) + "/frame";
    server_->set_page("/", "<html><head><title>page</title><script src=\"/app.js\"></script></head>"
                           "<body style=\"margin:0;background:#00ff00\"><h1 id=\"h\" style=\"margin:0;height:50px\">Main page</h1>"
                           "<img src=\"/pixel.gif\" width=\"20\" height=\"20\">"
                           "<iframe name=\"side\" src=\"" + frame + "\" style=\"position:absolute;left:300px;top:100px;"
                           "width:300px;height:200px;border:0\"></iframe></body></html>",
                      "text/html\r\nSet-Cookie: session=s3cr3t-session-value; HttpOnly");
    server_->set_page("/frame", "<html><head><script>window.print = function () {"
                                " document.body.setAttribute('data-printed', 'by the frame'); };</script></head>"
                                "<body style=\"margin:0\"><p id=\"f\">Inside the side frame.</p></body></html>");
    server_->set_page("/app.js", "var app = 1;", "text/javascript");
    server_->set_page("/pixel.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"), "image/gif");
    errors_.clear();
    set_error_presenter([this](const QString& text) { errors_ << text; });
}

void ContextMenuTest::cleanup()
{
    InspectionChannel::set_front_end_names(InspectionChannel::FrontEndNames{});
    set_error_presenter({});
    server_.reset();
    QCOMPARE(errors_, QStringList{});
}

void ContextMenuTest::block_for_the_window_browser_and_none_for_a_popup()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    const BrowserId id = w.browser().browser_id();
    QCOMPARE(shell_block(*w.menu(id, QPoint(5, 5))), (kBlock + QStringList{"Show DevTools", "Mute audio"}));

    // The mute state and the developer tools change the next menu.
    w.choose(QStringLiteral("Mute audio"));
    QVERIFY(wait_until([&]() { return w.browser().audio_muted(); }));
    QCOMPARE(shell_block(*w.menu(id, QPoint(5, 5))).mid(kBlock.size()), (QStringList{"Show DevTools", "Unmute audio"}));
    w.form->show_devtools(std::nullopt);
    QCOMPARE(shell_block(*w.menu(id, QPoint(5, 5))).mid(kBlock.size()), (QStringList{"Hide DevTools", "Unmute audio"}));
    w.choose(QStringLiteral("Unmute audio"));
    QVERIFY(wait_until([&]() { return !w.browser().audio_muted(); }));
    w.choose(QStringLiteral("Hide DevTools"));
    QVERIFY(wait_until([&]() { return w.form->ui.DevTools->isHidden(); }));
    QCOMPARE(shell_block(*w.menu(id, QPoint(5, 5))).mid(kBlock.size()), (QStringList{"Show DevTools", "Mute audio"}));

    // A pop-up's menu holds the runtime's items only, and the shell's commands do nothing there.
    QList<BrowserId> created;
    QObject::connect(&w.browser(), &BrowserComponent::after_created, [&](BrowserId browser) { created << browser; });
    // Pop-ups open on a user's click only: a button over the page opens it.
    w.page_value(QStringLiteral("var b = document.createElement('button');"
                                "b.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:200px;z-index:9';"
                                "b.onclick = () => window.open('/frame', 'popup', 'width=300,height=200');"
                                "document.body.appendChild(b); 1"));
    QTest::mouseClick(w.form->browser_panel()->child_window()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(wait_until([&]() { return !created.isEmpty(); }));
    const BrowserId popup = created.first();
    std::unique_ptr<QMenu> popup_menu = w.menu(popup, QPoint(5, 5));
    QVERIFY(popup_menu);
    QCOMPARE(shell_block(*popup_menu), QStringList{});
    FrameInfo popup_frame;
    popup_frame.valid = popup_frame.is_main = true;
    popup_frame.browser = popup;
    for (int command = CEF_SHOW_DEVTOOLS; command <= CEF_SHOW_ZOOM; ++command) {
        bool handled = false;
        emit w.browser().context_menu_command(popup, popup_frame, ContextMenuParams{}, command, 0, handled);
    }
    QVERIFY(w.settle());
    QVERIFY(w.form->ui.DevTools->isHidden());
    QVERIFY(!w.browser().audio_muted());
    QVERIFY(w.dialogs.clipboard.isEmpty());
    QVERIFY(w.dialogs.save_requests.isEmpty());
    QVERIFY(w.viewer_texts.isEmpty());
}

void ContextMenuTest::copies_and_reports()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    // Loaded again: the cookie goes with the requests now, and the custom header.
    QVERIFY(w.browser().set_custom_header(QStringLiteral("X-Trace"), QStringLiteral("abc")));
    QVERIFY(w.show_and_load(server_->url("/?again")));

    w.choose(QStringLiteral("Copy HTML to clipboard"));
    QVERIFY(wait_until([&]() { return w.dialogs.clipboard.size() == 1; }));
    QVERIFY(w.dialogs.clipboard.last().contains(QLatin1String("<iframe name=\"side\"")));

    // Frame numbers and names, one per line with CR LF, main frame first; the numbers stay.
    w.choose(QStringLiteral("Copy HTML frame identifiers to clipboard"));
    QVERIFY(wait_until([&]() { return w.dialogs.clipboard.size() == 2; }));
    const QString ids = w.dialogs.clipboard.last();
    QVERIFY2(QRegularExpression(QStringLiteral("^(\\d+)\r\n(\\d+)\r\n$")).match(ids).hasMatch(), qPrintable(ids));
    QVERIFY(ids.section(QStringLiteral("\r\n"), 0, 0) != ids.section(QStringLiteral("\r\n"), 1, 1));
    w.choose(QStringLiteral("Copy HTML frame identifiers to clipboard"));
    QVERIFY(wait_until([&]() { return w.dialogs.clipboard.size() == 3; }));
    QCOMPARE(w.dialogs.clipboard.last(), ids);
    w.choose(QStringLiteral("Copy HTML frame names to clipboard"));
    QVERIFY(wait_until([&]() { return w.dialogs.clipboard.size() == 4; }));
    QCOMPARE(w.dialogs.clipboard.last(), QStringLiteral("\r\nside\r\n"));

    // A frame's text in the viewer: the named frame (of another origin), or the main frame when
    // the box is cancelled.
    QStringList prompts;
    QString answer = QStringLiteral("side");
    w.dialogs.answer_input = [&](const QString& caption, const QString& prompt, const QString& default_text) {
        prompts << caption + "|" + prompt + "|" + default_text;
        return answer;
    };
    w.choose(QStringLiteral("Copy displayed text to TempMemo (memo_from_chrome)"));
    QVERIFY(wait_until([&]() { return w.viewer_texts.size() == 1; }));
    QCOMPARE(w.viewer_texts.last(), QStringLiteral("Inside the side frame."));
    QCOMPARE(prompts.first(),
             QStringLiteral("Frame name|Type the fame name or leave it blank to select the main frame :|"));
    answer.clear();
    w.choose(QStringLiteral("Copy displayed text to TempMemo (memo_from_chrome)"));
    QVERIFY(wait_until([&]() { return w.viewer_texts.size() == 2; }));
    QVERIFY2(w.viewer_texts.last().startsWith(QLatin1String("Main page")), qPrintable(w.viewer_texts.last()));

    // The header report: the main frame's latest request and response, each block naming its
    // address, the session's secrets hidden; the frame's requests left out. (The raw headers,
    // with the cookie, may come a little after their request.)
    QVERIFY(wait_until([&]() {
        w.choose(QStringLiteral("Show server headers"));
        const qsizetype shown = w.viewer_texts.size();
        wait_until([&]() { return w.viewer_texts.size() > shown; });
        return w.viewer_texts.size() > shown && w.viewer_texts.last().contains(QLatin1String("Cookie="));
    }));
    const QStringList report = w.viewer_texts.last().split(QLatin1Char('\n'));
    const QString rule(26, QLatin1Char('-'));
    QCOMPARE(report.at(0), rule);
    QVERIFY2(report.at(1).startsWith(QStringLiteral("Request headers : http://127.0.0.1:%1/").arg(server_->serverPort())),
             qPrintable(report.join('\n')));
    QCOMPARE(report.at(2), rule);
    const qsizetype blank = report.indexOf(QString());
    QVERIFY(blank > 3);
    QCOMPARE(report.at(blank + 1), rule);
    QVERIFY(report.at(blank + 2).startsWith(QStringLiteral("Response headers : http://127.0.0.1:")));
    QCOMPARE(report.at(blank + 3), rule);
    QVERIFY2(report.contains(QStringLiteral("Cookie=<hidden, 28 bytes>")), qPrintable(report.join('\n')));
    QVERIFY2(report.contains(QStringLiteral("X-Trace=abc")), qPrintable(report.join('\n')));
    QVERIFY(!w.viewer_texts.last().contains(QLatin1String("s3cr3t")));
    QVERIFY(!w.viewer_texts.last().contains(QLatin1String("localhost")));
    QVERIFY(!w.viewer_texts.last().contains(QLatin1String("rx42frame")));
}

void ContextMenuTest::files_status_and_history()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    QTemporaryDir folder;

    // The snapshot: a Windows bitmap of the view's size and pixels.
    const QString bmp = folder.filePath(QStringLiteral("shot.bmp"));
    w.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return bmp; };
    w.choose(QStringLiteral("Take snapshot..."));
    QVERIFY(wait_until([&]() { return QFile::exists(bmp); }));
    QCOMPARE(w.dialogs.save_requests.last().filter, QStringLiteral("Bitmap files (*.bmp)|*.BMP"));
    QCOMPARE(w.dialogs.save_requests.last().default_suffix, QStringLiteral("bmp"));
    QFile file(bmp);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("BM"));
    const QImage image(bmp, "BMP");
    QCOMPARE(image.size(), w.view()->size());
    QCOMPARE(image.pixelColor(150, 250), QColor(0, 255, 0));  // the page's background

    // The preferences file: what the browser uses, without the connection's secrets. (The proxy
    // stays the system's: a proxy set here would hold for the whole test process.)
    ConnectionSettings proxy = w.browser().connection_settings();
    proxy.proxy_username = QStringLiteral("trader");
    proxy.proxy_password = QStringLiteral("pw-s3cr3t");
    w.browser().set_proxy(proxy);
    QVERIFY(w.browser().set_custom_header(QStringLiteral("X-Test"), QStringLiteral("value-s3cr3t")));
    const QString prefs = folder.filePath(QStringLiteral("prefs.txt"));
    w.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return prefs; };
    w.choose(QStringLiteral("Save preferences as..."));
    QVERIFY(wait_until([&]() { return !w.dialogs.messages.isEmpty(); }));
    QCOMPARE(w.dialogs.messages.last(), QStringLiteral("The preferences file was generated successfully"));
    QCOMPARE(w.dialogs.save_requests.last().filter, QStringLiteral("Text files (*.txt)|*.TXT"));
    QFile written(prefs);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    for (const char* line : {"[Web settings]\r\n", "JavascriptEnabled: yes\r\n", "Audio muted: no\r\n", "Zoom factor: 1\r\n",
                             "Proxy type: system (2)\r\n", "Proxy user name: trader\r\n",
                             "Proxy password: (set, not shown)\r\n", "Custom header name: X-Test\r\n",
                             "Custom header value: (set, not shown)\r\n"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
    QVERIFY(!text.contains(QLatin1String("s3cr3t")));
    QVERIFY(text.contains(QStringLiteral("Persistent storage path: ") + rx42::testing::test_runtime()->cache_path()));
    // The folder downloads really go to.
    QVERIFY2(text.contains(QStringLiteral("Download path: ") + downloads_folder() + QStringLiteral("\r\n")), qPrintable(text));
    // A file that cannot be written is reported as such.
    w.dialogs.answer_save = [&](const Dialogs::SaveRequest&) { return folder.filePath(QStringLiteral("no/such/folder/p.txt")); };
    w.choose(QStringLiteral("Save preferences as..."));
    QVERIFY(wait_until([&]() { return w.dialogs.messages.size() == 2; }));
    QCOMPARE(w.dialogs.messages.last(), QStringLiteral("There was a problem generating the preferences file."));
    // Cancelled: nothing.
    w.dialogs.answer_save = [](const Dialogs::SaveRequest&) { return QString(); };
    w.choose(QStringLiteral("Save preferences as..."));
    w.choose(QStringLiteral("Take snapshot..."));
    QVERIFY(w.settle());
    QCOMPARE(w.dialogs.messages.size(), 2);

    // The zoom percentage in the status bar.
    w.choose(QStringLiteral("Show ZoomPct"));
    QVERIFY(wait_until([&]() { return w.form->ui.status_bar->panel_text(1) == QLatin1String("ZoomPct : 100"); }));

    // The navigation history in the viewer, every entry.
    w.choose(QStringLiteral("Get navigation entries"));
    QVERIFY(wait_until([&]() { return w.viewer_texts.size() == 1; }));
    QCOMPARE(w.viewer_texts.last(), QStringLiteral("about:blank\n") + server_->url("/").toString());
}

void ContextMenuTest::scripts_run_in_the_clicked_frame_and_not_in_a_gone_one()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    QVERIFY(wait_until([&]() { return w.channel_value(QStringLiteral("frames.length")).toInt() == 1; }));
    QCOMPARE(w.page_value(QStringLiteral("document.querySelector('iframe').src")).left(16), QStringLiteral("http://localhost"));
    const auto styles = [&](const QString& where) {
        return w.page_value(QStringLiteral("String(%1)").arg(where)).toInt();
    };
    QStringList printed;
    QObject::connect(&w.browser(), &BrowserComponent::print_requested,
                     [&](BrowserId) { printed << QStringLiteral("print"); });

    // Inside the frame (of another origin): its document gets the style, the main one does not.
    const auto frame_style = [&]() {
        auto html = std::make_shared<std::optional<QString>>();
        w.browser().retrieve_html(QStringLiteral("side"), [html](const QString& text) { *html = text; });
        wait_until([&]() { return html->has_value(); });
        return int(html->value_or(QString()).count(QLatin1String("<style")));
    };
    w.choose(QStringLiteral("Modify HTML document"), QPoint(350, 150));
    QVERIFY(wait_until([&]() { return frame_style() == 1; }));
    QCOMPARE(styles(QStringLiteral("document.querySelectorAll('style').length")), 0);
    // In the main frame.
    w.choose(QStringLiteral("Modify HTML document"), QPoint(100, 20));
    QVERIFY(wait_until([&]() { return styles(QStringLiteral("document.querySelectorAll('style').length")) == 1; }));
    QVERIFY(w.page_value(QStringLiteral("document.querySelector('style').textContent")).startsWith(QLatin1String("@page {size: A4;")));
    // Print in the frame calls the frame's own window.print, as in a main frame; the page is
    // not printed.
    w.choose(QStringLiteral("Print using Javascript"), QPoint(350, 150));
    QVERIFY(wait_until([&]() {
        auto html = std::make_shared<std::optional<QString>>();
        w.browser().retrieve_html(QStringLiteral("side"), [html](const QString& text) { *html = text; });
        wait_until([&]() { return html->has_value(); });
        return html->value_or(QString()).contains(QLatin1String("data-printed=\"by the frame\""));
    }));
    QVERIFY(w.settle());
    QCOMPARE(printed.size(), 0);
    w.choose(QStringLiteral("Print using Javascript"), QPoint(100, 20));
    QVERIFY(wait_until([&]() { return printed.size() == 1; }));

    // The frame goes between the click and the command: nothing happens, and nothing fails.
    std::unique_ptr<QMenu> menu = w.menu(w.browser().browser_id(), QPoint(350, 150));
    QVERIFY(w.settle());  // the frame under the pointer is found while the menu is open
    w.page_value(QStringLiteral("document.querySelector('iframe').remove(), 1"));
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Modify HTML document") || action->text() == QLatin1String("Print using Javascript"))
            action->trigger();
    }
    QVERIFY(w.settle());
    QCOMPARE(styles(QStringLiteral("document.querySelectorAll('style').length")), 1);
    QCOMPARE(printed.size(), 1);
}

void ContextMenuTest::developer_tools_inspect_the_element_under_the_pointer()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    const int window_width = w.form->frameGeometry().width();
    // From the context menu, at the heading.
    w.choose(QStringLiteral("Show DevTools"), QPoint(40, 20));
    QVERIFY(wait_until([&]() { return !w.form->ui.DevTools->isHidden(); }));
    QCOMPARE(w.form->ui.DevTools->width(), window_width / 4);
    QVERIFY(wait_until([&]() { return w.channel_value(QStringLiteral("$0 ? $0.id : ''"), true).toString() == "h"; }));
    w.choose(QStringLiteral("Hide DevTools"));
    QVERIFY(wait_until([&]() { return w.form->ui.DevTools->isHidden(); }));
    QCOMPARE(w.form->ui.DevTools->width(), 0);
    QVERIFY(wait_until([&]() { return w.browser().inspection().ready() && !w.browser().inspection().front_end_open(); }));

    // F12, typed into a control of the window, shows them inspecting no element, and hides them.
    QList<std::optional<QPoint>> shown;
    QObject::connect(w.form.get(), &MainWindow::devtools_shown,
                     [&](const std::optional<QPoint>& inspected) { shown << inspected; });
    QTest::keyClick(w.form->ui.cbbURLCbx, Qt::Key_F12);
    QVERIFY(wait_until([&]() { return !w.form->ui.DevTools->isHidden(); }));
    QCOMPARE(shown, (QList<std::optional<QPoint>>{std::nullopt}));
    QTest::keyClick(w.form->ui.cbbURLCbx, Qt::Key_F12);
    QVERIFY(wait_until([&]() { return w.form->ui.DevTools->isHidden(); }));
}

// The point where the page's menu was opened reaches its commands and the developer tools as it
// is: negative coordinates and those past 16 bits too.
void ContextMenuTest::menu_points_arrive_unmangled()
{
    Window w;
    QVERIFY(w.show_and_load(server_->url("/")));
    QList<QPoint> commanded;
    QObject::connect(&w.browser(), &BrowserComponent::context_menu_command,
                     [&](BrowserId, const FrameInfo&, const ContextMenuParams& params, int command, int, bool&) {
                         if (command == CEF_SHOW_DEVTOOLS)
                             commanded << params.position;
                     });
    QList<std::optional<QPoint>> shown;
    QObject::connect(w.form.get(), &MainWindow::devtools_shown,
                     [&](const std::optional<QPoint>& inspected) { shown << inspected; });
    const QList<QPoint> points{QPoint(-5, 70000), QPoint(70000, -5), QPoint(-70000, -1)};
    for (const QPoint& point : points) {
        w.choose(QStringLiteral("Show DevTools"), point);
        QVERIFY(wait_until([&]() { return !w.form->ui.DevTools->isHidden(); }));
        w.choose(QStringLiteral("Hide DevTools"));
        QVERIFY(wait_until([&]() { return w.form->ui.DevTools->isHidden(); }));
    }
    QCOMPARE(commanded, points);
    QCOMPARE(shown, (QList<std::optional<QPoint>>{points.at(0), points.at(1), points.at(2)}));
}

void ContextMenuTest::without_the_inspection_channel()
{
    // A runtime whose developer tools lack what the channel relies on.
    InspectionChannel::FrontEndNames names;
    names.api = QStringLiteral("NoSuchDevToolsAPI");
    InspectionChannel::set_front_end_names(names);
    Window w;
    w.form->show();
    QVERIFY(wait_until([&]() { return w.browser().initialized() && !w.browser().inspection().available(); }));
    // Without the channel the component learns of the side frame from the frame's own report,
    // which may come after the main frame has finished: wait for it, or the main frame would be
    // the only frame known and taken for the clicked one.
    const auto side_loaded = std::make_shared<bool>(false);
    QObject::connect(&w.browser(), &BrowserComponent::load_ended,
                     [side_loaded](BrowserId, const FrameInfo& frame, int) {
                         if (frame.IsValid() && !frame.IsMain())
                             *side_loaded = true;
                     });
    w.browser().load_url(server_->url("/").toString());
    QVERIFY(wait_until([&]() { return w.form->ui.status_bar->panel_text(0) == "Finished" && w.browser().document_url() != "about:blank"; }));
    QVERIFY(wait_until([&]() { return *side_loaded; }));
    InspectionChannel::set_front_end_names(InspectionChannel::FrontEndNames{});

    // The frame lists leave the clipboard alone; the header report shows its fixed lines.
    w.choose(QStringLiteral("Copy HTML frame identifiers to clipboard"));
    w.choose(QStringLiteral("Copy HTML frame names to clipboard"));
    w.choose(QStringLiteral("Show server headers"));
    QVERIFY(wait_until([&]() { return w.viewer_texts.size() == 1; }));
    const QString rule(26, QLatin1Char('-'));
    QCOMPARE(w.viewer_texts.last().split(QLatin1Char('\n')),
             (QStringList{rule, "Request headers : ", rule, "", rule, "Response headers : ", rule}));
    QVERIFY(w.dialogs.clipboard.isEmpty());
    // The rest goes on: the HTML, the developer tools.
    w.choose(QStringLiteral("Copy HTML to clipboard"));
    QVERIFY(wait_until([&]() { return w.dialogs.clipboard.size() == 1; }));
    // Which of the two frames was clicked is not known: the script runs in neither.
    w.choose(QStringLiteral("Modify HTML document"), QPoint(100, 20));
    QVERIFY(w.settle());
    QCOMPARE(w.page_value(QStringLiteral("String(document.querySelectorAll('style').length)")), QStringLiteral("0"));
    w.choose(QStringLiteral("Show DevTools"), QPoint(40, 20));
    QVERIFY(wait_until([&]() { return !w.form->ui.DevTools->isHidden() && w.browser().dev_tools_shown(); }));
}

void ContextMenuTest::header_lines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "Accept" << "text/html" << "Accept=text/html";
    QTest::newRow("cookie") << "Cookie" << "a=1; b=2" << "Cookie=<hidden, 8 bytes>";
    QTest::newRow("set-cookie, any case") << "set-COOKIE" << "s=\u00e9" << "set-COOKIE=<hidden, 4 bytes>";
    QTest::newRow("authorization") << "Authorization" << "Basic dXNlcjpwYXNz" << "Authorization=<hidden, 18 bytes>";
    QTest::newRow("proxy-authorization") << "Proxy-Authorization" << "" << "Proxy-Authorization=<hidden, 0 bytes>";
    QTest::newRow("not a secret") << "X-Cookie-Note" << "visible" << "X-Cookie-Note=visible";
}

void ContextMenuTest::header_lines()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, line);
    QCOMPARE(ContextMenuTools::header_line(name, value), line);
}

void ContextMenuTest::zoom_texts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("default") << "en_US" << 100.0 << "ZoomPct : 100";
    QTest::newRow("comma") << "de_DE" << 100.0 / 3.0 << "ZoomPct : 33,3333333333333";
    QTest::newRow("point") << "en_US" << 1.2 * 1.2 * 100.0 << "ZoomPct : 144";
    QTest::newRow("no group separator") << "en_US" << 1234.5 << "ZoomPct : 1234.5";
}

void ContextMenuTest::zoom_texts()
{
    QFETCH(QString, locale);
    QFETCH(double, percent);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ContextMenuTools::zoom_text(percent), text);
    QLocale::setDefault(before);
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<ContextMenuTest>);
}

#include "test_context_menu.moc"
