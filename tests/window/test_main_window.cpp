// The main window on the real browser runtime, headless: creation, navigation and page status,
// the closing protocol, F12 and the developer tools, full screen, pop-ups.

#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "core/common/simulated_scheduler.h"
#include "fixture_server.h"
#include "gui/main_window/browser_lifecycle.h"
#include "gui/widgets/dock_splitter.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/main_window/program_icon.h"
#include "gui/main_window/main_window.h"
#include "test_dialogs.h"
#include "wait_until.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::TestDialogs;

namespace {

using rx42::testing::run_script;
using rx42::testing::show_with_browser;
using rx42::testing::status_panel;
using rx42::testing::wait_until;

// Counts the F12 key events that reach a widget.
class KeySpy : public QObject {
public:
    // Incremented on both press and release, so one QTest::keyClick would count 2; the tests
    // expect 0, meaning neither half of the click reached the control.
    int f12 = 0;

protected:
    // Only observes: it always returns false, so every event, F12 included, still goes on to the
    // watched object.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12)
            ++f12;
        return false;
    }
};

// A page whose button (filling the top left of the view) opens a pop-up.
const QByteArray kOpener = "<html><body style=\"margin:0\"><button style=\"width:400px;height:300px\" "
                           "onclick=\"window.open('/popup', 'pop', 'width=300,height=200')\">open</button></body></html>";

}  // namespace

// Each test slot gets a fresh fixture server from init, and cleanup fails the test if any error
// text was presented meanwhile; each *_data slot feeds rows to the slot of the same name without
// the suffix.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opens_with_its_caption_and_creates_its_browser();
    void typed_address_loads_with_its_status();
    void failing_frames_show_the_error_page();
    void error_page_html_data();
    void error_page_html();
    void quoted_names_data();
    void quoted_names();
    void progress_percentages_data();
    void progress_percentages();
    void status_texts_of_the_current_browser_only();
    void certificate_errors_go_to_the_log();
    void closing_protocol_order_and_timing();
    void close_before_the_browser_exists_closes_at_once();
    void creation_retry_goes_on_until_a_close_in_simulated_time();
    void f12_toggles_the_developer_tools();
    void full_screen_requests_data();
    void full_screen_requests();
    void resize_places_the_browser_panel();
    void popups_carry_the_program_icon();
    void closing_with_a_page_dialog_print_or_popup_open_data();
    void closing_with_a_page_dialog_print_or_popup_open();

private:
    std::unique_ptr<MainWindow> make_form(BrowserRuntime* runtime = nullptr);

    std::unique_ptr<FixtureServer> server_;
    TestDialogs dialogs_;
    QStringList errors_;
};

void MainWindowTest::init()
{
    // A new server per test, so pages set and request counts never carry over from one test to the
    // next.
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    errors_.clear();
    // Errors are collected rather than shown, so no dialog blocks a test and cleanup can check
    // that none occurred.
    set_error_presenter([this](const QString& text) { errors_ << text; });
}

// The presenter and server are reset before the comparison because a failing QCOMPARE returns at
// once and would skip any line after it.
void MainWindowTest::cleanup()
{
    set_error_presenter({});
    server_.reset();
    QCOMPARE(errors_, QStringList{});
}

std::unique_ptr<MainWindow> MainWindowTest::make_form(BrowserRuntime* runtime)
{
    // With the default null runtime no runtime is passed; the close-before-creation tests pass an
    // uninitialised one so that creation is refused.
    return rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::none, runtime);
}

// Before show the lifecycle is neither closable nor closing; show starts the browser, which the
// status panel reports until the main frame's load ends.
void MainWindowTest::opens_with_its_caption_and_creates_its_browser()
{
    auto form = make_form();
    QCOMPARE(form->windowTitle(), QStringLiteral("rx42 -  1.2.92.29"));
    QCOMPARE(form->ui.tabs->currentWidget(), form->ui.work_page);
    QVERIFY(!form->lifecycle().can_close());
    QVERIFY(!form->lifecycle().closing());
    form->show();
    // Read straight after show, before any event is processed, so the text must be set during show
    // itself.
    QCOMPARE(status_panel(*form, 1), QStringLiteral("Initializing browser. Please wait..."));
    QVERIFY(wait_until([&]() { return status_panel(*form, 1) == QLatin1String("main frame loaded : ''"); }));
    QVERIFY(form->browser_component.initialized());
    // Once the browser exists, the creation retry timer is off.
    QVERIFY(!form->lifecycle().creation_retry_timer().enabled());
    QCOMPARE(form->browser_component.document_url(), QStringLiteral("about:blank"));
    // The browser's view fills the panel.
    QWidget* view = form->browser_panel()->child_window();
    QVERIFY(view);
    // The view takes the whole panel, and the panel keeps the size of the placeholder in the form.
    QCOMPARE(view->geometry(), form->browser_panel()->rect());
    QCOMPARE(form->browser_panel()->geometry().size(), form->ui.browser_panel->size());
}

void MainWindowTest::typed_address_loads_with_its_status()
{
    // The frame's name contains a quote, so the page also exercises name quoting; the page's title
    // is checked not to become the window's.
    server_->set_page("/page", "<html><head><title>The page's own title</title></head><body>"
                               "<iframe name=\"O'Neil\" src=\"/frame\"></iframe></body></html>");
    server_->set_page("/frame", "<html><body>frame</body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    form->ui.cbbURLCbx->setEditText(server_->url("/page").toString());
    QTest::mouseClick(form->ui.GoBtn, Qt::LeftButton);
    QVERIFY(wait_until([&]() { return form->browser_component.document_url() == server_->url("/page").toString()
                                   && status_panel(*form, 0) == QLatin1String("Finished"); }));
    // The last status is the main frame's load end; the main frame has no name, so its quoted name
    // is ''.
    QVERIFY(wait_until([&]() { return status_panel(*form, 1) == QLatin1String("main frame loaded : ''"); }));
    QCOMPARE(server_->requests("/frame"), 1);
    // The page's own title leaves the window's caption unchanged.
    QCOMPARE(form->windowTitle(), QStringLiteral("rx42 -  1.2.92.29"));
    // about:blank lies behind the page in history, so Back is enabled; nothing lies ahead, and
    // Stop is disabled once loading has finished.
    QVERIFY(form->ui.BackBtn->isEnabled());
    QVERIFY(!form->ui.ForwardBtn->isEnabled());
    QVERIFY(form->ui.ReloadBtn->isEnabled());
    QVERIFY(!form->ui.StopBtn->isEnabled());

    // Back to about:blank and forward again with the buttons.
    QTest::mouseClick(form->ui.BackBtn, Qt::LeftButton);
    // Forward becomes enabled only after the step back, which is why both are waited for together.
    QVERIFY(wait_until([&]() { return form->browser_component.document_url() == QLatin1String("about:blank") && form->ui.ForwardBtn->isEnabled(); }));
    QTest::mouseClick(form->ui.ForwardBtn, Qt::LeftButton);
    QVERIFY(wait_until([&]() { return form->browser_component.document_url() == server_->url("/page").toString(); }));
}

void MainWindowTest::failing_frames_show_the_error_page()
{
    // A port on which connections are refused, so the frame pointing at it fails quickly.
    const quint16 refused = FixtureServer::refused_port();
    server_->set_page("/host", "<html><body><p id=\"kept\">kept</p><iframe name=\"bad\" src=\"http://127.0.0.1:"
                                   + QByteArray::number(refused) + "/gone\"></iframe></body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    form->ui.cbbURLCbx->setEditText(server_->url("/host").toString());
    form->go_to_address();
    // The page loads, then its failing frame shows the error page, the rest stays.
    QVERIFY(wait_until([&]() { return status_panel(*form, 1) == QLatin1String("frame loaded : 'bad'"); }));
    QCOMPARE(form->browser_component.document_url(), server_->url("/host").toString());
    QCOMPARE(run_script(*form, QStringLiteral("document.getElementById('kept').textContent")), QStringLiteral("kept"));

    // A failing main frame shows it in place of the page.
    const QString gone = QStringLiteral("http://127.0.0.1:%1/").arg(refused);
    form->ui.cbbURLCbx->setEditText(gone);
    form->go_to_address();
    // The error page replaces the document as a base64 data URL in UTF-8, so the document URL no
    // longer matches the address typed.
    QVERIFY(wait_until([&]() { return form->browser_component.document_url().startsWith(QLatin1String("data:text/html;charset=utf-8;base64,")); }));
    QVERIFY(wait_until([&]() { return status_panel(*form, 0) == QLatin1String("Finished"); }));
    QCOMPARE(run_script(*form, QStringLiteral("document.body.textContent")),
             QStringLiteral("Failed to load URL %1 with error ERR_CONNECTION_REFUSED (-102).").arg(gone));

    // An aborted load (-3) leaves the page as it is.
    const QString shown = form->browser_component.document_url();
    // Called directly with code -3, the way the runtime would report an aborted load of the main
    // frame.
    form->browser_load_failed(form->browser_component.browser_id(), form->browser_component.main_frame(), -3, QStringLiteral("ERR_ABORTED"), gone);
    // A load would have begun by the page's answer, and show in the status bar.
    QVERIFY(rx42::testing::settle_page(form->browser_component));
    QCOMPARE(status_panel(*form, 0), QStringLiteral("Finished"));
    QCOMPARE(form->browser_component.document_url(), shown);
}

// The rows show how the error page is built: the URL, the error text and the code in brackets
// inside an h2; characters outside code page 1251 become '?', and &, < and > become entities.
void MainWindowTest::error_page_html_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused") << "http://127.0.0.1:9/" << "ERR_CONNECTION_REFUSED" << -102
                             << "<html><body bgcolor=\"white\"><h2>Failed to load URL http://127.0.0.1:9/ with error "
                                "ERR_CONNECTION_REFUSED (-102).</h2></body></html>";
    // The Cyrillic URL passes unchanged, while each of the two Japanese characters turns into '?'.
    QTest::newRow("outside code page 1251") << "http://пример.рф/" << "ERR_名前" << 7
                                            << "<html><body bgcolor=\"white\"><h2>Failed to load URL http://пример.рф/ with error "
                                               "ERR_?? (7).</h2></body></html>";
    QTest::newRow("markup stays text") << "http://x/?a=1&b=<script>" << "ERR_FAILED" << -2
                                       << "<html><body bgcolor=\"white\"><h2>Failed to load URL http://x/?a=1&amp;b=&lt;script&gt; "
                                          "with error ERR_FAILED (-2).</h2></body></html>";
}

void MainWindowTest::error_page_html()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, expected);
    // A static function, so no window or browser is needed for these rows.
    QCOMPARE(MainWindow::error_page_html(url, text, code), expected);
}

// Each single quote is doubled and the whole is wrapped in quotes: "''" has two quotes, doubled to
// four, plus the two around them gives six.
void MainWindowTest::quoted_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unnamed") << "" << "''";
    QTest::newRow("plain") << "main" << "'main'";
    QTest::newRow("quote inside") << "O'Neil" << "'O''Neil'";
    QTest::newRow("quotes only") << "''" << "''''''";
}

void MainWindowTest::quoted_names()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(MainWindow::quoted_name(name), expected);
}

void MainWindowTest::progress_percentages_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << 0.0 << "Loading... 0%";
    QTest::newRow("half") << 0.5 << "Loading... 50%";
    // 2/3 is 66.67%, shown as 67, so the value is rounded rather than cut off.
    QTest::newRow("two thirds") << 2.0 / 3.0 << "Loading... 67%";
    QTest::newRow("done") << 1.0 << "Loading... 100%";
}

void MainWindowTest::progress_percentages()
{
    QFETCH(double, progress);
    QFETCH(QString, expected);
    // The form is never shown, so no browser exists; 12345 stands for an id that is not the
    // current browser's.
    auto form = make_form();
    // Any browser, also while closing.
    form->lifecycle().set_closing_for_test(true);
    form->browser_loading_progress_changed(12345, progress);
    QCOMPARE(status_panel(*form, 0), expected);
}

// Status messages reach the panel only from the current browser, and while closing only load ends
// still change it.
void MainWindowTest::status_texts_of_the_current_browser_only()
{
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    const BrowserId current = form->browser_component.browser_id();
    form->browser_status_message(current, QStringLiteral("http://link/ ✓"));
    // The check mark comes back as '?' in the panel.
    QCOMPARE(status_panel(*form, 1), QStringLiteral("http://link/ ?"));
    // An id 1000 above the current one is treated as some other browser, such as a pop-up, and is
    // ignored.
    form->browser_status_message(current + 1000, QStringLiteral("http://popup/"));
    QCOMPARE(status_panel(*form, 1), QStringLiteral("http://link/ ?"));
    // While closing, status texts and loading states change nothing; load ends still show.
    form->lifecycle().set_closing_for_test(true);
    form->show_status_text(QStringLiteral("late"));
    // A loading start while closing would otherwise set 'Loading' and disable Reload; both stay as
    // they were.
    form->browser_loading_state_changed(current, true, false, false);
    QCOMPARE(status_panel(*form, 1), QStringLiteral("http://link/ ?"));
    QCOMPARE(status_panel(*form, 0), QStringLiteral("Finished"));
    QVERIFY(form->ui.ReloadBtn->isEnabled());
    FrameInfo frame;
    frame.valid = true;
    frame.name = QStringLiteral("f");
    // A load end with a valid named frame still shows, quoted, while closing.
    form->browser_load_ended(current, frame, 200);
    QCOMPARE(status_panel(*form, 1), QStringLiteral("frame loaded : 'f'"));
    // Restored so the form is destroyed in the state it had before the test changed it.
    form->lifecycle().set_closing_for_test(false);
}

// A self-signed certificate makes the load fail with -202 before any request reaches the page, and
// the error goes to the runtime's log file.
void MainWindowTest::certificate_errors_go_to_the_log()
{
    FixtureServer secure;
    const FixtureServer::SecureStart started = secure.start_self_signed();
    if (started == FixtureServer::SecureStart::no_certificate)
        QSKIP("the openssl command cannot make a certificate here");
    QVERIFY(started == FixtureServer::SecureStart::started);
    secure.set_page("/secret", "<html><body>secret</body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    const QUrl url = secure.url("/secret");
    form->ui.cbbURLCbx->setEditText(url.toString());
    form->go_to_address();
    QVERIFY(wait_until([&]() { return form->browser_component.document_url().startsWith(QLatin1String("data:")); }));
    // Zero requests: the certificate error stopped the load before the page was ever asked for.
    QCOMPARE(secure.requests("/secret"), 0);
    QVERIFY(wait_until([&]() { return status_panel(*form, 0) == QLatin1String("Finished"); }));
    QVERIFY(run_script(*form, QStringLiteral("document.body.textContent")).contains(QLatin1String("(-202).")));
    QFile log(rx42::testing::test_runtime()->log_file_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Matched as a substring, since the log line carries a prefix before this text.
    const QString expected = QStringLiteral(":INFO:rx42] Certificate error code:-202 - URL:%1\n").arg(url.toString());
    QVERIFY2(QString::fromUtf8(log.readAll()).contains(expected), qPrintable(expected));
}

void MainWindowTest::closing_protocol_order_and_timing()
{
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    // Counts emissions of closed, which marks the end of the closing protocol.
    QSignalSpy closed(form.get(), &MainWindow::closed);
    QElapsedTimer clock;
    clock.start();
    // The first close is refused: it starts the protocol instead of closing.
    QVERIFY(!form->close());
    // Hidden at once, the browser asked to close.
    QVERIFY(!form->isVisible());
    QVERIFY(form->lifecycle().closing());
    QVERIFY(!form->lifecycle().can_close());
    // The browser component drops its initialised state as soon as the close is asked for.
    QVERIFY(!form->browser_component.initialized());
    // A second request changes nothing.
    QVERIFY(!form->close());
    // In this order: the panel goes (well before the window may close), the sentinel starts
    // once no browser is left, and the window closes no earlier than 1.5 s after the request.
    // How long the sentinel waits at most is checked in simulated time (test_platform_units).
    QVERIFY(wait_until([&]() { return !form->browser_panel(); }, 30000));
    QCOMPARE(closed.count(), 0);
    QVERIFY(!form->lifecycle().can_close());
    QVERIFY(wait_until([&]() { return form->lifecycle().close_sentinel().started(); }, 30000));
    // Once the sentinel starts, the component holds no browser: its id is 0.
    QCOMPARE(form->browser_component.browser_id(), 0);
    QVERIFY(!form->lifecycle().can_close());
    QVERIFY(wait_until([&]() { return closed.count() > 0; }, 60000));
    const qint64 closed_at = clock.elapsed();
    QVERIFY(form->lifecycle().can_close());
    QCOMPARE(closed.count(), 1);
    // Measured from the first close request, so the 1.5 s covers the whole protocol, not just the
    // sentinel's part.
    QVERIFY2(closed_at >= 1500, qPrintable(QString::number(closed_at)));
    // place_browser_panel skips the destroyed panel.
    form->resize(900, 700);
}

void MainWindowTest::close_before_the_browser_exists_closes_at_once()
{
    // Declared before the form, so it is destroyed after it and outlives the window that uses it.
    BrowserRuntime not_ready;  // the runtime is not initialised: creation is refused
    auto form = make_form(&not_ready);
    form->show();
    QCOMPARE(status_panel(*form, 1), QStringLiteral("Initializing browser. Please wait..."));
    // A refused creation leaves the retry timer running instead of reporting an error.
    QVERIFY(form->lifecycle().creation_retry_timer().enabled());
    // A real timer must run here: the creation's retry, refused again, which starts its countdown
    // anew.
    WindowTimer& retry = form->lifecycle().creation_retry_timer();
    qint64 remaining = retry.remaining_ms();
    QVERIFY(remaining >= 0);
    bool restarted = false;
    // A countdown that goes up means the timer fired, was refused again and restarted; for
    // example, readings of 900, 400 and then 990 set restarted.
    QVERIFY(wait_until([&]() {
        const qint64 now = retry.remaining_ms();
        restarted = restarted || now > remaining;
        remaining = now;
        return restarted;
    }, 10000));
    QVERIFY(form->lifecycle().creation_retry_timer().enabled());
    QVERIFY(!form->browser_component.initialized());
    QSignalSpy closed(form.get(), &MainWindow::closed);
    // With no browser there is nothing to close, so close succeeds at once and closed is emitted
    // synchronously, exactly once.
    QVERIFY(form->close());
    QCOMPARE(closed.count(), 1);
    // The close also stops the retry, so no later creation can start for a closed window.
    QVERIFY(!form->lifecycle().creation_retry_timer().enabled());
}

// The lifecycle on its own, in simulated time: the retry has no limit, and a close asked during it
// ends it for good, with nothing left scheduled that could create a browser for a closed window.
void MainWindowTest::creation_retry_goes_on_until_a_close_in_simulated_time()
{
    BrowserRuntime not_ready;
    BrowserComponent browser(not_ready);
    SimulatedScheduler scheduler;
    QWidget window;
    window.show();
    // The panel is parented to the window, which owns and deletes it; the scheduler replaces real
    // time for the lifecycle's timers.
    BrowserLifecycle lifecycle(browser, new BrowserPanel(&window), window, scheduler);
    // Bound as the window binds it (retry_browser_creation).
    lifecycle.creation_retry_timer().set_on_timer([&lifecycle]() { lifecycle.retry_creation(); });
    lifecycle.create_browser();
    QVERIFY(lifecycle.creation_retry_timer().enabled());
    // The retry period is 1000 ms.
    QCOMPARE(lifecycle.creation_retry_timer().remaining_ms(), qint64(1000));
    // 600400 ms at a 1000 ms period means 600 refused retries and 400 ms into the next, which
    // leaves the 600 ms checked below.
    scheduler.advance(10 * 60 * 1000 + 400);  // ten minutes of refusals
    QVERIFY(lifecycle.creation_retry_timer().enabled());
    QCOMPARE(lifecycle.creation_retry_timer().remaining_ms(), qint64(600));

    // With no browser to close, the query is granted at once and cancels the retry, leaving
    // nothing scheduled.
    QVERIFY(lifecycle.close_query());
    QVERIFY(lifecycle.closing());
    QVERIFY(lifecycle.can_close());
    QVERIFY(!lifecycle.creation_retry_timer().enabled());
    QCOMPARE(scheduler.pending(), std::size_t(0));
    // Granted without the protocol: the window was not hidden, the panel and sentinel untouched.
    QVERIFY(window.isVisible());
    QVERIFY(lifecycle.panel());
    QVERIFY(!lifecycle.close_sentinel().started());
    // A second query after the grant is granted again.
    QVERIFY(lifecycle.close_query());
}

void MainWindowTest::f12_toggles_the_developer_tools()
{
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    // set_width sets the outer width, frame included, as the frameGeometry check confirms.
    form->set_width(1061);  // the outer width
    QCOMPARE(form->frameGeometry().width(), 1061);
    QWidget* control = form->ui.cbbURLCbx->lineEdit();
    // The options tab is put in front on purpose, so that F12 must work while the browser's tab is
    // hidden.
    form->ui.tabs->setCurrentWidget(form->ui.options_page);
    control->setFocus();
    KeySpy spy;
    // The spy is on the focused control, which a key press not taken earlier would reach.
    control->installEventFilter(&spy);

    QTest::keyClick(control, Qt::Key_F12);
    QVERIFY(wait_until([&]() { return !form->ui.DevTools->isHidden(); }, 15000));
    QVERIFY(!form->ui.devtools_splitter->isHidden());
    // When shown, the developer tools panel is 265 wide.
    QCOMPARE(form->ui.DevTools->width(), 265);
    QVERIFY(form->browser_component.dev_tools_shown());
    // The key itself reaches no control.
    QCOMPARE(spy.f12, 0);

    // Still on the options tab: the panel counts as shown although its tab is not in front.
    QTest::keyClick(control, Qt::Key_F12);
    QVERIFY(wait_until([&]() { return !form->browser_component.dev_tools_shown(); }, 15000));
    QVERIFY(form->ui.DevTools->isHidden());
    QVERIFY(form->ui.devtools_splitter->isHidden());
    // Hidden, the panel is also limited to a maximum width of 0.
    QCOMPARE(form->ui.DevTools->maximumWidth(), 0);
    QCOMPARE(spy.f12, 0);
    // Other keys pass.
    QTest::keyClick(control, Qt::Key_A);
    // A normal key still reaches the line edit and is typed into the address.
    QCOMPARE(form->ui.cbbURLCbx->currentText().right(1), QStringLiteral("a"));
}

void MainWindowTest::full_screen_requests_data()
{
    QTest::addColumn<bool>("maximized_before");
    QTest::newRow("from a normal window") << false;
    QTest::newRow("from a maximised window") << true;
}

void MainWindowTest::full_screen_requests()
{
    QFETCH(bool, maximized_before);
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    if (maximized_before)
        form->showMaximized();
    const BrowserId current = form->browser_component.browser_id();
    // A pop-up's request leaves the window alone.
    form->browser_full_screen_changed(current + 1000, true);
    QVERIFY(form->ui.status_bar->isVisibleTo(form.get()));
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));

    // Full screen for the current browser hides the status bar, removes the frame and system menu,
    // and maximises the window.
    form->browser_full_screen_changed(current, true);
    QVERIFY(!form->ui.status_bar->isVisibleTo(form.get()));
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(form->windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(form->isVisible());
    QVERIFY(wait_until([&]() { return form->isMaximized(); }, 15000));

    // Leaving full screen restores the flags, and in both rows, including the one maximised
    // before, the window ends up not maximised.
    form->browser_full_screen_changed(current, false);
    QVERIFY(form->ui.status_bar->isVisibleTo(form.get()));
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(form->windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(wait_until([&]() { return !form->isMaximized() && form->isVisible(); }, 15000));
    // Showing the window again was not a new start_browser.
    QCOMPARE(status_panel(*form, 1), QStringLiteral("main frame loaded : ''"));
}

void MainWindowTest::resize_places_the_browser_panel()
{
    auto form = make_form();
    form->show();
    // Taken before resizing: the top of the panel stays put while its width and height follow the
    // window.
    const int top = form->ui.browser_panel->y();
    // The window's height with its frame counts (the offscreen platform draws a frame too).
    form->set_width(900);
    form->set_height(700);
    QVERIFY(form->frameGeometry().height() > form->geometry().height());
    // The height comes from the outer height: with top at 50, set_height(700) gives a panel 700 -
    // 50 - 100 = 550 high, at x 10 and 40 narrower than the tabs.
    QCOMPARE(form->ui.browser_panel->geometry(), QRect(10, top, form->ui.tabs->width() - 40, 700 - top - 100));
    form->set_width(1200);
    form->set_height(650);
    QCOMPARE(form->ui.browser_panel->geometry(), QRect(10, top, form->ui.tabs->width() - 40, 650 - top - 100));
}

void MainWindowTest::popups_carry_the_program_icon()
{
    server_->set_page("/opener", kOpener);
    server_->set_page("/popup", "<html><body>popup</body></html>");
    // Set for the whole application so that the pop-up's icon can be compared with it; it is
    // cleared again at the end.
    QApplication::setWindowIcon(program_icon());
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    form->ui.cbbURLCbx->setEditText(server_->url("/opener").toString());
    form->go_to_address();
    QVERIFY(wait_until([&]() { return form->browser_component.document_url() == server_->url("/opener").toString(); }));
    QVERIFY(wait_until([&]() { return status_panel(*form, 0) == QLatin1String("Finished"); }));
    BrowserId popup = 0;
    // The main browser is also reported through after_created, so only a different browser is
    // taken as the pop-up.
    QObject::connect(&form->browser_component, &BrowserComponent::after_created, [&](BrowserId browser) {
        if (!form->browser_component.is_same_browser(browser))
            popup = browser;
    });
    // A pop-up opens on a user's click.
    QTest::mouseClick(form->browser_panel()->child_window()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(wait_until([&]() { return popup != 0; }));
    // A QPointer, so that the wait below can see the pop-up window being deleted after it is
    // closed.
    QPointer<QWidget> window = form->browser_component.browser_window(popup);
    QVERIFY(window);
    // Equal cache keys mean the pop-up's icon is the application's icon, not just a similar image.
    QCOMPARE(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    // Closing the pop-up leaves the main window and its browser alone.
    window->close();
    QVERIFY(wait_until([&]() { return window.isNull(); }));
    QVERIFY(form->browser_component.initialized());
    QVERIFY(form->isVisible());
    QVERIFY(!form->lifecycle().closing());
    QApplication::setWindowIcon(QIcon());
}

// Whatever a page has open when the window is asked to close (timeout, close box, SIGTERM): a
// JavaScript dialog waiting for its answer, a print preview, a pop-up window. The closing protocol
// goes through to its end and takes them with it.
void MainWindowTest::closing_with_a_page_dialog_print_or_popup_open_data()
{
    QTest::addColumn<QString>("script");  // empty: a click on the page's button
    QTest::newRow("alert") << "alert('a');";
    QTest::newRow("confirm") << "confirm('c');";
    QTest::newRow("prompt") << "prompt('p', '1');";
    QTest::newRow("print preview") << "window.print();";
    QTest::newRow("pop-up") << "";
}

// A 20 ms timer watches for a modal widget or the pop-up to appear and asks the form to close from
// inside the loop that this widget runs.
void MainWindowTest::closing_with_a_page_dialog_print_or_popup_open()
{
    QFETCH(QString, script);
    server_->set_page("/opener", kOpener);
    server_->set_page("/popup", "<html><body>popup</body></html>");
    auto form = make_form();
    QVERIFY(show_with_browser(*form));
    form->ui.cbbURLCbx->setEditText(server_->url("/opener").toString());
    form->go_to_address();
    QVERIFY(wait_until([&]() { return form->browser_component.document_url() == server_->url("/opener").toString(); }));
    QVERIFY(wait_until([&]() { return status_panel(*form, 0) == QLatin1String("Finished"); }));
    QPointer<QWidget> popup;
    QObject::connect(&form->browser_component, &BrowserComponent::after_created, [&](BrowserId browser) {
        if (!form->browser_component.is_same_browser(browser))
            popup = form->browser_component.browser_window(browser);
    });

    // What the page opens runs a loop of its own: the request to close comes in while it runs.
    QSignalSpy closed(form.get(), &MainWindow::closed);
    QPointer<QWidget> opened;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&]() {
        // A page dialog or print preview shows as the active modal widget; otherwise the pop-up
        // window caught in after_created is used.
        QWidget* shown = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : popup.data();
        if (shown && shown->isVisible()) {
            opened = shown;
            // Stopped before closing, so the close is asked only once; the check after the wait
            // uses the stopped timer to tell that something did open.
            watch.stop();
            form->close();
        }
    });
    watch.start(20);
    if (script.isEmpty())
        QTest::mouseClick(form->browser_panel()->child_window()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    else
        form->browser_component.execute_in_main_frame(script);
    QVERIFY(wait_until([&]() { return closed.count() > 0; }, 30000));
    QVERIFY2(!watch.isActive(), "nothing opened");
    QVERIFY(form->lifecycle().can_close());
    // Whatever had opened is either deleted, so the pointer is null, or no longer visible.
    QVERIFY(opened.isNull() || !opened->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    // The protocol ran to the end: the component holds no browser, and no modal widget is left
    // open.
    QCOMPARE(form->browser_component.browser_id(), 0);
}

int main(int argc, char** argv)
{
    // The browser runtime is set up by run_browser_test_main, which then runs this class's tests
    // through the function it is given.
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<MainWindowTest>);
}

#include "test_main_window.moc"
