// "Preferences..." on the real browser runtime, headless, with proxies on loopback that answer
// for a host name that is not loopback (Chromium sends loopback addresses directly): the dialog,
// the proxies the runtime takes while it runs, the custom header, proxy credentials, and the
// restart for a proxy the runtime takes only at its start.

#include "browser_test_main.h"
#include "main_window_fixture.h"
#include "core/common/handler_guard.h"
#include "platform/network/connection_handover.h"
#include "fixture_server.h"
#include "loopback_proxy.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/widgets/spin_edit.h"
#include "gui/main_window/main_window.h"
#include "gui/preferences_dialog/preferences_window.h"
#include "platform/network/proxy_configuration.h"
#include "test_dialogs.h"
#include "gui/tools/browser_tools.h"
#include "gui/tools/connection_tools.h"
#include "wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QGroupBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::LoopbackProxy;
using rx42::testing::TestDialogs;

namespace {

using rx42::testing::wait_until;

// The system's proxy of this test process (http_proxy), made before the runtime starts.
LoopbackProxy* system_proxy = nullptr;

const QString kRemote = QStringLiteral("http://rx42-test.example/page");

// What a user types into the dialog; unset fields keep what the dialog shows.
struct Entries {
    int type = -1;
    int scheme = -1;
    QString server, port, username, password, script, bypass, header_name, header_value;
    bool set_server = false, set_port = false, set_credentials = false, set_script = false, set_bypass = false,
         set_header = false;
};

Entries fixed(int scheme, quint16 port)
{
    Entries e;
    e.type = ConnectionSettings::proxy_fixed_servers;
    e.scheme = scheme;
    e.server = QStringLiteral("127.0.0.1");
    e.port = QString::number(port);
    e.set_server = e.set_port = true;
    return e;
}

Entries of_type(int type)
{
    Entries e;
    e.type = type;
    return e;
}

}  // namespace

class ConnectionPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void first_opening_shows_the_defaults_and_cancel_changes_nothing();
    void unusable_values_are_refused_in_the_dialog_data();
    void unusable_values_are_refused_in_the_dialog();
    void custom_header_goes_with_the_next_load();
    void direct_and_system_take_effect_with_the_next_load();
    void start_up_proxy_restarts_the_program_when_confirmed();

private:
    // Opens "Preferences..." as a user does; `act` works the dialog while it is shown and closes
    // it. Returns when the handler has finished.
    void preferences(const std::function<void(PreferencesWindow&)>& act);
    // Types `entries` into the dialog and presses OK.
    void confirm(const Entries& entries);
    static void type_into(PreferencesWindow& dialog, const Entries& entries);
    // Loads `url` and waits until the browser has finished with it.
    bool load(const QString& url);

    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<FixtureServer> server_;
    TestDialogs dialogs_;
    QStringList errors_;
};

void ConnectionPreferencesTest::init()
{
    errors_.clear();
    dialogs_ = TestDialogs();
    set_error_presenter([this](const QString& text) { errors_ << text; });
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    system_proxy->clear();
    form_ = rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::browser_tools);
    form_->preferences_window = new PreferencesWindow(form_.get());
    QVERIFY(rx42::testing::show_with_browser(*form_));
}

void ConnectionPreferencesTest::cleanup()
{
    form_.reset();
    server_.reset();
    cancel_restart();
    // Every test starts from the runtime's own proxy: the system's.
    ProxyConfiguration::select(proxy_plan(ConnectionSettings()));
    set_error_presenter({});
    QCOMPARE(errors_, QStringList{});
}

void ConnectionPreferencesTest::preferences(const std::function<void(PreferencesWindow&)>& act)
{
    PreferencesWindow* dialog = form_->preferences_window;
    bool acted = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&]() {
        if (!acted && dialog->isVisible()) {
            acted = true;
            act(*dialog);
            if (dialog->isVisible())
                dialog->reject();  // a failed check inside `act` leaves it open
        }
    });
    poll.start(5);
    form_->ui.act_preferences->trigger();
    poll.stop();
    QVERIFY(acted);
    QVERIFY(!dialog->isVisible());
}

void ConnectionPreferencesTest::type_into(PreferencesWindow& d, const Entries& e)
{
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    if (e.type >= 0)
        d.ProxyTypeCbx->setCurrentIndex(e.type);
    if (e.scheme >= 0)
        d.ProxySchemeCb->setCurrentIndex(e.scheme);
    if (e.set_server)
        type(d.ProxyServerEdt, e.server);
    if (e.set_port)
        type(d.ProxyPortEdt, e.port);
    if (e.set_credentials) {
        type(d.ProxyUsernameEdt, e.username);
        type(d.ProxyPasswordEdt, e.password);
    }
    if (e.set_script)
        type(d.ProxyScriptURLEdt, e.script);
    if (e.set_bypass)
        type(d.ProxyByPassListEdt, e.bypass);
    if (e.set_header) {
        type(d.HeaderNameEdt, e.header_name);
        d.HeaderValueEdt->setText(e.header_value);  // may hold line breaks, which typing cannot
    }
}

void ConnectionPreferencesTest::confirm(const Entries& entries)
{
    preferences([&](PreferencesWindow& d) {
        type_into(d, entries);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        QVERIFY2(!d.isVisible(), qPrintable(d.MessageLbl->text()));
    });
}

bool ConnectionPreferencesTest::load(const QString& url)
{
    form_->browser_component.load_url(url);
    // The page, or the error page the window shows in its place.
    return wait_until([&]() {
        const QString shown = form_->browser_component.document_url();
        return (shown == url || shown.startsWith(QLatin1String("data:")))
            && form_->ui.status_bar->panel_text(0) == QLatin1String("Finished");
    });
}

void ConnectionPreferencesTest::first_opening_shows_the_defaults_and_cancel_changes_nothing()
{
    const ConnectionSettings before = form_->browser_component.connection_settings();
    preferences([&](PreferencesWindow& d) {
        QCOMPARE(d.ProxyTypeCbx->currentText(), QStringLiteral("System"));
        QCOMPARE(d.ProxySchemeCb->currentText(), QStringLiteral("HTTP"));
        QCOMPARE(d.ProxyPortEdt->text(), QStringLiteral("80"));
        QCOMPARE(d.MaxConnectionsPerProxyEdt->value(), 32);
        for (const QLineEdit* e : {d.ProxyServerEdt, d.ProxyUsernameEdt, d.ProxyPasswordEdt, d.ProxyScriptURLEdt,
                                   d.ProxyByPassListEdt, d.HeaderNameEdt, d.HeaderValueEdt})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        QVERIFY(d.MessageLbl->isHidden());
        Entries e = fixed(ConnectionSettings::scheme_socks5, 1080);
        e.set_header = true;
        e.header_name = QStringLiteral("X-Rx42");
        e.header_value = QStringLiteral("1");
        type_into(d, e);
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    });
    QVERIFY(form_->browser_component.connection_settings() == before);
    // The close box alike.
    preferences([&](PreferencesWindow& d) {
        type_into(d, fixed(ConnectionSettings::scheme_http, 8080));
        d.close();
    });
    QVERIFY(form_->browser_component.connection_settings() == before);
    QVERIFY(dialogs_.questions.isEmpty());
}

void ConnectionPreferencesTest::unusable_values_are_refused_in_the_dialog_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("port 0") << "port" << "0" << "port";
    QTest::newRow("port 65536") << "port" << "65536" << "port";
    QTest::newRow("port not a number") << "port" << "8o" << "port";
    QTest::newRow("port empty") << "port" << "" << "port";
    QTest::newRow("server with scheme") << "server" << "http://proxy" << "proxy server";
    QTest::newRow("header name with blank") << "header name" << "X Rx42" << "header name";
    QTest::newRow("header name with colon") << "header name" << "X-Rx42:" << "header name";
    QTest::newRow("header value with line break") << "header value" << "a\r\nX-Injected: 1" << "header value";
    QTest::newRow("header value outside ASCII") << "header value" << QString::fromUtf8("значение") << "header value";
    QTest::newRow("PAC script without address") << "script" << "" << "PAC script";
}

void ConnectionPreferencesTest::unusable_values_are_refused_in_the_dialog()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const ConnectionSettings before = form_->browser_component.connection_settings();
    preferences([&](PreferencesWindow& d) {
        Entries e = fixed(ConnectionSettings::scheme_http, 3128);
        e.set_header = true;
        e.header_name = QStringLiteral("X-Rx42");
        e.header_value = QStringLiteral("ok");
        if (field == QLatin1String("port"))
            e.port = value;
        else if (field == QLatin1String("server"))
            e.server = value;
        else if (field == QLatin1String("header name"))
            e.header_name = value;
        else if (field == QLatin1String("header value"))
            e.header_value = value;
        else if (field == QLatin1String("script")) {
            e.type = ConnectionSettings::proxy_pac_script;
            e.set_script = true;
            e.script = value;
        }
        type_into(d, e);
        const auto heights = [&d]() {
            QList<int> all;
            for (const QWidget* w : std::initializer_list<const QWidget*>{d.ProxyServerEdt, d.ProxyPasswordEdt, d.ProxyByPassListEdt,
                                                                          d.HeaderNameEdt, d.HeaderValueEdt, d.Button1})
                all << w->height();
            return all;
        };
        const QList<int> before_message = heights();
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        // Still open, saying what is wrong, in a space of its own: the fields keep their size and
        // the message, whole, lies between them and the buttons.
        QVERIFY(d.isVisible());
        QVERIFY(d.MessageLbl->isVisible());
        QVERIFY2(d.MessageLbl->text().contains(message), qPrintable(d.MessageLbl->text()));
        QCoreApplication::processEvents();
        QCOMPARE(heights(), before_message);
        QVERIFY(d.MessageLbl->height() >= d.MessageLbl->heightForWidth(d.MessageLbl->width()));
        QVERIFY(d.MessageLbl->geometry().top() >= d.CustomHeaderGrp->geometry().bottom());
        QVERIFY(d.MessageLbl->geometry().bottom() <= d.Button1->geometry().top());
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    });
    // Nothing was written back, nothing applied.
    QVERIFY(form_->browser_component.connection_settings() == before);
    QVERIFY(dialogs_.questions.isEmpty());
}

void ConnectionPreferencesTest::custom_header_goes_with_the_next_load()
{
    server_->set_page("/direct", "<html><title>direct</title><body><img src=\"/image\"></body></html>");
    server_->set_page("/image", "");
    const QString direct = QStringLiteral("http://rx42-direct.example:%1/direct").arg(server_->serverPort());
    Entries e = of_type(ConnectionSettings::proxy_direct);
    e.set_header = true;
    e.header_name = QStringLiteral("X-Rx42-Test");
    e.header_value = QStringLiteral("hello 1");
    confirm(e);
    // The very next load carries it, on the page and on its image.
    QVERIFY(load(direct));
    QVERIFY(wait_until([&]() { return server_->requests("/image") > 0; }));
    QVERIFY(server_->last_request("/direct").contains("X-Rx42-Test: hello 1"));
    QVERIFY(server_->last_request("/image").contains("X-Rx42-Test: hello 1"));

    // A name without a value sends nothing.
    preferences([&](PreferencesWindow& d) {
        QCOMPARE(d.HeaderNameEdt->text(), QStringLiteral("X-Rx42-Test"));
        QCOMPARE(d.HeaderValueEdt->text(), QStringLiteral("hello 1"));
        d.HeaderValueEdt->clear();
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    QVERIFY(load(direct + QStringLiteral("?2")));
    QCOMPARE(server_->requests("/direct"), 2);
    QVERIFY(!server_->last_request("/direct").contains("X-Rx42-Test"));
    QVERIFY(dialogs_.questions.isEmpty());
}

void ConnectionPreferencesTest::direct_and_system_take_effect_with_the_next_load()
{
    // Direct: a host name that resolves to this machine reaches the server itself.
    confirm(of_type(ConnectionSettings::proxy_direct));
    server_->set_page("/direct", "<html><title>direct</title></html>");
    const QString direct = QStringLiteral("http://rx42-direct.example:%1/direct").arg(server_->serverPort());
    QVERIFY(load(direct));
    QCOMPARE(server_->requests("/direct"), 1);
    QCOMPARE(system_proxy->requests().size(), 0);

    // System: the system's proxy (this process's http_proxy).
    confirm(of_type(ConnectionSettings::proxy_system));
    QVERIFY(load(kRemote + QStringLiteral("?system")));
    QVERIFY(system_proxy->requests_for(QStringLiteral("GET http://rx42-test.example/page?system")) == 1);
    QVERIFY(dialogs_.questions.isEmpty());
}

void ConnectionPreferencesTest::start_up_proxy_restarts_the_program_when_confirmed()
{
    const ConnectionSettings before = form_->browser_component.connection_settings();
    Entries e = fixed(ConnectionSettings::scheme_socks4, 1080);
    e.set_credentials = true;
    e.username = QStringLiteral("user");
    e.password = QStringLiteral("secret");
    // No: nothing changes. Fixed servers of every scheme are taken at the start only (the run
    // time's proxy would let host names without a dot go around them).
    dialogs_.answer_question = [](const QString&) { return false; };
    confirm(fixed(ConnectionSettings::scheme_http, 8080));
    confirm(fixed(ConnectionSettings::scheme_socks5, 1080));
    confirm(e);
    QCOMPARE(dialogs_.questions, QStringList(3, ConnectionTools::kRestartQuestion));
    QVERIFY(form_->browser_component.connection_settings() == before);
    QVERIFY(!restart_requested());
    QVERIFY(!form_->lifecycle().closing());

    // Yes: the settings are kept for the new start, and the window closes through its protocol.
    dialogs_.answer_question = [](const QString&) { return true; };
    QSignalSpy closed(form_.get(), &MainWindow::closed);
    confirm(e);
    QVERIFY(restart_requested());
    const std::optional<ConnectionSettings> handed = requested_restart_settings();
    QVERIFY(handed);
    QCOMPARE(handed->proxy_type, int(ConnectionSettings::proxy_fixed_servers));
    QCOMPARE(handed->proxy_scheme, int(ConnectionSettings::scheme_socks4));
    QCOMPARE(handed->proxy_password, QStringLiteral("secret"));
    QVERIFY(*handed == form_->browser_component.connection_settings());
    QVERIFY(form_->lifecycle().closing());
    QVERIFY(closed.wait(20000));
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<ConnectionPreferencesTest>, []() {
        // The system's proxy, and a host name that reaches this machine without one.
        system_proxy = new LoopbackProxy(LoopbackProxy::http);
        system_proxy->start();
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(system_proxy->serverPort()).toLatin1());
        qunsetenv("no_proxy");
        qunsetenv("all_proxy");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "\"--host-resolver-rules=MAP rx42-direct.example 127.0.0.1\"");
    });
}

#include "test_connection_preferences.moc"
