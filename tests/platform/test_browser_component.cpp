// The browser component on the real browser runtime, headless, against pages of a loopback
// server the tests start.

#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "core/automation/page_recovery.h"
#include "core/common/handler_guard.h"
#include "fixture_server.h"
#include "platform/os/os.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <signal.h>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::settle_events;
using rx42::testing::is_settle_answer;
using rx42::testing::settle_page;

namespace {

// The remote debugging endpoint a careless environment would open; the runtime must not.
constexpr quint16 kDebuggingPort = 39222;

QString quoted(const QString& name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

// One browser in a window, with every event of the component written down as a line:
//   created:<id>  state:<loading><back><forward>  end:<path>:<'name'>  error:<path>:<'name'>:<code>:<text>
//   console:<message>  close:<id>  gone:<id>  title:<title>  fullscreen:<0|1>  status:<value>
// The renderer's end and the robot's answers also go, in order, to `page_life` as
//   renderer:<how>:<exit code>  answer:<text or <no reading>>
struct Harness {
    QWidget window;
    BrowserPanel* panel = nullptr;
    BrowserComponent component{*rx42::testing::test_runtime()};
    QStringList events;
    QVector<FrameInfo> ends;
    QVector<FrameInfo> errors;
    QStringList error_urls;
    QStringList console_sources;
    QStringList answers;  // script_answer: the text, or "<no reading>"
    QStringList page_life;
    QVector<double> progress;
    CloseBrowserAction close_answer = cbaClose;
    QVector<BrowserId> created;

    Harness()
    {
        window.resize(800, 600);
        panel = new BrowserPanel(&window);
        panel->setGeometry(0, 0, 800, 600);
        window.show();
        BrowserComponent& c = component;
        QObject::connect(&c, &BrowserComponent::after_created, [this](BrowserId id) {
            created << id;
            events << QStringLiteral("created:%1").arg(id);
        });
        QObject::connect(
            &c, &BrowserComponent::loading_state_changed, [this](BrowserId, bool loading, bool back, bool forward) {
                events << QStringLiteral("state:%1%2%3").arg(int(loading)).arg(int(back)).arg(int(forward));
            });
        QObject::connect(&c, &BrowserComponent::loading_progress_changed,
                         [this](BrowserId, double p) { progress << p; });
        QObject::connect(&c, &BrowserComponent::load_ended, [this](BrowserId, const FrameInfo& frame, int) {
            ends << frame;
            events << QStringLiteral("end:%1:%2").arg(frame.path, quoted(frame.name));
        });
        QObject::connect(
            &c, &BrowserComponent::load_failed,
            [this](BrowserId, const FrameInfo& frame, int code, const QString& text, const QString& url) {
                errors << frame;
                error_urls << url;
                events << QStringLiteral("error:%1:%2:%3:%4").arg(frame.path, quoted(frame.name)).arg(code).arg(text);
            });
        QObject::connect(&c, &BrowserComponent::console_message,
                         [this](BrowserId, int, const QString& message, const QString& source, int) {
                             console_sources << source;
                             events << QStringLiteral("console:") + message;
                         });
        QObject::connect(&c, &BrowserComponent::script_answer, [this](BrowserId, const PageAnswer& answer) {
            if (is_settle_answer(component, answer))
                return;
            answers << (answer.no_reading ? QStringLiteral("<no reading>") : answer.text);
            page_life << QStringLiteral("answer:") + answers.last();
        });
        QObject::connect(
            &c, &BrowserComponent::render_process_terminated, [this](BrowserId, RendererEnd how, int code) {
                page_life << QStringLiteral("renderer:%1:%2").arg(PageRecovery::reason_text(how)).arg(code);
            });
        QObject::connect(&c, &BrowserComponent::close_requested, [this](BrowserId id, CloseBrowserAction& action) {
            events << QStringLiteral("close:%1").arg(id);
            action = close_answer;
        });
        QObject::connect(&c, &BrowserComponent::before_close, [this](BrowserId id) {
            events << QStringLiteral("gone:%1:%2").arg(id).arg(component.browser_id());
        });
        QObject::connect(&c, &BrowserComponent::title_changed,
                         [this](BrowserId, const QString& title) { events << QStringLiteral("title:") + title; });
        QObject::connect(&c, &BrowserComponent::fullscreen_mode_changed,
                         [this](BrowserId, bool on) { events << QStringLiteral("fullscreen:%1").arg(int(on)); });
        QObject::connect(&c, &BrowserComponent::status_message,
                         [this](BrowserId, const QString& value) { events << QStringLiteral("status:") + value; });
    }

    // Creates the browser and waits until it shows about:blank.
    bool create()
    {
        if (!component.create_browser(panel))
            return false;
        return wait_for(QStringLiteral("end::''"));
    }

    void reset()
    {
        events.clear();
        ends.clear();
        errors.clear();
        error_urls.clear();
        console_sources.clear();
        progress.clear();
    }

    int count(const QString& event) const { return int(events.count(event)); }

    bool wait_for(const QString& event, int timeout_ms = 15000, int occurrences = 1)
    {
        QElapsedTimer clock;
        clock.start();
        while (count(event) < occurrences && clock.elapsed() < timeout_ms)
            QTest::qWait(10);
        return count(event) >= occurrences;
    }

    // Loads and waits for the main frame's end (or error); returns false on a timeout.
    bool load(const QUrl& url)
    {
        const qsizetype finished = events.filter(QRegularExpression("^state:0")).size();
        component.load_url(url.toString());
        QElapsedTimer clock;
        clock.start();
        while (events.filter(QRegularExpression("^state:0")).size() <= finished && clock.elapsed() < 15000)
            QTest::qWait(10);
        return events.filter(QRegularExpression("^state:0")).size() > finished;
    }

    QString run_script(const QString& code, BrowserId browser = 0)
    {
        QWebEnginePage* page = component.page_of(browser ? browser : component.browser_id());
        QString result;
        bool done = false;
        page->runJavaScript(code, 0, [&](const QVariant& value) {
            result = value.toString();
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 10000)
            QTest::qWait(10);
        return result;
    }
};

}  // namespace

class BrowserComponentTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void creation_waits_for_the_runtime_and_one_browser_at_a_time();
    void the_runtime_runs_this_executable_and_no_debugging_endpoint();
    void frames_report_their_names_and_load_ends();
    void reports_pass_a_content_security_policy_and_stay_out_of_the_page();
    void failing_sub_frame_reports_once_and_takes_a_page();
    void main_frame_errors_data();
    void main_frame_errors();
    void error_page_text_replaces_the_main_frame();
    void a_stopped_load_is_aborted();
    void console_messages_come_once_in_order_from_the_main_world();
    void a_failing_script_stays_silent_and_its_declarations_stay_global();
    void events_wait_for_a_running_handler();
    void only_our_scripts_answer();
    void pages_neither_see_nor_bend_the_robots_scripts();
    void answers_of_scripts_that_never_ran();
    void a_killed_renderer_is_reported_and_its_readings_answer();
    void certificate_errors_are_answered();
    void history_back_and_forward();
    void closing_data();
    void closing();
    void close_without_a_browser_does_nothing();
    void popup_is_a_browser_of_its_own();
    void page_dialogs_data();
    void page_dialogs();
    void one_print_at_a_time_data();
    void one_print_at_a_time();
    void full_screen_requests();
    void developer_tools_in_a_panel();
    void scripts_and_texts_of_frames();
    void tools_of_the_browser();
    void hovering_a_link_gives_a_status_message();
    void a_local_page_reads_no_other_local_file();

private:
    std::unique_ptr<FixtureServer> server_;
};

void BrowserComponentTest::init()
{
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    set_error_presenter([](const QString& text) { QFAIL(qPrintable("handler error: " + text)); });
}

void BrowserComponentTest::cleanup()
{
    set_error_presenter({});
    server_.reset();
}

void BrowserComponentTest::creation_waits_for_the_runtime_and_one_browser_at_a_time()
{
    BrowserRuntime not_started;
    BrowserComponent early(not_started);
    BrowserPanel panel;
    QVERIFY(!early.create_browser(&panel));
    QVERIFY(!early.initialized());

    Harness h;
    QVERIFY(h.component.create_browser(h.panel));
    // Requested, not yet created: not initialised, and no second browser.
    QVERIFY(!h.component.initialized());
    QCOMPARE(h.component.browser_id(), 0);
    QVERIFY(!h.component.create_browser(h.panel));
    h.component.load_url(server_->url("/never").toString());  // does nothing before creation
    QVERIFY(h.wait_for(QStringLiteral("end::''")));
    QCOMPARE(h.created.size(), 1);
    QVERIFY(h.component.initialized());
    QCOMPARE(h.component.browser_id(), h.created.first());
    QVERIFY(h.component.is_same_browser(h.created.first()));
    QVERIFY(!h.component.is_same_browser(h.created.first() + 1000));
    QCOMPARE(h.component.document_url(), QStringLiteral("about:blank"));
    QCOMPARE(server_->requests("/never"), 0);
    QVERIFY(!h.component.create_browser(h.panel));
    // The view fills the panel.
    QCOMPARE(h.panel->child_window()->geometry(), h.panel->rect());
}

void BrowserComponentTest::the_runtime_runs_this_executable_and_no_debugging_endpoint()
{
    Harness h;
    QVERIFY(h.create());
    // Every sub-process of the runtime is this very executable, in its sub-process role.
    QTRY_VERIFY(os::child_process_count(os::executable_path()) >= 1);
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
    QVERIFY(!qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains("remote-debugging"));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, kDebuggingPort);
    QVERIFY(!probe.waitForConnected(1000));
}

void BrowserComponentTest::frames_report_their_names_and_load_ends()
{
    server_->set_page("/top", "<html><body>top"
                              "<iframe name=\"O'Neil\" src=\"/child\"></iframe>"
                              "<iframe src=\"/plain\"></iframe></body></html>");
    server_->set_page("/child", "<html><body>child<iframe name=\"inner\" src=\"/plain\"></iframe></body></html>");
    server_->set_page("/plain", "<html><body>plain</body></html>");
    Harness h;
    QVERIFY(h.create());
    h.reset();
    QVERIFY(h.load(server_->url("/top")));
    QVERIFY(h.wait_for(QStringLiteral("end:1:''")));
    // Sub-frames end before the frame that holds them; the main frame ends before its loading
    // state goes idle.
    const QStringList ends = h.events.filter(QRegularExpression("^(end|state:0)"));
    QCOMPARE(ends.size(), 5);
    QVERIFY(ends.indexOf("end:0.0:'inner'") < ends.indexOf("end:0:'O'Neil'"));
    QVERIFY(ends.indexOf("end:0:'O'Neil'") < ends.indexOf("end::''"));
    QVERIFY(ends.indexOf("end:1:''") < ends.indexOf("end::''"));
    QCOMPARE(ends.last().left(7), QStringLiteral("state:0"));
    QCOMPARE(h.events.filter("error").size(), 0);
    const FrameInfo main = h.ends.at(h.events.filter(QRegularExpression("^end")).indexOf("end::''"));
    QVERIFY(main.valid && main.is_main);
    QCOMPARE(main.url, server_->url("/top").toString());
    for (const FrameInfo& f : h.ends) {
        if (!f.is_main)
            QVERIFY(f.valid);
    }
    // The frame list, in frame-tree order, each frame with its own number.
    QStringList names;
    QSet<qint64> ids;
    bool listed = false;
    h.component.request_frames([&](bool ok, const QVector<FrameInfo>& frames) {
        listed = ok;
        for (const FrameInfo& frame : frames) {
            names << frame.name;
            ids << frame.identifier;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(listed, 15000);
    QCOMPARE(names, (QStringList{"", "O'Neil", "inner", ""}));
    QCOMPARE(ids.size(), 4);
    // Progress runs from 0 to 1.
    QVERIFY(!h.progress.isEmpty());
    QCOMPARE(h.progress.last(), 1.0);
    for (double p : h.progress)
        QVERIFY(p >= 0.0 && p <= 1.0);
}

void BrowserComponentTest::reports_pass_a_content_security_policy_and_stay_out_of_the_page()
{
    // A strict policy: no images, no frames from elsewhere, no connections.
    server_->set_page("/strict", "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\""
                                 "default-src 'self' 'unsafe-inline'; img-src 'none'; connect-src 'none'\">"
                                 "</head><body><iframe name=\"f\" src=\"/plain\"></iframe>"
                                 "<script>var before = Object.keys(window).length;</script></body></html>");
    server_->set_page("/plain", "<html><body>plain</body></html>");
    Harness h;
    QVERIFY(h.create());
    h.reset();
    QVERIFY(h.load(server_->url("/strict")));
    QVERIFY(h.wait_for(QStringLiteral("end:0:'f'")));
    // The page's own world sees nothing of the reporter, and its console stays silent.
    QCOMPARE(h.run_script(QStringLiteral("String(Object.keys(window).length === before)")), QStringLiteral("true"));
    QCOMPARE(h.run_script(QStringLiteral("String(document.images.length)")), QStringLiteral("0"));
    QCOMPARE(h.events.filter("console").size(), 0);
}

void BrowserComponentTest::failing_sub_frame_reports_once_and_takes_a_page()
{
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/gone").arg(FixtureServer::refused_port()));
    server_->set_page("/host", "<html><body><p id=\"kept\">kept</p>"
                               "<iframe name=\"good\" src=\"/plain\"></iframe>"
                               "<iframe name=\"bad\" src=\"" + refused.toEncoded() + "\"></iframe></body></html>");
    server_->set_page("/plain", "<html><body>plain</body></html>");
    Harness h;
    QVERIFY(h.create());
    h.reset();
    QVERIFY(h.load(server_->url("/host")));
    QVERIFY(h.wait_for(QStringLiteral("error:1:'bad':-2:ERR_FAILED")));
    QCOMPARE(h.error_urls.last(), refused.toString());
    const FrameInfo bad = h.errors.last();
    QVERIFY(bad.valid && !bad.is_main);
    QCOMPARE(h.events.filter("end:0:'good'").size(), 1);
    // The runtime's error page logs to the console; none of it comes through.
    QCOMPARE(h.events.filter("console").size(), 0);

    h.component.load_string(QStringLiteral("<html><body>Failed to load URL</body></html>"), bad);
    QVERIFY(h.wait_for(QStringLiteral("end:1:'bad'")));
    QVERIFY(h.ends.last().url.startsWith(QStringLiteral("rx42frame:page?")));
    // Reported once, the page around it untouched. A frame's failure is told by the component's
    // own timer for late reports (250 ms after the frame element's end): a sleep is the point
    // here, with every report delivered before it and after it.
    QVERIFY(settle_page(h.component));
    QTest::qWait(500);
    QVERIFY(settle_page(h.component));
    QCOMPARE(h.events.filter("error").size(), 1);
    QCOMPARE(h.component.document_url(), server_->url("/host").toString());
    QCOMPARE(h.run_script(QStringLiteral("document.getElementById('kept').textContent")), QStringLiteral("kept"));
}

void BrowserComponentTest::main_frame_errors_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(FixtureServer::refused_port()) << -102
                             << "ERR_CONNECTION_REFUSED";
    QTest::newRow("unsafe port") << "http://127.0.0.1:1/" << -312 << "ERR_UNSAFE_PORT";
}

void BrowserComponentTest::main_frame_errors()
{
    QFETCH(QString, url);
    QFETCH(int, code);
    QFETCH(QString, text);
    Harness h;
    QVERIFY(h.create());
    h.reset();
    QVERIFY(h.load(QUrl(url)));
    QCOMPARE(h.events.filter("error"), QStringList{QStringLiteral("error::'':%1:%2").arg(code).arg(text)});
    QCOMPARE(h.error_urls, QStringList{url});
    QVERIFY(h.errors.first().is_main);
    QCOMPARE(h.events.filter("console").size(), 0);
}

void BrowserComponentTest::error_page_text_replaces_the_main_frame()
{
    Harness h;
    QVERIFY(h.create());
    const QString html = QStringLiteral("<html><body>Ошибка: a page in UTF-8</body></html>");
    h.reset();
    h.component.load_string(html, h.component.main_frame());
    QVERIFY(h.wait_for(QStringLiteral("end::''")));
    QCOMPARE(h.component.document_url(),
             QStringLiteral("data:text/html;charset=utf-8;base64,") + QString::fromLatin1(html.toUtf8().toBase64()));
    QCOMPARE(h.run_script(QStringLiteral("document.body.textContent")), QStringLiteral("Ошибка: a page in UTF-8"));
    // Nothing happens for an empty text or a frame that is not valid.
    h.reset();
    h.component.load_string(QString(), h.component.main_frame());
    h.component.load_string(html, FrameInfo{});
    QVERIFY(settle_page(h.component));
    QVERIFY(h.events.isEmpty());
}

void BrowserComponentTest::a_stopped_load_is_aborted()
{
    server_->set_page("/slow", "<html><body>slow</body></html>", "text/html", 5000);
    Harness h;
    QVERIFY(h.create());
    h.reset();
    h.component.load_url(server_->url("/slow").toString());
    QVERIFY(h.wait_for(QStringLiteral("state:100")));
    QTRY_COMPARE(server_->requests("/slow"), 1);
    h.component.stop_load();
    QVERIFY(h.wait_for(QStringLiteral("error::'':-3:ERR_ABORTED")));
}

void BrowserComponentTest::console_messages_come_once_in_order_from_the_main_world()
{
    server_->set_page("/page", "<html><body><script>var answer = 42;</script></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/page")));
    h.reset();
    h.component.execute_as_typed(QStringLiteral("console.log(answer); for (var i = 0; i < 300; i++) console.log('m' + i);"));
    QVERIFY(h.wait_for(QStringLiteral("console:m299")));
    QVERIFY(settle_page(h.component));
    QStringList expected{QStringLiteral("console:42")};
    for (int i = 0; i < 300; ++i)
        expected << QStringLiteral("console:m%1").arg(i);
    QCOMPARE(h.events, expected);
    // The script runs under a source URL of its own.
    QVERIFY2(h.console_sources.first().startsWith(QLatin1String("rx42-typed-")), qPrintable(h.console_sources.first()));
}

void BrowserComponentTest::a_failing_script_stays_silent_and_its_declarations_stay_global()
{
    server_->set_page("/empty", "<html><body></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/empty")));
    h.reset();
    // A missing element makes the script throw; its error must not come back as an answer.
    h.component.execute_in_main_frame(
        QStringLiteral("var my_price = document.getElementsByClassName(\"main-content\").item(0).innerText;console.log(my_price);"));
    h.component.execute_in_main_frame(QStringLiteral("var later = 7;"));
    h.component.execute_for_answer(QStringLiteral("console.log(typeof my_price + ' ' + later);"));
    QTRY_COMPARE(h.answers, QStringList{QStringLiteral("undefined 7")});
    QVERIFY(settle_page(h.component));
    // The robot's scripts write nothing to the console, their answers neither.
    QCOMPARE(h.events, QStringList{});
}

void BrowserComponentTest::events_wait_for_a_running_handler()
{
    Harness h;
    QVERIFY(h.create());
    // A handler that shows a modal box keeps the loop running; the next message must wait for it.
    int depth = 0;
    int deepest = 0;
    QStringList seen;
    QObject::connect(&h.component, &BrowserComponent::console_message,
                     [&](BrowserId, int, const QString& message, const QString&, int) {
                         ++depth;
                         deepest = qMax(deepest, depth);
                         seen << message;
                         if (message == QLatin1String("first")) {
                             // A real time in the loop is the point: the page's further lines arrive meanwhile.
                             QEventLoop modal;
                             QTimer::singleShot(300, &modal, &QEventLoop::quit);
                             modal.exec();
                         }
                         --depth;
                     });
    h.component.execute_as_typed(QStringLiteral("console.log('first'); console.log('second'); console.log('third');"));
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QStringList{"first", "second", "third"}));
    QCOMPARE(deepest, 1);
}

// The robot's answer channel: what each reading script logged, or no reading; every line the
// debugging script writes; never a line the page writes itself, even one its handler writes
// while our script runs, and never a line of the robot's own.
void BrowserComponentTest::only_our_scripts_answer()
{
    server_->set_page("/noisy",
                      "<html><body><p id='price'>95,00</p><p id='empty'></p><button id='b'>b</button><script>"
                      "document.getElementById('b').onclick = function () { console.log('7'); };"
                      "setInterval(function () { console.log('5'); }, 20);"
                      "</script></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/noisy")));
    QVERIFY(h.wait_for(QStringLiteral("console:5")));
    h.reset();
    h.answers.clear();

    const QString read = QStringLiteral("var my_price = document.getElementById('%1').innerText;console.log(my_price);");
    h.component.execute_for_answer(read.arg(QStringLiteral("price")));
    h.component.execute_for_answer(read.arg(QStringLiteral("empty")));
    h.component.execute_for_answer(read.arg(QStringLiteral("missing")));
    h.component.execute_in_main_frame(read.arg(QStringLiteral("missing")));  // a click script: nothing
    h.component.execute_for_answer(QStringLiteral("document.getElementById('b').click();console.log('answer');"));
    h.component.execute_as_typed(QStringLiteral("let typed_value = 41; console.log(typed_value)"));
    h.component.execute_as_typed(QStringLiteral("console.log(typed_value + 1); setTimeout(function () { console.log('later'); }, 50)"));
    h.component.execute_as_typed(QStringLiteral(")("));                // a syntax error before anything else
    h.component.execute_as_typed(QStringLiteral("console.log(("));     // one at the end
    h.component.execute_as_typed(QStringLiteral("undeclared_name.x = 1"));
    QTRY_COMPARE_WITH_TIMEOUT(h.answers.size(), 10, 10000);
    QVERIFY(settle_page(h.component));

    QCOMPARE(h.answers, (QStringList{"95,00", "", "<no reading>", "answer", "41", "42",
                                     "Uncaught SyntaxError: Unexpected token ')'",
                                     "Uncaught SyntaxError: Unexpected end of input",
                                     "Uncaught ReferenceError: undeclared_name is not defined", "later"}));
    // The page's own lines still come as console messages, the handler's too; the robot's
    // scripts write nothing there, no error either.
    QVERIFY(h.count(QStringLiteral("console:5")) > 0);
    QCOMPARE(h.count(QStringLiteral("console:7")), 1);
    QCOMPARE(h.count(QStringLiteral("console:95,00")) + h.count(QStringLiteral("console:answer")), 0);
    QVERIFY(h.events.filter(QStringLiteral("TypeError")).isEmpty());

    // A page that wraps console.log, as error reporters do, changes nothing of what a reading
    // script answers.
    server_->set_page("/wrapped", "<html><body><p id='price'>96,00</p><script>"
                                  "var page_log = console.log;"
                                  "console.log = function (v) { page_log.call(console, 'wrapped ' + v); };"
                                  "</script></body></html>");
    QVERIFY(h.load(server_->url("/wrapped")));
    h.answers.clear();
    h.component.execute_for_answer(read.arg(QStringLiteral("price")));
    QTRY_COMPARE_WITH_TIMEOUT(h.answers, QStringList{"96,00"}, 10000);
}

// A page that replaces the DOM methods and getters the robot's scripts call, to answer other
// prices, to misdirect clicks and to find the robot's script source in an error's stack (and with
// it the token of lines that answer): the robot's scripts read and click the page's document as
// it is, their clicks reach the page's listeners, and no stack the page takes names them. The
// debugging script runs among the page's own objects.
void BrowserComponentTest::pages_neither_see_nor_bend_the_robots_scripts()
{
    server_->set_page("/bending",
                      "<html><body><p id='price'>95,00</p><p id='decoy'>1,00</p>"
                      "<button id='b'>b</button><button id='other'>o</button><script>"
                      "var stacks = [], clicks = [];"
                      "function seen() { stacks.push(new Error().stack); }"
                      "var by_id = Document.prototype.getElementById;"
                      "Document.prototype.getElementById = function (id) {"
                      "  seen(); return by_id.call(this, id === 'price' ? 'decoy' : id === 'b' ? 'other' : id); };"
                      "var text = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'innerText');"
                      "Object.defineProperty(HTMLElement.prototype, 'innerText', {configurable: true, set: text.set,"
                      "  get: function () { seen(); return '2,00'; }});"
                      "var click = HTMLElement.prototype.click;"
                      "HTMLElement.prototype.click = function () { seen(); click.call(by_id.call(document, 'other')); };"
                      "document.addEventListener('click', function (e) { seen(); clicks.push(e.target.id); }, true);"
                      "window.addEventListener('message', function (e) {"
                      "  (0, eval)('console.log(\\'1,00\\')\\n//# sourceURL=rx42-typed-' + e.data + '-1'); });"
                      "</script></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/bending")));
    h.reset();
    h.answers.clear();

    h.component.execute_for_answer(
        QStringLiteral("var my_price = document.getElementById('price').innerText;console.log(my_price);"));
    h.component.execute_in_main_frame(QStringLiteral("document.getElementById('b').click();"));
    h.component.execute_as_typed(QStringLiteral(
        "console.log(clicks.join() + ' ' + stacks.length + ' '"
        " + stacks.filter(function (s) { return /rx42-script-/.test(s); }).length)"));
    QTRY_COMPARE_WITH_TIMEOUT(h.answers.size(), 2, 10000);
    // The click listener took one stack; none of them shows the robot's script.
    QCOMPARE(h.answers, (QStringList{"95,00", "b 1 0"}));

    // Even a page that knew the robot's script token could not write lines that answer: the
    // debugging script's lines carry another one.
    h.answers.clear();
    h.component.execute_for_answer(QStringLiteral("console.log(new Error().stack);"));
    QTRY_COMPARE_WITH_TIMEOUT(h.answers.size(), 1, 10000);
    const QString token = QRegularExpression(QStringLiteral("rx42-script-([0-9a-f]+)")).match(h.answers.first()).captured(1);
    QVERIFY2(!token.isEmpty(), qPrintable(h.answers.first()));
    h.answers.clear();
    h.component.execute_in_main_frame(QStringLiteral("window.postMessage('%1', '*');").arg(token));
    QVERIFY(h.wait_for(QStringLiteral("console:1,00")));
    QCOMPARE(h.console_sources.last(), QStringLiteral("rx42-typed-%1-1").arg(token));
    h.component.execute_as_typed(QStringLiteral("console.log('typed')"));
    QTRY_COMPARE_WITH_TIMEOUT(h.answers, QStringList{"typed"}, 10000);
    QVERIFY(!h.console_sources.last().contains(token));
}

// A reading script that cannot run answers no reading: before the browser exists, and when its
// document goes away before it ran (the next answer says so first). Once the browser is being
// closed nothing answers.
void BrowserComponentTest::answers_of_scripts_that_never_ran()
{
    const QString read = QStringLiteral("console.log(document.title);");
    Harness h;
    h.component.execute_for_answer(read);
    QTRY_COMPARE(h.answers, QStringList{"<no reading>"});

    // A script keeps the page's thread busy; the reading script waits behind it while another
    // site replaces the page in a process of its own.
    server_->set_page("/busy", "<html><head><title>busy</title></head><body></body></html>");
    server_->set_page("/next", "<html><head><title>next</title></head><body></body></html>");
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/busy")));
    h.answers.clear();
    h.component.execute_in_main_frame(QStringLiteral("var end = Date.now() + 3000; while (Date.now() < end) {}"));
    h.component.execute_for_answer(read);
    QUrl other = server_->url("/next");
    other.setHost(QStringLiteral("localhost"));
    QVERIFY(h.load(other));
    h.component.execute_for_answer(read);
    QTRY_COMPARE_WITH_TIMEOUT(h.answers.size(), 2, 10000);
    // The first reading script would run in the old page's process once its busy script ends,
    // which tells this process nothing: a sleep past that end is the point here.
    QTest::qWait(3500);
    QVERIFY(settle_page(h.component));
    QCOMPARE(h.answers, (QStringList{"<no reading>", "next"}));

    // The page stays while the host keeps the browser's panel: a script of the test, run on it
    // after the reading script, orders the check.
    h.answers.clear();
    h.close_answer = cbaDelay;
    h.component.close_browser(true);
    h.component.execute_for_answer(read);
    QCOMPARE(h.run_script(QStringLiteral("'ran'")), QStringLiteral("ran"));
    settle_events();
    QCOMPARE(h.answers, QStringList{});
}

// The page's renderer is killed (SIGKILL, as the out-of-memory killer does) while a reading
// script waits behind a busy one: the end is reported, then the reading answers no reading at
// once, not when the busy script would have let it run. The page loads again in a new renderer
// and reads.
void BrowserComponentTest::a_killed_renderer_is_reported_and_its_readings_answer()
{
    server_->set_page("/mortal", "<html><head><title>mortal</title></head><body></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/mortal")));
    QWebEnginePage* page = h.component.page_of(h.component.browser_id());
    const qint64 renderer = page->renderProcessPid();
    QVERIFY(renderer > 0);

    h.reset();
    h.answers.clear();
    h.page_life.clear();
    h.component.execute_in_main_frame(QStringLiteral("var end = Date.now() + 60000; while (Date.now() < end) {}"));
    h.component.execute_for_answer(QStringLiteral("console.log(document.title);"));
    // The page's thread is held on purpose, so no script can order this check: it shows that
    // nothing answered before the kill, once everything the component had queued is delivered.
    rx42::testing::settle_events();
    QCOMPARE(h.answers, QStringList{});
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.answers, QStringList{"<no reading>"}, 10000);
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(h.page_life, (QStringList{QStringLiteral("renderer:убит:%1").arg(SIGKILL), "answer:<no reading>"}));
    QCOMPARE(h.component.document_url(), server_->url("/mortal").toString());

    h.answers.clear();
    QVERIFY(h.load(QUrl(h.component.document_url())));
    QVERIFY(page->renderProcessPid() > 0);
    QVERIFY(page->renderProcessPid() != renderer);
    h.component.execute_for_answer(QStringLiteral("console.log(document.title);"));
    QTRY_COMPARE(h.answers, QStringList{"mortal"});
}

void BrowserComponentTest::certificate_errors_are_answered()
{
    FixtureServer secure;
    const FixtureServer::SecureStart started = secure.start_self_signed();
    if (started == FixtureServer::SecureStart::no_certificate)
        QSKIP("the openssl command cannot make a certificate here");
    QVERIFY(started == FixtureServer::SecureStart::started);
    secure.set_page("/secret", "<html><body>secret</body></html>");
    Harness h;
    QVERIFY(h.create());
    QStringList asked;
    QObject::connect(
        &h.component, &BrowserComponent::certificate_error,
        [&](BrowserId browser, int code, const QString& url, bool& accept) {
            asked << QStringLiteral("%1 %2 %3").arg(browser == h.component.browser_id()).arg(code).arg(url);
            accept = false;
        });
    h.reset();
    QVERIFY(h.load(secure.url("/secret")));
    QCOMPARE(asked, QStringList{QStringLiteral("1 -202 %1").arg(secure.url("/secret").toString())});
    QCOMPARE(h.events.filter("error").size(), 1);
    QVERIFY2(h.events.filter("error").first().startsWith("error::'':-202:"), qPrintable(h.events.join('\n')));
    QCOMPARE(secure.requests("/secret"), 0);
}

void BrowserComponentTest::history_back_and_forward()
{
    server_->set_page("/a", "<html><body>a</body></html>");
    server_->set_page("/b", "<html><body>b</body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/a")));
    QVERIFY(h.load(server_->url("/b")));
    QCOMPARE(h.events.filter("state:0").last(), QStringLiteral("state:010"));
    QVERIFY(h.component.can_go_back());
    QVERIFY(!h.component.can_go_forward());
    h.component.go_forward();  // nothing to go forward to
    h.reset();
    h.component.go_back();
    QTRY_COMPARE(h.component.document_url(), server_->url("/a").toString());
    QVERIFY(h.wait_for(QStringLiteral("state:011")));
    h.component.go_forward();
    QTRY_COMPARE(h.component.document_url(), server_->url("/b").toString());
    QVERIFY(h.wait_for(QStringLiteral("state:010")));
    h.reset();
    h.component.reload();
    QVERIFY(h.wait_for(QStringLiteral("state:110")));
    QVERIFY(h.wait_for(QStringLiteral("state:010")));
    QCOMPARE(server_->requests("/b"), 3);
}

void BrowserComponentTest::closing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("the host destroys the panel") << int(cbaDelay);
    QTest::newRow("the component closes the window") << int(cbaClose);
    QTest::newRow("refused") << int(cbaCancel);
}

void BrowserComponentTest::closing()
{
    QFETCH(int, answer);
    Harness h;
    QVERIFY(h.create());
    const BrowserId id = h.component.browser_id();
    QPointer<QWidget> view = h.panel->child_window();
    h.close_answer = CloseBrowserAction(answer);
    h.reset();
    h.component.close_browser(true);
    // Closing has begun: no longer initialised, no new requests; the browser is still there.
    QVERIFY(!h.component.initialized());
    QCOMPARE(h.component.browser_id(), id);
    QVERIFY(h.wait_for(QStringLiteral("close:%1").arg(id)));
    switch (answer) {
    case cbaDelay:
        // A closing browser answers no script; the component would destroy the view through
        // the event loop.
        settle_events();
        QCOMPARE(h.events, QStringList{QStringLiteral("close:%1").arg(id)});
        QCOMPARE(h.component.browser_id(), id);
        delete h.panel;
        h.panel = nullptr;
        // Dropped before the event: the component has no browser any more when it is raised.
        QVERIFY(h.wait_for(QStringLiteral("gone:%1:0").arg(id)));
        break;
    case cbaClose:
        QVERIFY(h.wait_for(QStringLiteral("gone:%1:0").arg(id)));
        QVERIFY(view.isNull());
        QVERIFY(h.panel);
        // The robot went with the browser: a reading asked for once it is gone answers nothing
        // either (without a browser it would answer at once).
        h.component.execute_for_answer(QStringLiteral("console.log(document.title);"));
        settle_events();
        QCOMPARE(h.answers, QStringList{});
        break;
    case cbaCancel:
        QVERIFY(settle_page(h.component));
        QCOMPARE(h.events, QStringList{QStringLiteral("close:%1").arg(id)});
        QVERIFY(h.component.initialized());
        QVERIFY(!view.isNull());
        break;
    }
}

void BrowserComponentTest::close_without_a_browser_does_nothing()
{
    Harness h;
    h.component.close_browser(true);
    // Without a browser a reading script answers at once, after anything the call queued.
    QVERIFY(settle_page(h.component));
    QVERIFY(h.events.isEmpty());
}

void BrowserComponentTest::popup_is_a_browser_of_its_own()
{
    server_->set_page("/opener", "<html><body style=\"margin:0\"><button style=\"width:400px;height:300px\" "
                                 "onclick=\"window.open('/popup', 'pop', 'width=400,height=300')\">open</button></body></html>");
    server_->set_page("/popup", "<html><head><title>popup</title></head><body>popup</body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/opener")));
    const BrowserId main = h.component.browser_id();
    // The page's own window.open() is blocked, as desktop browsers block it...
    QCOMPARE(h.run_script(QStringLiteral("String(window.open('/popup', 'pop', 'width=400,height=300'))")),
             QStringLiteral("null"));
    QCOMPARE(h.created.size(), 1);
    // ... a user's click opens the pop-up.
    QTest::mouseClick(h.panel->child_window()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE(h.created.size(), 2);
    const BrowserId popup = h.created.last();
    QVERIFY(popup != main);
    QVERIFY(!h.component.is_same_browser(popup));
    QCOMPARE(h.component.browser_id(), main);
    QWidget* window = h.component.browser_window(popup);
    QVERIFY(window && window->isWindow() && window != h.window.window());
    QVERIFY(!h.component.browser_window(main));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    h.component.set_browser_window_icon(popup, icon);
    QCOMPARE(window->windowIcon().cacheKey(), icon.cacheKey());

    // The page closes its pop-up: the pop-up goes, the component's browser stays.
    QPointer<QWidget> guarded(window);
    QVERIFY(h.wait_for(QStringLiteral("title:popup")));
    h.run_script(QStringLiteral("window.close(); 'ok'"), popup);
    QVERIFY(h.wait_for(QStringLiteral("gone:%1:%2").arg(popup).arg(main)));
    QTRY_VERIFY(guarded.isNull());
    QVERIFY(h.component.initialized());
    QCOMPARE(h.count(QStringLiteral("close:%1").arg(popup)), 1);
}

// A page's JavaScript dialog: dismissed at once when the host says so, otherwise shown as plain
// text until the user answers; the page gets the answer either way.
void BrowserComponentTest::page_dialogs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("suppress");
    QTest::addColumn<QString>("typed");   // the user's answer: empty cancels, "ok" presses OK
    QTest::addColumn<QString>("result");  // what the page got
    QTest::newRow("alert dismissed") << "String(alert('<b>1</b>'))" << int(JSDIALOGTYPE_ALERT) << true << "" << "undefined";
    QTest::newRow("confirm dismissed") << "String(confirm('<b>1</b>'))" << int(JSDIALOGTYPE_CONFIRM) << true << "" << "false";
    QTest::newRow("prompt dismissed") << "String(prompt('<b>1</b>', 'x'))" << int(JSDIALOGTYPE_PROMPT) << true << "" << "null";
    QTest::newRow("alert shown") << "String(alert('<b>1</b>'))" << int(JSDIALOGTYPE_ALERT) << false << "ok" << "undefined";
    QTest::newRow("confirm shown, OK") << "String(confirm('<b>1</b>'))" << int(JSDIALOGTYPE_CONFIRM) << false << "ok" << "true";
    QTest::newRow("confirm shown, cancelled") << "String(confirm('<b>1</b>'))" << int(JSDIALOGTYPE_CONFIRM) << false << "" << "false";
    QTest::newRow("prompt shown, typed") << "String(prompt('<b>1</b>', 'x'))" << int(JSDIALOGTYPE_PROMPT) << false << "42" << "42";
    QTest::newRow("prompt shown, cancelled") << "String(prompt('<b>1</b>', 'x'))" << int(JSDIALOGTYPE_PROMPT) << false << "" << "null";
}

void BrowserComponentTest::page_dialogs()
{
    QFETCH(QString, script);
    QFETCH(int, type);
    QFETCH(bool, suppress);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    server_->set_page("/page", "<html><body>page</body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/page")));
    QStringList asked;
    QObject::connect(
        &h.component, &BrowserComponent::javascript_dialog,
        [&](BrowserId browser, const QString& origin, TCefJsDialogType dialog_type, const QString& text,
            bool& suppress_message) {
            asked << QStringLiteral("%1:%2:%3:%4").arg(browser).arg(origin).arg(int(dialog_type)).arg(text);
            suppress_message = suppress;
        });
    // The user answers from the dialog's own loop.
    QString shown;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        user.stop();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown = box->textFormat() == Qt::PlainText ? box->text() : QStringLiteral("rich text");
            typed.isEmpty() ? box->button(QMessageBox::Cancel)->click() : box->button(QMessageBox::Ok)->click();
        } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            shown = input->labelText();
            input->setTextValue(typed);
            typed.isEmpty() ? input->reject() : input->accept();
        }
    });
    user.start(20);
    QCOMPARE(h.run_script(script), result);
    const QString origin = server_->url("/").toString();
    QCOMPARE(asked, QStringList{QStringLiteral("%1:%2:%3:<b>1</b>").arg(h.component.browser_id()).arg(origin).arg(type)});
    QCOMPARE(shown, suppress ? QString() : QStringLiteral("<b>1</b>"));
}

// A page that asks to print again and again, faster than its pages can be made: one print under
// way, the other requests dropped, and closing the browser takes the print with it.
void BrowserComponentTest::one_print_at_a_time_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("print preview") << true;
    QTest::newRow("print dialog") << false;
}

void BrowserComponentTest::one_print_at_a_time()
{
    QFETCH(bool, preview);
    BrowserRuntime& runtime = *rx42::testing::test_runtime();
    const bool preview_before = runtime.enable_print_preview();
    runtime.set_enable_print_preview(preview);
    const auto restore = qScopeGuard([&]() { runtime.set_enable_print_preview(preview_before); });
    server_->set_page("/page", "<html><body>page<script>var asked = 0;"
                               "setInterval(function () { asked++; window.print(); }, 100);</script></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/page")));
    const auto previews = []() {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += qobject_cast<QPrintPreviewDialog*>(widget) || qobject_cast<QPrintDialog*>(widget);
        return count;
    };
    int most = 0;
    bool refused = false;
    int asked = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&]() {
        most = qMax(most, previews());
        if (!h.component.printing())
            return;
        refused = refused || !h.component.print();
        // The page keeps asking while its print is under way.
        h.component.page_of(h.component.browser_id())->runJavaScript(QStringLiteral("asked"), 0, [&](const QVariant& v) {
            asked = qMax(asked, v.toInt());  // a page that goes answers its pending scripts with nothing
        });
        if (asked >= 20) {
            watch.stop();
            h.component.close_browser(true);
        }
    });
    watch.start(20);
    QVERIFY(h.wait_for(QStringLiteral("gone:%1:0").arg(h.created.first()), 60000));
    QCOMPARE(most, 1);
    QVERIFY(refused);
    QVERIFY(asked >= 20);
    QTRY_COMPARE(previews(), 0);
    QVERIFY(!h.component.printing());
}

void BrowserComponentTest::full_screen_requests()
{
    server_->set_page("/video", "<html><body style=\"margin:0\"><button id=\"b\" style=\"width:400px;height:300px\" "
                                "onclick=\"document.documentElement.requestFullscreen()\">full</button></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/video")));
    // Full screen needs a user's gesture: a click into the page.
    QWidget* input = h.component.page_of(h.component.browser_id()) ? h.panel->child_window()->focusProxy() : nullptr;
    QVERIFY(input);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(h.wait_for(QStringLiteral("fullscreen:1")));
    h.component.execute_in_main_frame(QStringLiteral("document.exitFullscreen();"));
    QVERIFY(h.wait_for(QStringLiteral("fullscreen:0")));
}

void BrowserComponentTest::developer_tools_in_a_panel()
{
    Harness h;
    QVERIFY(h.create());
    BrowserPanel tools(&h.window);
    tools.setGeometry(500, 0, 300, 600);
    tools.show();
    h.component.show_dev_tools(std::nullopt, &tools);
    QVERIFY(h.component.dev_tools_shown());
    auto* view = qobject_cast<QWebEngineView*>(tools.child_window());
    QVERIFY(view);
    QCOMPARE(view->geometry(), tools.rect());
    QTRY_VERIFY_WITH_TIMEOUT(view->url().scheme() == QLatin1String("devtools"), 15000);
    h.component.close_dev_tools(&tools);
    QVERIFY(!h.component.dev_tools_shown());
    QVERIFY(!tools.child_window());

    // Shown again, then in another panel: they move there, and a close of the first panel leaves
    // them.
    BrowserPanel other(&h.window);
    other.setGeometry(500, 0, 300, 600);
    other.show();
    h.component.show_dev_tools(std::nullopt, &tools);
    QVERIFY(tools.child_window());
    h.component.show_dev_tools(std::nullopt, &other);
    QVERIFY(!tools.child_window());
    auto* moved = qobject_cast<QWebEngineView*>(other.child_window());
    QVERIFY(moved);
    h.component.show_dev_tools(std::nullopt, &other);
    QCOMPARE(other.child_window(), moved);
    h.component.close_dev_tools(&tools);
    QVERIFY(h.component.dev_tools_shown());
    QTRY_VERIFY_WITH_TIMEOUT(moved->url().scheme() == QLatin1String("devtools"), 15000);
    h.component.close_dev_tools(&other);
    QVERIFY(!h.component.dev_tools_shown());
    QVERIFY(!other.child_window());
}

void BrowserComponentTest::scripts_and_texts_of_frames()
{
    server_->set_page("/top", "<html><body>top text<iframe name=\"child\" src=\"/child\"></iframe></body></html>");
    server_->set_page("/child", "<html><body>child text</body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/top")));
    QVERIFY(h.wait_for(QStringLiteral("end:0:'child'")));
    const FrameInfo child = h.ends.at(h.events.filter(QRegularExpression("^end")).indexOf("end:0:'child'"));

    // A script for a sub-frame of the page's origin reaches that frame's document.
    h.component.execute_javascript(child, QStringLiteral("document.body.setAttribute('data-mark', 'set')"),
                                   QStringLiteral("about:blank"), 0);
    QTRY_COMPARE(h.run_script(QStringLiteral("frames[0].document.body.getAttribute('data-mark')")), QStringLiteral("set"));

    QStringList texts;
    QObject::connect(&h.component, &BrowserComponent::text_result_available,
                     [&](const QString& text) { texts << text; });
    h.component.retrieve_text();
    h.component.retrieve_html(QStringLiteral("child"));
    h.component.retrieve_text(QStringLiteral("no such frame"));
    QTRY_COMPARE(texts.size(), 2);
    QVERIFY2(texts.at(0).contains(QLatin1String("top text")), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(1).contains(QLatin1String("<body data-mark=\"set\">child text")), qPrintable(texts.at(1)));
    // A frame's text asked for after the missing one comes after it, the same way.
    bool barrier = false;
    h.component.retrieve_text(QStringLiteral("child"), [&](const QString&) { barrier = true; });
    QTRY_VERIFY(barrier);
    QVERIFY(settle_page(h.component));
    QCOMPARE(texts.size(), 2);
}

void BrowserComponentTest::tools_of_the_browser()
{
    server_->set_page("/a", "<html><body>a</body></html>");
    server_->set_page("/b", "<html><body><a href=\"/a\">link</a></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/a")));
    QVERIFY(h.load(server_->url("/b")));
    const BrowserId id = h.component.browser_id();

    // The host's items follow the runtime's own; a click raises the command.
    QList<int> commands;
    QObject::connect(
        &h.component, &BrowserComponent::before_context_menu,
        [&](BrowserId browser, const FrameInfo& frame, const ContextMenuParams& params, ContextMenuModel& model) {
            QCOMPARE(browser, id);
            QVERIFY(frame.is_main);
            QCOMPARE(params.position, QPoint(5, 7));
            model.add_separator();
            model.add_item(26511, QStringLiteral("Take snapshot..."));
        });
    QObject::connect(&h.component, &BrowserComponent::context_menu_command,
                     [&](BrowserId, const FrameInfo&, const ContextMenuParams&, int command, int, bool& handled) {
                         commands << command;
                         handled = false;
                     });
    std::unique_ptr<QMenu> menu(h.component.create_context_menu(id, QPoint(5, 7), &h.window));
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() >= 2);
    QVERIFY(actions.at(actions.size() - 2)->isSeparator());
    QCOMPARE(actions.last()->text(), QStringLiteral("Take snapshot..."));
    actions.last()->trigger();
    // Raised once the frame under the pointer is known.
    QTRY_COMPARE(commands, QList<int>{26511});

    // Zoom level L is 1.2 to the power L.
    QCOMPARE(h.component.zoom_pct(), 100.0);
    h.component.set_zoom_level(1.0);
    QTRY_VERIFY(qAbs(h.component.zoom_pct() - 120.0) < 0.01);
    QVERIFY(qAbs(h.component.zoom_level() - 1.0) < 0.001);

    h.component.set_audio_muted(true);
    QVERIFY(h.component.audio_muted());
    h.component.set_audio_muted(false);
    QVERIFY(!h.component.audio_muted());

    // History entries, each once, the current one marked.
    QStringList entries;
    h.component.visit_navigation_entries(false, [&](const QString& url, bool current, int index, int total) {
        entries << QStringLiteral("%1 %2 %3/%4").arg(url).arg(int(current)).arg(index).arg(total);
        return true;
    });
    QTRY_COMPARE(entries.size(), 3);
    QCOMPARE(entries, (QStringList{"about:blank 0 0/3", server_->url("/a").toString() + " 0 1/3",
                                   server_->url("/b").toString() + " 1 2/3"}));

    QImage snapshot;
    QVERIFY(h.component.take_snapshot(snapshot));
    QCOMPARE(snapshot.size(), h.panel->child_window()->size());

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    QList<bool> printed;
    QObject::connect(&h.component, &BrowserComponent::pdf_print_finished, [&](bool ok) { printed << ok; });
    h.component.print_to_pdf(pdf);
    QTRY_VERIFY_WITH_TIMEOUT(!printed.isEmpty(), 15000);
    QCOMPARE(printed, QList<bool>{true});
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(5), QByteArray("%PDF-"));
}

void BrowserComponentTest::hovering_a_link_gives_a_status_message()
{
    server_->set_page("/links", "<html><body style=\"margin:0\"><a href=\"/target\" style=\"display:block;"
                                "width:400px;height:300px\">link</a></body></html>");
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(server_->url("/links")));
    QWidget* input = h.panel->child_window()->focusProxy();
    QVERIFY(input);
    h.reset();
    QTest::mouseMove(input, QPoint(100, 100));
    QVERIFY(h.wait_for(QStringLiteral("status:") + server_->url("/target").toString()));
    QTest::mouseMove(input, QPoint(600, 500));
    QVERIFY(h.wait_for(QStringLiteral("status:")));
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<BrowserComponentTest>, []() {
        // A careless environment asks for the remote debugging endpoint; it stays closed.
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(kDebuggingPort));
    });
}


// A page opened from a file: address reads no other local file, its neighbour or /etc/passwd,
// by fetch, XHR or a frame.
void BrowserComponentTest::a_local_page_reads_no_other_local_file()
{
    QTemporaryDir folder;
    const auto write = [&folder](const char* name, const QByteArray& content) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(write("secret.txt", "neighbour's secret"));
    QVERIFY(write("page.html", R"(<html><body><script>
var results = {};
function note(name, text) { results[name] = text; }
function by_fetch(name, url) {
  fetch(url).then(function (r) { return r.text(); })
    .then(function (t) { note(name, 'read ' + t.length); }, function () { note(name, 'refused'); });
}
function by_xhr(name, url) {
  try {
    var x = new XMLHttpRequest();
    x.onload = function () { note(name, 'read ' + x.responseText.length); };
    x.onerror = function () { note(name, 'refused'); };
    x.open('GET', url);
    x.send();
  } catch (e) { note(name, 'refused'); }
}
by_fetch('fetch neighbour', 'secret.txt');
by_xhr('xhr neighbour', 'secret.txt');
by_fetch('fetch passwd', 'file:///etc/passwd');
by_xhr('xhr passwd', 'file:///etc/passwd');
var frame = document.createElement('iframe');
frame.onload = function () {
  try { note('frame neighbour', 'read ' + frame.contentDocument.body.innerText.length); }
  catch (e) { note('frame neighbour', 'refused'); }
};
frame.src = 'secret.txt';
document.body.appendChild(frame);
</script></body></html>)"));
    Harness h;
    QVERIFY(h.create());
    QVERIFY(h.load(QUrl::fromLocalFile(folder.filePath(QStringLiteral("page.html")))));
    QTRY_COMPARE_WITH_TIMEOUT(h.run_script(QStringLiteral("Object.keys(results).length")), QStringLiteral("5"), 10000);
    QCOMPARE(h.run_script(QStringLiteral("JSON.stringify(results, Object.keys(results).sort())")),
             QStringLiteral("{\"fetch neighbour\":\"refused\",\"fetch passwd\":\"refused\",\"frame neighbour\":\"refused\","
                            "\"xhr neighbour\":\"refused\",\"xhr passwd\":\"refused\"}"));
}

#include "test_browser_component.moc"
