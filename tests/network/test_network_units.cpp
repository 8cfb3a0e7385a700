// Downloads and connection settings without the browser: the names downloads get, their folder
// and status texts, what the runtime is given for each proxy choice, the custom header's lock,
// and the hand-over of the settings to a restarted program.

#include "platform/browser/browser_component.h"
#include "platform/downloads/download_watch.h"
#include "platform/runtime/browser_runtime.h"
#include "platform/network/connection_handover.h"
#include "platform/network/connection_preferences.h"
#include "platform/network/custom_header.h"
#include "platform/os/os.h"
#include "gui/tools/download_tools.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace rx42;

// Registers ProxyPlan with Qt's meta-type system, so a QTest data column can hold one and QFETCH
// can copy it out of a row.
Q_DECLARE_METATYPE(rx42::ProxyPlan)

class NetworkUnitsTest : public QObject {
    Q_OBJECT
private slots:
    // Each *_data slot fills a table, and QTest runs the matching slot once per row under the
    // row's label.
    void download_file_names_data();
    void download_file_names();
    void free_names_never_reuse_a_taken_path();
    void downloads_folder_fallbacks();
    void download_status_texts_data();
    void download_status_texts();
    void download_space_floor_data();
    void download_space_floor();

    void proxy_plans_data();
    void proxy_plans();
    void runtime_switches_carry_the_start_up_proxy();

    void custom_header_name_and_value_stay_together();
    void proxy_values_mark_the_preferences_changed_only_when_they_differ();
    void proxy_credentials_are_answered_once_per_request();
    void handover_round_trip_and_damage();
    void handover_taken_from_the_command_line();
    void handover_refuses_what_typing_refuses();
};

// --- Downloads ------------------------------------------------------------------------------------

void NetworkUnitsTest::download_file_names_data()
{
    // The name a page or server suggests, and the single file name expected back with no folder
    // part.
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "report.pdf" << "report.pdf";
    // Names that reduce to nothing usable (empty, "." and "..") all fall back to the fixed name
    // DownloadedFile.
    QTest::newRow("empty") << "" << "DownloadedFile";
    QTest::newRow("dot") << "." << "DownloadedFile";
    QTest::newRow("dot dot") << ".." << "DownloadedFile";
    // Only the text after the last separator survives, so "../../etc/passwd" keeps just "passwd";
    // the Windows row shows that backslashes count as separators too.
    QTest::newRow("parent folder") << "../x" << "x";
    QTest::newRow("deep path") << "../../etc/passwd" << "passwd";
    QTest::newRow("folder") << "a/b" << "b";
    QTest::newRow("windows folder") << "C:\\Users\\me\\a.exe" << "a.exe";
    // A trailing separator leaves an empty last part, which takes the same fallback as an empty
    // name.
    QTest::newRow("trailing separator") << "dir/" << "DownloadedFile";
    // Leading dots are stripped, so a hidden name loses its dot; trailing dots and blanks go too,
    // and " ..notes.txt. . " becomes "notes.txt".
    QTest::newRow("hidden") << ".hidden" << "hidden";
    QTest::newRow("dots and blanks around") << " ..notes.txt. . " << "notes.txt";
    // A device name gets an underscore in front, in any case and with or without an extension,
    // while "console.log" only starts with one and is left as it is.
    QTest::newRow("device name") << "con" << "_con";
    QTest::newRow("device name with extension") << "LPT1.txt" << "_LPT1.txt";
    QTest::newRow("not a device") << "console.log" << "console.log";
    // Tab, newline and DEL are dropped rather than replaced, so "a\tb\nc\x7f.txt" becomes
    // "abc.txt".
    QTest::newRow("control characters") << QString::fromUtf8("a\tb\nc\x7f.txt") << "abc.txt";
    // The right-to-left override is removed, so the shown order ends in the real extension .exe.
    QTest::newRow("disguised extension") << QString::fromUtf8("invoice\u202Efdp.exe") << QString::fromUtf8("invoicefdp.exe");
    // Each of < > : " | ? * becomes one underscore, so length and positions are kept.
    QTest::newRow("characters Windows refuses") << "a<b>c:d\"e|f?g*.pdf" << "a_b_c_d_e_f_g_.pdf";
    // Non-Latin text passes through unchanged, whether or not it fits code page 1251.
    QTest::newRow("outside code page 1251") << QString::fromUtf8("报告 2024.pdf") << QString::fromUtf8("报告 2024.pdf");
    QTest::newRow("cyrillic") << QString::fromUtf8("отчёт.pdf") << QString::fromUtf8("отчёт.pdf");
}

void NetworkUnitsTest::download_file_names()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    QCOMPARE(download_file_name(suggested), expected);
}

void NetworkUnitsTest::free_names_never_reuse_a_taken_path()
{
    // A long name keeps its extension and fits in a file name.
    const QString long_name = download_file_name(QString(300, QChar(0x0436)) + QStringLiteral(".pdf"));
    QVERIFY(long_name.endsWith(QLatin1String(".pdf")));
    // 300 copies of U+0436 take two UTF-8 bytes each, so 600 bytes plus 4 for ".pdf" must be cut;
    // the limit is counted in UTF-8 bytes, not characters.
    QVERIFY(long_name.toUtf8().size() <= 240);

    // The occupancy check is a callback, so free_download_path runs against this list rather than
    // a disk.
    const QStringList taken = {"/d/report.pdf", "/d/report (1).pdf", "/d/a.tar.gz", "/d/README"};
    const auto is_taken = [&](const QString& path) { return taken.contains(path); };
    QCOMPARE(free_download_path("/d", "new.pdf", is_taken), QStringLiteral("/d/new.pdf"));
    // "report.pdf" and "report (1).pdf" are both taken, so numbering goes on to (2); counting
    // starts at 1 and passes every taken path.
    QCOMPARE(free_download_path("/d", "report.pdf", is_taken), QStringLiteral("/d/report (2).pdf"));
    // The number goes before the first dot of the whole extension: "a (1).tar.gz", not "a.tar
    // (1).gz".
    QCOMPARE(free_download_path("/d", "a.tar.gz", is_taken), QStringLiteral("/d/a (1).tar.gz"));
    // A name without a dot gets its number at the end.
    QCOMPARE(free_download_path("/d", "README", is_taken), QStringLiteral("/d/README (1)"));
}

void NetworkUnitsTest::downloads_folder_fallbacks()
{
    // A fresh temporary folder, removed with its contents when the test returns, so the folders
    // made below do not outlast it.
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    // Missing: made.
    QCOMPARE(usable_folder({documents, downloads}), documents);
    // The first candidate did not exist; it is created and returned, so it is a directory
    // afterwards.
    QVERIFY(QFileInfo(documents).isDir());
    // A file where the folder should be: the next one.
    QVERIFY(QDir(documents).removeRecursively());
    // Puts an empty regular file where the Documents folder was; a file cannot serve as a folder,
    // so usable_folder must move on to Downloads.
    QFile blocker(documents);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(usable_folder({documents, downloads}), downloads);
    // Never a relative folder (the current one), never nothing chosen silently.
    QCOMPARE(usable_folder({QString(), QStringLiteral("Documents"), documents + QStringLiteral("/below")}), QString());
}

void NetworkUnitsTest::download_status_texts_data()
{
    QTest::addColumn<int>("state");  // 0 in progress, 1 complete, 2 canceled, 3 interrupted, 4 none
    // -1 means the total size is unknown, which switches the text from a percentage to a byte
    // count.
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<QString>("expected");
    // The expected texts use native separators while item.full_path uses forward slashes, so
    // download_status_text has to convert them.
    const QString p = QDir::toNativeSeparators(QStringLiteral("/home/u/Documents/report.pdf"));
    QTest::newRow("percent") << 0 << 42 << qint64(420) << p + " : 42%";
    QTest::newRow("zero percent") << 0 << 0 << qint64(0) << p + " : 0%";
    // 5000000000 needs more than 32 bits, hence qint64. The count is shown as raw digits, with no
    // grouping or units.
    QTest::newRow("no total size") << 0 << -1 << qint64(5000000000) << p + " : 5000000000 bytes received";
    QTest::newRow("complete") << 1 << 100 << qint64(1000) << p + " completed";
    QTest::newRow("canceled") << 2 << 10 << qint64(100) << p + " canceled";
    QTest::newRow("failed") << 3 << 10 << qint64(100) << p + " failed: Network error";
    // With no state flag set, the text is empty, not the bare path.
    QTest::newRow("no state") << 4 << 10 << qint64(100) << "";
}

void NetworkUnitsTest::download_status_texts()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(qint64, received);
    QFETCH(QString, expected);
    // Exactly one of the four flags is set for states 0 to 3, and none for state 4.
    DownloadItem item;
    item.valid = true;
    item.full_path = QStringLiteral("/home/u/Documents/report.pdf");
    item.in_progress = state == 0;
    item.complete = state == 1;
    item.canceled = state == 2;
    item.interrupted = state == 3;
    // The reason is filled in on every row but appears only in the interrupted text.
    item.interrupt_reason = QStringLiteral("Network error");
    item.percent_complete = percent;
    item.received_bytes = received;
    QCOMPARE(download_status_text(item), expected);
}

// --- Proxies --------------------------------------------------------------------------------------

namespace {

// Expected plan for settings the runtime takes as an application proxy while it runs; its switch
// list stays empty.
ProxyPlan application(int scheme, const QString& host = {}, int port = 0)
{
    ProxyPlan plan;
    plan.route = ProxyPlan::application_proxy;
    plan.scheme = scheme;
    plan.host = host;
    plan.port = port;
    return plan;
}

// Expected plan for settings passed as start-up switches; route, scheme, host and port keep
// ProxyPlan's defaults.
ProxyPlan start_up(const QStringList& switches)
{
    ProxyPlan plan;
    plan.switches = switches;
    return plan;
}

}  // namespace

void NetworkUnitsTest::download_space_floor_data()
{
    // 2^30 = 1073741824 bytes.
    constexpr qint64 kGiB = qint64(1) << 30;
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("floor");
    // The floor is the smaller of 5 % of the disk and 1 GiB. 100 MB gives 5 MB; 20 GiB gives 1 GiB
    // either way; 4000 GiB would give 200 GiB but is capped at 1 GiB.
    QTest::newRow("small disk: 5 %") << qint64(100) * 1000 * 1000 << qint64(5) * 1000 * 1000;
    QTest::newRow("20 GiB: both the same") << 20 * kGiB << kGiB;
    QTest::newRow("large disk: 1 GiB") << 4000 * kGiB << kGiB;
    // An unknown total of -1 gives a floor of 0.
    QTest::newRow("unknown size") << qint64(-1) << qint64(0);
}

void NetworkUnitsTest::download_space_floor()
{
    QFETCH(qint64, total);
    QFETCH(qint64, floor);
    QCOMPARE(DownloadWatch::space_floor(total), floor);
}

void NetworkUnitsTest::proxy_plans_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("bypass");
    QTest::addColumn<QString>("pac");
    QTest::addColumn<ProxyPlan>("expected");
    // These are fed as plain ints into proxy_type and proxy_scheme, so their order must match the
    // codes ConnectionSettings uses.
    enum { direct, autodetect, system, fixed, pac };
    enum { http, socks4, socks5 };
    // proxy_plans also sets port 1080 and a user and password on every row, which is why each
    // expected server switch ends in ":1080".
    const QString server = QStringLiteral("10.0.0.1");
    // Direct becomes an application proxy, and the scheme, server and bypass list given with it
    // are ignored.
    QTest::newRow("direct") << int(direct) << int(socks5) << server << "a.example" << "" << application(ProxyPlan::kDirect);
    QTest::newRow("auto-detect") << int(autodetect) << int(http) << server << "" << "" << start_up({"--proxy-auto-detect"});
    // The system choice gives no switches and leaves the route at its default.
    QTest::newRow("system") << int(system) << int(socks4) << server << "a.example" << "" << start_up({});
    // Fixed servers of every scheme by the start-up switches: the application proxy would let
    // host names without a dot go around them.
    QTest::newRow("fixed HTTP") << int(fixed) << int(http) << server << "" << "" << start_up({"--proxy-server=10.0.0.1:1080"});
    QTest::newRow("fixed SOCKS5") << int(fixed) << int(socks5) << server << "" << ""
                                  << start_up({"--proxy-server=socks5://10.0.0.1:1080"});
    QTest::newRow("fixed SOCKS4") << int(fixed) << int(socks4) << server << "" << ""
                                  << start_up({"--proxy-server=socks4://10.0.0.1:1080"});
    // Blanks around entries are trimmed, and both ';' and ',' separate entries; the switch always
    // joins them with commas.
    QTest::newRow("fixed HTTP, bypass list") << int(fixed) << int(http) << server << " a.example; *.b.example , <local>" << ""
                                             << start_up({"--proxy-server=10.0.0.1:1080",
                                                          "--proxy-bypass-list=a.example,*.b.example,<local>"});
    QTest::newRow("fixed SOCKS5, bypass list") << int(fixed) << int(socks5) << "proxy.example" << "127.0.0.2" << ""
                                               << start_up({"--proxy-server=socks5://proxy.example:1080",
                                                            "--proxy-bypass-list=127.0.0.2"});
    // An IPv6 address keeps its brackets, so the port after it stays unambiguous.
    QTest::newRow("fixed IPv6") << int(fixed) << int(http) << "[::1]" << "" << "" << start_up({"--proxy-server=[::1]:1080"});
    QTest::newRow("PAC script") << int(pac) << int(http) << server << "" << "http://10.0.0.1/proxy.pac"
                                << start_up({"--proxy-pac-url=http://10.0.0.1/proxy.pac"});
    // A data: script is percent-encoded into one switch value: blanks become %20, braces %7B and
    // %7D, and double quotes %22, while commas, parentheses and the semicolon stay.
    QTest::newRow("PAC data address, encoded")
        << int(pac) << int(http) << "" << "" << "data:,function FindProxyForURL(u, h) { return \"DIRECT\"; }"
        << start_up({"--proxy-pac-url=data:,function%20FindProxyForURL(u,%20h)%20%7B%20return%20%22DIRECT%22;%20%7D"});
    // Values that could not be used never reach the runtime's command line.
    QTest::newRow("server with a switch in it") << int(fixed) << int(socks4) << "a --remote-debugging-port=9222" << "" << ""
                                                << start_up({});
    // A server written with a scheme is refused, so no switches come out at all.
    QTest::newRow("server with scheme") << int(fixed) << int(http) << "http://10.0.0.1" << "" << "" << start_up({});
    // A bad bypass list drops only the list; the server switch is still produced on its own.
    QTest::newRow("bypass list with a switch in it") << int(fixed) << int(http) << server << "a\" --remote-debugging-port=1" << ""
                                                     << start_up({"--proxy-server=10.0.0.1:1080"});
    // A PAC address of any scheme other than those above gives no switches.
    QTest::newRow("PAC script of another scheme") << int(pac) << int(http) << "" << "" << "javascript:alert(1)" << start_up({});
}

void NetworkUnitsTest::proxy_plans()
{
    QFETCH(int, type);
    QFETCH(int, scheme);
    QFETCH(QString, server);
    QFETCH(QString, bypass);
    QFETCH(QString, pac);
    QFETCH(ProxyPlan, expected);
    // Credentials are set too, so the password can be looked for in the switches.
    ConnectionSettings settings;
    settings.proxy_type = type;
    settings.proxy_scheme = scheme;
    settings.proxy_server = server;
    settings.proxy_port = 1080;
    settings.proxy_bypass_list = bypass;
    settings.proxy_script_url = pac;
    settings.proxy_username = QStringLiteral("user");
    settings.proxy_password = QStringLiteral("secret");
    const ProxyPlan plan = proxy_plan(settings);
    // Comparing field by field makes a failure name the part of the plan that differs.
    QCOMPARE(plan.route, expected.route);
    QCOMPARE(plan.scheme, expected.scheme);
    QCOMPARE(plan.host, expected.host);
    QCOMPARE(plan.port, expected.port);
    QCOMPARE(plan.switches, expected.switches);
    // The password is in every row's settings, yet no switch may contain it.
    QVERIFY(!plan.switches.join(' ').contains(QLatin1String("secret")));
}

void NetworkUnitsTest::runtime_switches_carry_the_start_up_proxy()
{
    BrowserRuntime runtime;
    ConnectionSettings settings;
    settings.proxy_type = ConnectionSettings::proxy_fixed_servers;
    settings.proxy_scheme = ConnectionSettings::scheme_socks4;
    settings.proxy_server = QStringLiteral("10.0.0.1");
    settings.proxy_port = 1080;
    settings.proxy_password = QStringLiteral("secret");
    settings.custom_header_name = QStringLiteral("X-Rx42");
    settings.custom_header_value = QStringLiteral("private value");
    // runtime_switches is built from the settings last given here, so they must be set first.
    runtime.set_connection_settings(settings);
    const QStringList switches = runtime.runtime_switches();
    // The same switch proxy_plan gives for a fixed SOCKS4 server appears among the runtime's other
    // switches.
    QVERIFY(switches.contains(QStringLiteral("--proxy-server=socks4://10.0.0.1:1080")));
    QVERIFY(!switches.join(' ').contains(QLatin1String("secret")));
    // The custom header's value must not reach the command line either.
    QVERIFY(!switches.join(' ').contains(QLatin1String("private")));
    // A proxy the runtime takes while it runs (direct) needs no switch.
    settings.proxy_type = ConnectionSettings::proxy_direct;
    // After the change to direct, none of the runtime's switches may be a proxy switch, so nothing
    // is left over from the fixed-server settings.
    runtime.set_connection_settings(settings);
    for (const QString& flag : runtime.runtime_switches())
        QVERIFY2(!is_proxy_switch(flag), qPrintable(flag));
    // Proxy switches of the runtime's flags are recognised by name, with or without a value.
    for (const char* flag : {"--proxy-server=1.2.3.4:80", "--proxy-auto-detect", "--no-proxy-server", "--proxy-pac-url=x"})
        QVERIFY2(is_proxy_switch(QString::fromLatin1(flag)), flag);
    // A switch that merely contains an address is not a proxy switch.
    QVERIFY(!is_proxy_switch(QStringLiteral("--host-resolver-rules=MAP a 1.2.3.4")));
}

// --- Custom header ------------------------------------------------------------------------------

void NetworkUnitsTest::custom_header_name_and_value_stay_together()
{
    // One thread changes the header between two settings while another reads it: every read is
    // one setting's name with the same setting's value.
    CustomHeader header;
    // Starting from the short pair means even a read before the writer's first change sees a
    // matching pair.
    header.set(QStringLiteral("X-A"), QStringLiteral("a"));
    std::atomic<bool> stop{false};
    // The writer alternates a short pair with a long one; the differing lengths make a
    // half-written pair more likely to show.
    std::thread writer([&]() {
        for (int i = 0; i < 200000; ++i) {
            if (i % 2)
                header.set(QStringLiteral("X-A"), QStringLiteral("a"));
            else
                header.set(QStringLiteral("X-Bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
        }
        // Atomic, so the reading loop sees the change and ends.
        stop = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!stop) {
        // get hands back name and value together; two separate reads could mix two settings.
        const auto [name, value] = header.get();
        ++reads;
        // A read is mixed when exactly one of name and value belongs to the short pair.
        if ((name == QLatin1String("X-A")) != (value == QLatin1String("a")))
            ++mixed;
    }
    // Joined before the checks, so the thread never outlives header, which it captures by
    // reference.
    writer.join();
    // Rules out a vacuous pass in which the writer finished before any read.
    QVERIFY(reads > 0);
    QCOMPARE(mixed, 0);
}

// --- Hand-over to a restarted program -------------------------------------------------------------

namespace {

// Every field is filled, including a non-ASCII user name and a password with a blank, a newline
// and both quotes, so the round trips exercise escaping.
ConnectionSettings sample_settings()
{
    ConnectionSettings s;
    s.proxy_type = ConnectionSettings::proxy_pac_script;
    s.proxy_scheme = ConnectionSettings::scheme_socks4;
    s.proxy_server = QStringLiteral("proxy.example");
    s.proxy_port = 3128;
    s.proxy_username = QString::fromUtf8("пользователь");
    s.proxy_password = QString::fromUtf8("p@ss wörd\n\"'");
    s.proxy_script_url = QStringLiteral("data:,function FindProxyForURL(){return 'DIRECT'}");
    s.proxy_bypass_list = QStringLiteral("<local>,*.example");
    s.custom_header_name = QStringLiteral("X-Rx42");
    s.custom_header_value = QStringLiteral("value 1");
    return s;
}

}  // namespace

void NetworkUnitsTest::proxy_values_mark_the_preferences_changed_only_when_they_differ()
{
    BrowserRuntime runtime;
    // No browser is attached to this runtime, which the apply_pending check below relies on.
    ConnectionPreferences preferences(runtime);
    QVERIFY(preferences.set_custom_header(QStringLiteral("X-Kept"), QStringLiteral("kept")));

    // The same proxy values, with another header in the struct: nothing changes.
    ConnectionSettings values = preferences.settings();
    values.custom_header_name = QStringLiteral("X-Other");
    values.custom_header_value = QString();
    // set_proxy compares only the proxy fields with the current settings; the header fields of its
    // argument are ignored.
    preferences.set_proxy(values);
    QVERIFY(!preferences.changed());
    QCOMPARE(preferences.settings().custom_header_name, QStringLiteral("X-Kept"));

    // One proxy value differs: every proxy value is taken, and applying clears the mark.
    values.proxy_type = ConnectionSettings::proxy_fixed_servers;
    values.proxy_server = QStringLiteral("proxy.example");
    values.proxy_port = 3128;
    preferences.set_proxy(values);
    QVERIFY(preferences.changed());
    QVERIFY(preferences.settings().same_proxy(values));
    QCOMPARE(preferences.settings().custom_header_value, QStringLiteral("kept"));
    // With no browser yet, apply_pending(false) leaves the mark set.
    preferences.apply_pending(false);
    QVERIFY(preferences.changed());  // no browser: it waits for the next navigation
    // apply(true) succeeds and clears the mark even without a browser.
    QVERIFY(preferences.apply(true));
    QVERIFY(!preferences.changed());

    // Every proxy value is taken, not only those that differed above; the rest stays.
    const ConnectionSettings other = sample_settings();
    // sample_settings differs in type, scheme, server, port, credentials, script and bypass list,
    // and all of them are taken together.
    preferences.set_proxy(other);
    QVERIFY(preferences.settings().same_proxy(other));
    QCOMPARE(preferences.settings().custom_header_name, QStringLiteral("X-Kept"));
}

void NetworkUnitsTest::proxy_credentials_are_answered_once_per_request()
{
    BrowserRuntime runtime;
    ConnectionPreferences preferences(runtime);
    const QUrl page(QStringLiteral("http://site.example/"));
    const QString host = QStringLiteral("proxy.example");
    // What one request for credentials gets: the user name answered (empty: declined), and
    // whether it was the refusal the user is told of.
    const auto ask = [&](const QUrl& url) {
        // A fresh authenticator preset with a non-empty user, so an empty user afterwards shows
        // the request was declined.
        QAuthenticator authenticator;
        authenticator.setUser(QStringLiteral("left over"));
        // Returns true only for the refusal the user is told of; the answer itself is left in the
        // authenticator.
        const bool refused = preferences.answer_credentials(url, &authenticator, host);
        return std::make_pair(authenticator.user(), refused);
    };
    using Answer = std::pair<QString, bool>;
    // Each outcome is a pair of the user name left in the authenticator and the refusal flag.
    const Answer declined{QString(), false};
    const Answer refusal{QString(), true};
    const Answer answered{QStringLiteral("trader"), false};

    // Only fixed servers are answered.
    QCOMPARE(ask(page), declined);

    // Only the type and server change; the user name stays empty.
    ConnectionSettings values = preferences.settings();
    values.proxy_type = ConnectionSettings::proxy_fixed_servers;
    values.proxy_server = host;
    preferences.set_proxy(values);
    // No user name set: the first request is the refusal.
    QCOMPARE(ask(page), refusal);
    // Once the refusal has been told, further requests are declined quietly.
    QCOMPARE(ask(page), declined);

    values.proxy_username = QStringLiteral("trader");
    values.proxy_password = QStringLiteral("secret");
    preferences.set_proxy(values);
    // Applying resets the refusal state, so the new credentials are offered on the next request.
    QVERIFY(preferences.apply(true));
    QCOMPARE(ask(page), answered);
    // The same request asked for again: the proxy refused them. Told once, then declined, for
    // other requests too, until the preferences are applied again.
    QCOMPARE(ask(page), refusal);
    // The refusal state is not tied to one address: other pages are declined too.
    QCOMPARE(ask(QUrl(QStringLiteral("http://other.example/"))), declined);
    QCOMPARE(ask(page), declined);
    QVERIFY(preferences.apply(true));
    // Applying again clears the refusal, and the same page is answered afresh.
    QCOMPARE(ask(page), answered);
}

void NetworkUnitsTest::handover_round_trip_and_damage()
{
    const ConnectionSettings s = sample_settings();
    const QByteArray bytes = encode_connection_settings(s);
    const std::optional<ConnectionSettings> back = decode_connection_settings(bytes);
    QVERIFY(back);
    // The round trip must reproduce every field, the escaped password and non-ASCII user name
    // included.
    QVERIFY(*back == s);
    // Losing three bytes, gaining one, a bare word and an empty array must all fail, so both
    // truncation and trailing bytes are detected.
    QVERIFY(!decode_connection_settings(bytes.left(bytes.size() - 3)));
    QVERIFY(!decode_connection_settings(bytes + "x"));
    QVERIFY(!decode_connection_settings(QByteArray("rx42")));
    QVERIFY(!decode_connection_settings(QByteArray()));
}

void NetworkUnitsTest::handover_taken_from_the_command_line()
{
    const ConnectionSettings s = sample_settings();
    const int fd = os::memory_file(encode_connection_settings(s));
    // Descriptors 0, 1 and 2 are standard input, output and error, so a new file must lie above
    // them.
    QVERIFY(fd > 2);
    QByteArray program("rx42"), first("--practice"), handover(QByteArray(kConnectionFdSwitch) + QByteArray::number(fd)),
        last("x");
    // Ends in nullptr as argv does in main, so removing the switch can shift the later arguments
    // down.
    char* argv[] = {program.data(), first.data(), handover.data(), last.data(), nullptr};
    int argc = 4;
    QString error;
    // argc and argv are edited in place, so later argument parsing never sees the switch.
    const std::optional<ConnectionSettings> taken = take_connection_handover(argc, argv, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(taken && *taken == s);
    // The switch is gone from the command line; the file was read once and closed.
    QCOMPARE(argc, 3);
    QCOMPARE(QByteArray(argv[1]), first);
    QCOMPARE(QByteArray(argv[2]), last);
    // The shift also moves the terminating nullptr down one slot.
    QVERIFY(argv[3] == nullptr);
    QByteArray again;
    // A second read of the same descriptor fails because it was closed after the first.
    QVERIFY(!os::read_memory_file(fd, again, 1024));

    // A number that names no such file (the terminal, a closed file): the defaults, and why.
    for (const QByteArray& bad : {QByteArray("0"), QByteArray::number(fd), QByteArray("x")}) {
        QByteArray wrong = QByteArray(kConnectionFdSwitch) + bad;
        char* args[] = {program.data(), wrong.data(), nullptr};
        int count = 2;
        QVERIFY(!take_connection_handover(count, args, error));
        QVERIFY(!error.isEmpty());
        // The count drops to 1 even on failure, so the bad switch never reaches later parsing.
        QCOMPARE(count, 1);
    }
    // No switch: nothing, no error.
    char* plain[] = {program.data(), first.data(), nullptr};
    int plain_count = 2;
    QVERIFY(!take_connection_handover(plain_count, plain, error));
    // error still held text from the loop, so an empty result shows the call clears it.
    QVERIFY(error.isEmpty());
    QCOMPARE(plain_count, 2);
}

// A hand-over is checked with the rules a user's typing is checked with: a value the dialog
// refuses makes the whole hand-over damaged (the defaults are used), never a header with a line
// break or a value mangled on its way to the runtime.
void NetworkUnitsTest::handover_refuses_what_typing_refuses()
{
    // Each case spoils one field of an otherwise valid sample.
    const std::vector<std::pair<const char*, std::function<void(ConnectionSettings&)>>> cases = {
        {"CR LF in the header value", [](ConnectionSettings& s) { s.custom_header_value = QStringLiteral("a\r\nInjected: 1"); }},
        {"LF in the header value", [](ConnectionSettings& s) { s.custom_header_value = QStringLiteral("a\nb"); }},
        {"CR LF in the header name", [](ConnectionSettings& s) { s.custom_header_name = QStringLiteral("X-A\r\nB"); }},
        {"blank in the header name", [](ConnectionSettings& s) { s.custom_header_name = QStringLiteral("X A"); }},
        {"non-ASCII header value", [](ConnectionSettings& s) { s.custom_header_value = QString::fromUtf8("цена"); }},
        {"port 0", [](ConnectionSettings& s) { s.proxy_port = 0; }},
        {"server with a scheme", [](ConnectionSettings& s) { s.proxy_server = QStringLiteral("http://proxy.example"); }},
        {"bypass list with a quote", [](ConnectionSettings& s) { s.proxy_bypass_list = QStringLiteral("a.example\"x"); }},
        {"unknown proxy type", [](ConnectionSettings& s) { s.proxy_type = 9; }},
        {"unknown scheme", [](ConnectionSettings& s) { s.proxy_scheme = 7; }},
    };
    QByteArray program("rx42");
    for (const auto& [name, spoil] : cases) {
        ConnectionSettings s = sample_settings();
        // Set before spoiling, so only the unknown-type case overrides it.
        s.proxy_type = ConnectionSettings::proxy_fixed_servers;
        spoil(s);
        // The spoiled value must be rejected at three points: the validator, decode, and the whole
        // command-line path.
        QVERIFY2(!connection_settings_problem(s).isEmpty(), name);
        // Encoding still writes the bad value; decoding refuses it.
        QVERIFY2(!decode_connection_settings(encode_connection_settings(s)), name);
        const int fd = os::memory_file(encode_connection_settings(s));
        QVERIFY(fd > 2);
        QByteArray handover = QByteArray(kConnectionFdSwitch) + QByteArray::number(fd);
        char* argv[] = {program.data(), handover.data(), nullptr};
        int argc = 2;
        QString error;
        QVERIFY2(!take_connection_handover(argc, argv, error), name);
        // One fixed message covers every kind of damage, whatever field caused it.
        QCOMPARE(error, QStringLiteral("The connection settings handed over are damaged; the defaults are used."));
    }
    // The sample itself passes, a PAC type with an address too.
    ConnectionSettings pac = sample_settings();
    pac.proxy_type = ConnectionSettings::proxy_pac_script;
    // The unspoiled sample passes with a PAC type and a data: address, so each failure above comes
    // from the spoiled field alone.
    QCOMPARE(connection_settings_problem(pac), QString());
    QVERIFY(decode_connection_settings(encode_connection_settings(pac)));
}

// Generates a main that runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(NetworkUnitsTest)

#include "test_network_units.moc"
