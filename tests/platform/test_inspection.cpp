// The inspection channel and what the browser component takes from it, on the real browser
// runtime, headless, against pages of a loopback server the tests start: replies and events,
// large replies, the visible developer tools taking over and handing back, the page's console
// and the runtime's log left alone, a page's "debugger;" statement, no listening socket, the
// self-test's degradation; frame lists, the clicked frame, scripts and texts of frames of
// another origin, the headers of the main frame's requests and responses.

#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "fixture_server.h"
#include "platform/inspection/inspection_channel.h"
#include "platform/os/os.h"
#include "platform/inspection/resource_headers.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace rx42;
using rx42::testing::FixtureServer;

namespace {

using rx42::testing::wait_until;

using Reply = InspectionChannel::Reply;

// A content type followed by further header lines: the fixture server writes it as given.
QByteArray with_headers(const QByteArray& content_type, const QByteArray& lines)
{
    return content_type + "\r\n" + lines;
}

// The runtime's log of this test process.
QByteArray runtime_log()
{
    QFile file(rx42::testing::test_runtime()->log_file_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One browser in a window with its console written down.
struct Browser {
    QWidget window;
    BrowserPanel* panel = nullptr;
    BrowserPanel* tools = nullptr;
    BrowserComponent component{*rx42::testing::test_runtime()};
    QStringList console;
    int loads = 0;

    Browser()
    {
        window.resize(1000, 600);
        panel = new BrowserPanel(&window);
        panel->setGeometry(0, 0, 700, 600);
        tools = new BrowserPanel(&window);
        tools->setGeometry(700, 0, 300, 600);
        window.show();
        QObject::connect(&component, &BrowserComponent::console_message,
                         [this](BrowserId, int, const QString& message, const QString&, int) { console << message; });
        QObject::connect(&component, &BrowserComponent::loading_state_changed,
                         [this](BrowserId, bool loading, bool, bool) {
                             if (!loading)
                                 ++loads;
                         });
    }

    InspectionChannel& channel() { return component.inspection(); }

    bool create()
    {
        return component.create_browser(panel) && wait_until([this]() { return loads > 0; });
    }

    bool load(const QUrl& url)
    {
        const int before = loads;
        component.load_url(url.toString());
        return wait_until([&]() { return loads > before; });
    }

    // A command's reply, waited for.
    Reply send(const QString& method, const QJsonObject& params = {})
    {
        auto answer = std::make_shared<std::optional<Reply>>();
        channel().send(method, params, [answer](const Reply& reply) { *answer = reply; });
        if (!wait_until([&]() { return answer->has_value(); }))
            return Reply{{}, QStringLiteral("(no reply in the test's time)")};
        return **answer;
    }

    QJsonValue evaluate(const QString& expression)
    {
        const Reply reply = send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", expression}, {"returnByValue", true}});
        return reply.result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
    }

    // A script's value in the page's main world, as the page's own objects see it.
    QString page_value(const QString& code, int timeout_ms = 10000)
    {
        QWebEnginePage* page = component.page_of(component.browser_id());
        auto result = std::make_shared<std::optional<QString>>();
        page->runJavaScript(code, 0, [result](const QVariant& value) { *result = value.toString(); });
        wait_until([&]() { return result->has_value(); }, timeout_ms);
        return result->value_or(QStringLiteral("(no answer)"));
    }

    QVector<FrameInfo> frames()
    {
        auto result = std::make_shared<std::optional<QVector<FrameInfo>>>();
        component.request_frames([result](bool ok, const QVector<FrameInfo>& frames) { *result = ok ? frames : QVector<FrameInfo>{}; });
        wait_until([&]() { return result->has_value(); });
        return result->value_or(QVector<FrameInfo>{});
    }
};

// The listening TCP ports of this process and its sub-processes (Linux: their sockets' inodes
// looked up in /proc/net/tcp and tcp6).
QSet<int> listening_ports()
{
    QSet<QString> inodes;
    QList<qint64> processes{QCoreApplication::applicationPid()};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        if (fields.value(1).toLongLong() == QCoreApplication::applicationPid())
            processes << entry.toLongLong();
    }
    for (qint64 pid : processes) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
            const QString name = QFileInfo(target).fileName();
            if (name.startsWith(QLatin1String("socket:[")))
                inodes.insert(name.mid(8, name.size() - 9));
        }
    }
    QSet<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> columns = file.readLine().simplified().split(' ');
            if (columns.size() > 9 && columns.at(3) == "0A" && inodes.contains(QString::fromLatin1(columns.at(9))))
                ports.insert(columns.at(1).split(':').value(1).toInt(nullptr, 16));
        }
    }
    return ports;
}

}  // namespace

class InspectionChannelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replies_and_events_come_in_order_on_the_window_thread();
    void large_replies_come_whole_or_are_refused();
    void goes_on_through_the_visible_developer_tools_and_back();
    void leaves_the_page_console_the_log_and_a_debugger_statement_alone();
    void opens_no_listening_socket();
    void without_its_private_names_the_program_goes_on();
    void header_hooks_follow_the_main_frame_past_the_network_renewals();

private:
    std::unique_ptr<FixtureServer> server_;
};

void InspectionChannelTest::init()
{
    server_ = std::make_unique<FixtureServer>();
    QVERIFY(server_->start());
    server_->set_page("/page", "<html><head><script src=\"/script.js\"></script></head><body>page</body></html>");
    server_->set_page("/script.js", "var loaded = true;", "text/javascript");
    set_error_presenter([](const QString& text) { QFAIL(qPrintable("handler error: " + text)); });
}

void InspectionChannelTest::cleanup()
{
    InspectionChannel::set_message_limit(0);
    InspectionChannel::set_front_end_names(InspectionChannel::FrontEndNames{});
    set_error_presenter({});
    server_.reset();
}

void InspectionChannelTest::replies_and_events_come_in_order_on_the_window_thread()
{
    Browser b;
    QVERIFY(b.create());
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    QVERIFY(!b.channel().target_id().isEmpty());

    // Three commands at once for the page's script engine, which answers them in turn: handed
    // over in that order, each once, on the window thread. (Commands the browser process answers
    // itself may overtake them: delivery follows arrival.)
    QStringList order;
    const auto record = [&](const QString& name) {
        return [&order, name](const Reply& reply) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            order << name + (reply.ok() ? QStringLiteral(":ok") : QStringLiteral(":error"));
        };
    };
    b.channel().send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "1 + 1"}}, record("first"));
    b.channel().send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "1"}, {"contextId", 987654}}, record("second"));
    b.channel().send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "3"}}, record("third"));
    QVERIFY(wait_until([&]() { return order.size() == 3; }));
    // A fourth command's reply comes after any further reply to the three.
    QCOMPARE(b.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
    QCOMPARE(order, (QStringList{"first:ok", "second:error", "third:ok"}));

    // Events of the subscribed methods only, as the page loads: the document's request before
    // its response, before the script's request.
    QStringList events;
    const int requests = b.channel().subscribe(QStringLiteral("Network.requestWillBeSent"), [&](const QJsonObject& params) {
        events << QStringLiteral("request ") + QUrl(params.value("request").toObject().value("url").toString()).path();
    });
    b.channel().subscribe(QStringLiteral("Network.responseReceived"), [&](const QJsonObject& params) {
        events << QStringLiteral("response ") + QUrl(params.value("response").toObject().value("url").toString()).path();
    });
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return events.contains("response /script.js"); }));
    QVERIFY(events.indexOf("request /page") < events.indexOf("response /page"));
    QVERIFY(events.indexOf("response /page") < events.indexOf("request /script.js"));
    QCOMPARE(events.filter(QRegularExpression("^(request|response) ")).size(), events.size());

    // Unsubscribed: no more of them.
    b.channel().unsubscribe(requests);
    events.clear();
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return events.contains("response /script.js"); }));
    QCOMPARE(events.filter("request").size(), 0);
}

void InspectionChannelTest::large_replies_come_whole_or_are_refused()
{
    Browser b;
    QVERIFY(b.create());
    // Three megacharacters travel in pieces and arrive whole.
    const QJsonValue large = b.evaluate(QStringLiteral("'0123456789abcdef'.repeat(196608) + 'end'"));
    QCOMPARE(large.toString().size(), 3 * 1024 * 1024 + 3);
    QVERIFY(large.toString().endsWith(QLatin1String("fend")));

    // Over the limit: refused with a clear error, and the channel goes on. The limit is taken by
    // the next page the channel attaches.
    InspectionChannel::set_message_limit(1024 * 1024);
    Browser small;
    QVERIFY(small.create());
    const Reply refused = small.send(QStringLiteral("Runtime.evaluate"),
                                     QJsonObject{{"expression", "'x'.repeat(2 * 1024 * 1024)"}, {"returnByValue", true}});
    QVERIFY2(refused.error.contains(QLatin1String("larger than the inspection channel carries")), qPrintable(refused.error));
    QCOMPARE(small.evaluate(QStringLiteral("'still here'")).toString(), QStringLiteral("still here"));
}

void InspectionChannelTest::goes_on_through_the_visible_developer_tools_and_back()
{
    Browser b;
    QVERIFY(b.create());
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    QStringList requests;
    b.channel().subscribe(QStringLiteral("Network.requestWillBeSent"), [&](const QJsonObject& params) {
        requests << QUrl(params.value("request").toObject().value("url").toString()).path();
    });

    b.component.show_dev_tools(std::nullopt, b.tools);
    auto* view = qobject_cast<QWebEngineView*>(b.tools->child_window());
    QVERIFY(view);
    // The visible front-end loads in full, and the channel goes through it.
    QCOMPARE(b.evaluate(QStringLiteral("'through the tools'")).toString(), QStringLiteral("through the tools"));
    QVERIFY(b.channel().front_end_open());
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return requests.contains("/script.js"); }));
    QVERIFY(wait_until([&]() { return view->title().contains(QLatin1String("DevTools")) || !view->url().isEmpty(); }));

    b.component.close_dev_tools(b.tools);
    QVERIFY(!b.channel().front_end_open());
    // Back on the hidden page, which enables its domains again.
    QCOMPARE(b.evaluate(QStringLiteral("'hidden again'")).toString(), QStringLiteral("hidden again"));
    requests.clear();
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return requests.contains("/script.js"); }));
}

void InspectionChannelTest::leaves_the_page_console_the_log_and_a_debugger_statement_alone()
{
    // A page that stops in the debugger whenever one is enabled, and sets a cookie.
    server_->set_page("/debugger",
                      "<html><body><script>var ticks = 0; setInterval(function () { debugger; ticks++; }, 20);</script>"
                      "</body></html>",
                      with_headers("text/html", "Set-Cookie: session=s3cr3t-cookie-value; HttpOnly"));
    int pauses = 0;
    Browser b;
    b.channel().subscribe(QStringLiteral("Debugger.paused"), [&](const QJsonObject&) { ++pauses; });
    QVERIFY(b.create());
    QVERIFY(b.load(server_->url("/debugger")));
    QVERIFY(b.load(server_->url("/debugger")));
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    // The channel's own traffic: frames, evaluations, failures.
    QVERIFY(!b.frames().isEmpty());
    QCOMPARE(b.evaluate(QStringLiteral("document.cookie.length >= 0")).toBool(), true);
    QVERIFY(!b.send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "throw new Error('quiet')"}, {"silent", true}})
                 .result.isEmpty());

    const auto ticking = [&]() {
        const int before = b.page_value(QStringLiteral("ticks")).toInt();
        return wait_until([&]() { return b.page_value(QStringLiteral("ticks")).toInt() > before + 2; }, 5000);
    };
    QVERIFY(ticking());
    // The visible developer tools stop the page at the statement, as a user expects of them (the
    // channel sees their debugger's events); closing them lets it go on.
    b.component.show_dev_tools(std::nullopt, b.tools);
    QVERIFY(wait_until([&]() { return pauses > 0; }));
    b.component.close_dev_tools(b.tools);
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    QVERIFY(ticking());

    // Nothing of it reached the page's console (the robot's answer channel) or the log.
    b.component.execute_as_typed(QStringLiteral("console.log('answer ' + ticks)"));
    QVERIFY(wait_until([&]() { return !b.console.isEmpty(); }));
    QVERIFY(rx42::testing::settle_page(b.component));
    QCOMPARE(b.console.size(), 1);
    QVERIFY(b.console.first().startsWith(QLatin1String("answer ")));
    const QByteArray log = runtime_log();
    QVERIFY(!log.contains("s3cr3t-cookie-value"));
    QVERIFY(!log.contains("rx42-inspection"));
}

void InspectionChannelTest::opens_no_listening_socket()
{
    Browser b;
    QVERIFY(b.create());
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    b.component.show_dev_tools(std::nullopt, b.tools);
    QCOMPARE(b.evaluate(QStringLiteral("1")).toInt(), 1);
    // The test's own server is the only listener of the whole process tree.
    QCOMPARE(listening_ports(), QSet<int>{int(server_->serverPort())});
}

void InspectionChannelTest::without_its_private_names_the_program_goes_on()
{
    // Another Qt or Chromium: the front-end lacks what the channel relies on.
    InspectionChannel::FrontEndNames names;
    names.host = QStringLiteral("NoSuchFrontendHost");
    InspectionChannel::set_front_end_names(names);
    const QByteArray log_before = runtime_log();
    for (int round = 0; round < 2; ++round) {
        Browser b;
        QVERIFY(b.create());
        QVERIFY(wait_until([&]() { return !b.channel().available(); }));
        QVERIFY2(b.channel().unavailable_reason().contains(QLatin1String("NoSuchFrontendHost.sendMessageToBackend")),
                 qPrintable(b.channel().unavailable_reason()));
        // Every command is answered with the reason; the features that need it report failure.
        QVERIFY(b.send(QStringLiteral("Runtime.evaluate"), QJsonObject{{"expression", "1"}}).error.contains("not available"));
        bool answered = false;
        bool listed = true;
        b.component.request_frames([&](bool ok, const QVector<FrameInfo>&) {
            listed = ok;
            answered = true;
        });
        QVERIFY(wait_until([&]() { return answered; }));
        QVERIFY(!listed);
        // The browser, its scripts and the developer tools go on.
        QVERIFY(b.load(server_->url("/page")));
        QCOMPARE(b.page_value(QStringLiteral("String(loaded)")), QStringLiteral("true"));
        b.component.show_dev_tools(std::nullopt, b.tools);
        QVERIFY(b.component.dev_tools_shown());
        b.component.close_dev_tools(b.tools);
    }
    // One line in the log for the process.
    const QByteArray added = runtime_log().mid(log_before.size());
    QCOMPARE(added.count("Inspection channel unavailable"), 1);
}

void InspectionChannelTest::header_hooks_follow_the_main_frame_past_the_network_renewals()
{
    // A page that polls (more requests than the Network domain follows before it is renewed), with
    // a frame that polls too.
    server_->set_page("/poller", "<html><body><iframe name=\"f\" src=\"/frame\"></iframe><script>"
                                 "var n = 0; function next() { if (n >= 700) { document.title = 'polled'; return; }"
                                 " fetch('/data?' + n++).then(function (r) { return r.text(); }).then(next, next); }"
                                 " next();</script></body></html>");
    server_->set_page("/frame", "<html><body><script>setInterval(function () { fetch('/framedata'); }, 30);</script></body></html>");
    server_->set_page("/data", "{}", "application/json");
    server_->set_page("/framedata", "{}", "application/json");
    Browser b;
    QStringList requests;
    QStringList responses;
    QObject::connect(&b.component, &BrowserComponent::before_resource_load,
                     [&](BrowserId, const FrameInfo& frame, const ResourceHeaders& request) {
                         QVERIFY(frame.is_main && frame.id == b.channel().target_id());
                         requests << QUrl(request.url).path();
                     });
    QObject::connect(
        &b.component, &BrowserComponent::resource_response,
        [&](BrowserId, const FrameInfo&, const ResourceHeaders& response) { responses << QUrl(response.url).path(); });
    QString title;
    QObject::connect(&b.component, &BrowserComponent::title_changed, [&](BrowserId, const QString& t) { title = t; });
    QVERIFY(b.create());
    QVERIFY(wait_until([&]() { return b.channel().ready(); }));
    QVERIFY(b.load(server_->url("/poller")));
    QVERIFY(wait_until([&]() { return title == QLatin1String("polled"); }, 120000));
    // The frame's requests never count as the main frame's; the main frame's last ones are there.
    QVERIFY(wait_until([&]() { return requests.count(QStringLiteral("/data")) >= 650; }));
    QCOMPARE(requests.count(QStringLiteral("/framedata")) + responses.count(QStringLiteral("/framedata")), 0);
    QVERIFY(requests.contains(QStringLiteral("/poller")));
    QVERIFY(responses.count(QStringLiteral("/data")) >= 650);
    // And the next page's.
    requests.clear();
    QVERIFY(b.load(server_->url("/page")));
    QVERIFY(wait_until([&]() { return requests.contains(QStringLiteral("/script.js")); }));
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<InspectionChannelTest>);
}

#include "test_inspection.moc"
