// The restart for a proxy the runtime takes only at its start, with the program itself: a process
// asks for the restart and replaces itself with the program (as the program does once its window
// has closed), which starts with the connection settings handed over and loads a page through the
// proxies of this test on loopback. Neither the proxy password nor the custom header's value
// shows on a command line, in an environment or in a file of the program.

#include "platform/network/connection_handover.h"
#include "fixture_server.h"
#include "loopback_proxy.h"
#include "wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace rx42;
using rx42::testing::FixtureServer;
using rx42::testing::LoopbackProxy;

namespace {

using rx42::testing::wait_until;

const QByteArray kPassword = "rx42-secret-password";
const QByteArray kHeaderValue = "rx42-secret-header-value";

// The process that restarts into the program: `rx42 case detail url marker`. Like the program
// after its runtime has shut down, it holds a file open without close-on-exec (the marker) and
// has a sub-process still running.
int restart_into(int argc, char** argv)
{
    if (argc < 7 || ::open(argv[6], O_RDONLY) < 0)
        return 2;
    if (::fork() == 0) {
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    const QString program = QString::fromLocal8Bit(argv[2]);
    const QString kind = QString::fromLatin1(argv[3]);
    const QString detail = QString::fromLatin1(argv[4]);
    const QString url = QString::fromLatin1(argv[5]);
    ConnectionSettings s;
    s.proxy_username = QStringLiteral("rx42");
    s.proxy_password = QString::fromLatin1(kPassword);
    s.custom_header_name = QStringLiteral("X-Rx42-Test");
    s.custom_header_value = QString::fromLatin1(kHeaderValue);
    s.proxy_server = QStringLiteral("127.0.0.1");
    if (kind == QLatin1String("socks4")) {
        s.proxy_type = ConnectionSettings::proxy_fixed_servers;
        s.proxy_scheme = ConnectionSettings::scheme_socks4;
        s.proxy_port = detail.toInt();
    } else if (kind == QLatin1String("bypass")) {
        s.proxy_type = ConnectionSettings::proxy_fixed_servers;
        s.proxy_scheme = ConnectionSettings::scheme_http;
        s.proxy_port = detail.toInt();
        s.proxy_bypass_list = QStringLiteral("rx42-direct.example");
    } else if (kind == QLatin1String("dotless") || kind == QLatin1String("refused")) {
        s.proxy_type = ConnectionSettings::proxy_fixed_servers;
        s.proxy_scheme = ConnectionSettings::scheme_http;
        s.proxy_port = detail.toInt();
        if (kind == QLatin1String("refused"))
            s.proxy_bypass_list = QStringLiteral("<-loopback>");
    } else if (kind == QLatin1String("pac")) {
        s.proxy_type = ConnectionSettings::proxy_pac_script;
        s.proxy_script_url = detail;
    } else if (kind == QLatin1String("autodetect")) {
        s.proxy_type = ConnectionSettings::proxy_auto_detect;
    } else if (kind == QLatin1String("damaged")) {
        // A header value the preferences dialog refuses.
        s.proxy_type = ConnectionSettings::proxy_direct;
        s.custom_header_value = QStringLiteral("a\r\nInjected: 1");
    }
    request_restart(s);
    const QString error = restart_program(program, {QStringLiteral("--practice"), url, QStringLiteral("--practice-timeout"),
                                                    QStringLiteral("120")});
    std::fprintf(stderr, "restart failed: %s\n", error.toLocal8Bit().constData());
    return 3;
}

QByteArray read_proc(qint64 pid, const char* what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ProgramRestartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restarts_with_the_proxy_handed_over_data();
    void restarts_with_the_proxy_handed_over();

private:
    // Starts the process that restarts into the program; true once `arrived` holds.
    bool run(const QString& kind, const QString& detail, const QString& url, const QByteArray& resolver_rules,
             const std::function<bool()>& arrived);
    // The secrets appear in no command line or environment of the program's processes, and in
    // none of its files.
    void check_no_secret_leaked();
    // Waits until the practice run has ended `count` more price checks (each ends with a
    // protocol line; the pages here have no prices): the program's own timers have run meanwhile.
    // False when the program ended first or a minute passed.
    bool wait_for_price_checks(int count);

    QTemporaryDir folder_;
    QString program_;
    std::unique_ptr<FixtureServer> server_;
    std::unique_ptr<LoopbackProxy> http_;
    std::unique_ptr<LoopbackProxy> socks4_;
    QProcess process_;
    QByteArray output_;
};

void ProgramRestartTest::initTestCase()
{
    connect(&process_, &QProcess::readyRead, this, [this]() { output_ += process_.readAll(); });
    QVERIFY(folder_.isValid());
    program_ = folder_.filePath(QStringLiteral("bin/rx42"));
    QVERIFY(QDir().mkpath(folder_.filePath(QStringLiteral("bin"))));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program_));
}

void ProgramRestartTest::init()
{
    server_ = std::make_unique<FixtureServer>();
    http_ = std::make_unique<LoopbackProxy>(LoopbackProxy::http);
    socks4_ = std::make_unique<LoopbackProxy>(LoopbackProxy::socks4);
    QVERIFY(server_->start() && http_->start() && socks4_->start());
    output_.clear();
}

void ProgramRestartTest::cleanup()
{
    if (QTest::currentTestFailed())
        std::fprintf(stderr, "%s\n", (output_ + process_.readAll()).right(6000).constData());
    if (process_.state() != QProcess::NotRunning) {
        // Asked to end, the program closes through its closing protocol.
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(30000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    output_ += process_.readAll();
    server_.reset();
    http_.reset();
    socks4_.reset();
}

bool ProgramRestartTest::run(const QString& kind, const QString& detail, const QString& url, const QByteArray& resolver_rules,
                             const std::function<bool()>& arrived)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("http_proxy"));
    environment.remove(QStringLiteral("https_proxy"));
    environment.remove(QStringLiteral("all_proxy"));
    if (!resolver_rules.isEmpty())
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QString::fromLatin1("\"--host-resolver-rules=" + resolver_rules + "\""));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(folder_.path());
    QFile marker(folder_.filePath(QStringLiteral("marker")));
    if (!marker.open(QIODevice::WriteOnly))
        return false;
    marker.close();
    process_.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--restart-into"), program_, kind, detail, url, marker.fileName()});
    if (!process_.waitForStarted())
        return false;
    return wait_until([&]() { return arrived() || process_.state() == QProcess::NotRunning; }, 60000) && arrived();
}

bool ProgramRestartTest::wait_for_price_checks(int count)
{
    // A check that could not read its prices ends with its line. On a page without offers the
    // robot names that once (after its first reads), and its reads go on without lines: that line
    // is the cadence then.
    const QByteArray check_ended = QStringLiteral("Проверка цен невозможна").toUtf8();
    const QByteArray no_offers = QStringLiteral("Нет списка предложений").toUtf8();
    const qsizetype before = output_.count(check_ended);
    const auto ended = [&]() { return output_.count(check_ended) >= before + count || output_.contains(no_offers); };
    return wait_until([&]() { return ended() || process_.state() == QProcess::NotRunning; }, 60000) && ended();
}

void ProgramRestartTest::check_no_secret_leaked()
{
    const qint64 pid = process_.processId();
    // The same process, now the program, with only the number of its hand-over on its command line.
    const QByteArray command_line = read_proc(pid, "cmdline");
    QVERIFY2(command_line.startsWith(QFile::encodeName(program_)), command_line.constData());
    QVERIFY(command_line.contains(kConnectionFdSwitch));
    // It took only its hand-over along, which it has read and closed: no file of the process before.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System | QDir::Files)) {
        QVERIFY2(!fd.symLinkTarget().endsWith(QLatin1String("/marker")), qPrintable(fd.filePath()));
        QVERIFY2(!fd.symLinkTarget().contains(QLatin1String("memfd:rx42")), qPrintable(fd.filePath()));
    }
    // The sub-process of the process before is gone, and collected.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = read_proc(entry.toLongLong(), "status");
        if (status.contains("\nPPid:\t" + QByteArray::number(pid) + "\n"))
            QVERIFY2(read_proc(entry.toLongLong(), "cmdline").startsWith(QFile::encodeName(program_)), status.constData());
    }
    // Every process of the program: the browser process and the runtime's sub-processes.
    int checked = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 other = entry.toLongLong(&number);
        if (!number || !read_proc(other, "cmdline").startsWith(QFile::encodeName(program_)))
            continue;
        ++checked;
        for (const char* what : {"cmdline", "environ"}) {
            const QByteArray text = read_proc(other, what);
            QVERIFY2(!text.contains(kPassword) && !text.contains(kHeaderValue), what);
        }
    }
    QVERIFY(checked >= 2);
    // Nor in any file beside the program (log, cache).
    QDirIterator files(folder_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray contents = file.readAll();
            QVERIFY2(!contents.contains(kPassword) && !contents.contains(kHeaderValue), qPrintable(file.fileName()));
        }
    }
    QVERIFY(!output_.contains(kPassword) && !output_.contains(kHeaderValue));
}

void ProgramRestartTest::restarts_with_the_proxy_handed_over_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fixed SOCKS4") << "socks4";
    QTest::newRow("fixed HTTP with a bypass list") << "bypass";
    QTest::newRow("fixed HTTP, a host name without a dot, credentials") << "dotless";
    QTest::newRow("fixed HTTP, a password the proxy refuses") << "refused";
    QTest::newRow("PAC script") << "pac";
    QTest::newRow("auto-detect") << "autodetect";
    QTest::newRow("damaged: a line break in the header") << "damaged";
}

void ProgramRestartTest::restarts_with_the_proxy_handed_over()
{
    QFETCH(QString, kind);
    const QString pac = QStringLiteral("function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:%1'; }")
                            .arg(http_->serverPort());
    server_->set_page("/proxy.pac", pac.toLatin1(), "application/x-ns-proxy-autoconfig");
    server_->set_page("/wpad.dat", pac.toLatin1(), "application/x-ns-proxy-autoconfig");
    server_->set_page("/direct", "<html><title>direct</title><body><img src=\"http://rx42-test.example/image\"></body></html>");
    // The practice run opens only pages of this machine: the remote host is asked for by one.
    server_->set_page("/remote", "<html><body><img src=\"http://rx42-test.example/p2p\"></body></html>");
    const quint16 port = server_->serverPort();
    server_->set_page("/bypassed", QStringLiteral("<html><body><iframe src=\"http://rx42-direct.example:%1/direct\">"
                                                  "</iframe></body></html>").arg(port).toLatin1());
    const QString remote = server_->url(QStringLiteral("/remote")).toString();

    if (kind == QLatin1String("damaged")) {
        // The program says so, goes on with the defaults and sends no header of the hand-over.
        server_->set_page("/plain", "<html><title>plain</title><body>plain</body></html>");
        QVERIFY(run(kind, QString(), server_->url(QStringLiteral("/plain")).toString(), QByteArray(),
                    [&]() { return server_->requests("/plain") > 0; }));
        QVERIFY(wait_until([&]() { return output_.contains("The connection settings handed over are damaged; the defaults are used."); }));
        // It goes on: the next price check of its practice run ends.
        QVERIFY2(wait_for_price_checks(1), output_.right(2000).constData());
        QCOMPARE(process_.state(), QProcess::Running);
        QVERIFY(!server_->last_request("/plain").contains("Injected"));
        QVERIFY(!server_->last_request("/plain").contains("X-Rx42-Test"));
        return;
    }
    if (kind == QLatin1String("dotless")) {
        // A host name without a dot goes through the proxy too (it would reach this machine
        // directly). The proxy's 407 for the page's image is not answered: the runtime asks for
        // credentials only for a main frame's load (the "refused" case below).
        http_->require_credentials("rx42", kPassword);
        server_->set_page("/near", "<html><body><img src=\"http://rx42vm/dotless\"></body></html>");
        QVERIFY(run(kind, QString::number(http_->serverPort()), server_->url(QStringLiteral("/near")).toString(),
                    "MAP rx42vm 127.0.0.1:" + QByteArray::number(port),
                    [&]() { return http_->requests_for(QStringLiteral("GET http://rx42vm/dotless")) > 0; }));
        QCOMPARE(server_->requests("/dotless"), 0);
        QCOMPARE(http_->challenges(), 1);
        QCOMPARE(http_->requests().last().header("X-Rx42-Test"), kHeaderValue);
    } else if (kind == QLatin1String("refused")) {
        http_->require_credentials("rx42", "another-password");
        // The proxy wants another password. The runtime asks for credentials only for a main
        // frame's load (a page's images and frames that meet a 407 fail without asking), and the
        // practice run opens only pages of this machine: "<-loopback>" sends those through the
        // proxy too. The password of the settings is sent once; once the proxy has refused it the
        // program says so and declines the next request for credentials instead of sending it
        // again, and nothing is tried again by itself.
        server_->set_page("/near", "<html><body>near</body></html>");
        QVERIFY(run(kind, QString::number(http_->serverPort()), server_->url(QStringLiteral("/near")).toString(),
                    QByteArray(), [&]() { return output_.contains("did not accept the user name and password"); }));
        QVERIFY2(output_.contains("The proxy server 127.0.0.1 did not accept"), output_.right(2000).constData());
        // A retry of its own would come from a timer of the program: the program's own cadence,
        // the next price check of its practice run, is waited for.
        QVERIFY2(wait_for_price_checks(1), output_.right(2000).constData());
        QCOMPARE(http_->requests_for(QStringLiteral("GET http://127.0.0.1:%1/near ").arg(port)), 2);
        QVERIFY(http_->requests().first().header("Proxy-Authorization").isEmpty());
        QCOMPARE(http_->requests().at(1).header("Proxy-Authorization"), "Basic " + QByteArray("rx42:" + kPassword).toBase64());
        int answered = 0;
        for (const LoopbackProxy::Request& request : http_->requests())
            answered += request.header("Proxy-Authorization").isEmpty() ? 0 : 1;
        QCOMPARE(answered, 1);
        QCOMPARE(output_.count("did not accept the user name and password"), 1);
        QCOMPARE(server_->requests("/near"), 0);
        QCOMPARE(process_.state(), QProcess::Running);
    } else if (kind == QLatin1String("socks4")) {
        // A SOCKS4 proxy is given an address: the name is resolved here.
        QVERIFY(run(kind, QString::number(socks4_->serverPort()), remote, "MAP rx42-test.example 192.0.2.7",
                    [&]() { return socks4_->requests_for(QStringLiteral("GET /p2p")) > 0; }));
        QCOMPARE(socks4_->requests().first().target, QStringLiteral("192.0.2.7:80"));
        QCOMPARE(socks4_->requests().first().header("X-Rx42-Test"), kHeaderValue);
    } else if (kind == QLatin1String("bypass")) {
        // The bypassed host is reached directly; its page's image from another host goes through
        // the proxy.
        const QString direct = server_->url(QStringLiteral("/bypassed")).toString();
        QVERIFY(run(kind, QString::number(http_->serverPort()), direct, "MAP rx42-direct.example 127.0.0.1",
                    [&]() { return http_->requests_for(QStringLiteral("GET http://rx42-test.example/image")) > 0; }));
        QCOMPARE(server_->requests("/direct"), 1);
        QVERIFY(server_->last_request("/direct").contains("X-Rx42-Test: " + kHeaderValue));
        QCOMPARE(http_->requests_for(QStringLiteral("rx42-direct.example")), 0);
    } else if (kind == QLatin1String("pac")) {
        QVERIFY(run(kind, server_->url(QStringLiteral("/proxy.pac")).toString(), remote, QByteArray(),
                    [&]() { return http_->requests_for(QStringLiteral("GET http://rx42-test.example/p2p")) > 0; }));
        QCOMPARE(server_->requests("/proxy.pac"), 1);
    } else {
        // The runtime looks for the script at http://wpad/wpad.dat. It gives up when the name does
        // not resolve at once (a busy machine) and looks again later: the page, from this machine,
        // keeps asking for an image of the remote host until the proxy sees it.
        server_->set_page("/retry", "<html><body><script>var n = 0; setInterval(function () {"
                                    " new Image().src = 'http://rx42-test.example/p2p?' + (++n); }, 500);</script></body></html>");
        QVERIFY(run(kind, QString(), server_->url(QStringLiteral("/retry")).toString(),
                    "MAP wpad 127.0.0.1:" + QByteArray::number(port),
                    [&]() { return http_->requests_for(QStringLiteral("GET http://rx42-test.example/p2p")) > 0; }));
        QVERIFY(server_->requests("/wpad.dat") >= 1);
    }
    check_no_secret_leaked();
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--restart-into") == 0)
        return restart_into(argc, argv);
    QCoreApplication application(argc, argv);
    ProgramRestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_restart.moc"
