// Round trip of one price read on the practice page: from run_page_script with the price script to
// the answer routed into e_cell_price on the window thread, through the robot's own layers
// (TradingAutomation over the browser component, on the runtime set up as the program sets it up,
// debug.log at information severity included), against two bare Qt WebEngine pages with the same
// page, the same price script and the console answer back:
//   floor      the true floor: a bare page on Qt WebEngine's defaults (its default profile, none of
//              the program's switches, Qt's own helper process, no logging), in a process of its
//              own that this benchmark starts with a plain environment (`--floor`, driven over its
//              standard input and output);
//   bare page  a bare page in this process, inside the program's runtime settings.
// After a warm-up of each, the three paths take turns in blocks of 100 round trips (the one that
// starts a block rotates), so that the load of a shared machine falls on all of them alike.
//
//   bench_round_trip [--iterations N] [--warmup N]     (defaults 2000 and 200)
//
// Prints, per path, the samples, median, p90, p99 and max (ms), the medians of the first and of the
// last tenth of the samples, how much the path's process grew over them (resident memory) and the
// CPU time per read of its browser process and of its renderer (ms; unlike the durations it hardly
// depends on the machine's load): the robot's path must neither slow down nor grow as answers
// pile up. Then the robot against the floor (median, p99, CPU time)
// and the machine's load average before and after. Exit status 0 when
// every answer came back and was the page's price, 1 when one did not, 2 for a bad command line.
// Headless it needs QT_QPA_PLATFORM=offscreen and, as root, QTWEBENGINE_DISABLE_SANDBOX=1; both are
// set here when they are unset. The runtime's log and cache lie beside the executable, as the
// program's do.

#include "core/automation/page_scripts.h"
#include "core/automation/trading_automation.h"
#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "core/common/qt_scheduler.h"
#include "platform/runtime/global_runtime.h"
#include "plain_trading_controls.h"
#include "test_dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QString kPrice = QStringLiteral("95.50");
const QString kPageUrl = QStringLiteral("qrc:/practice/p2p.html?sell=") + kPrice + QStringLiteral("&buy=95.00");
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kLoadTimeoutMs = 30000;
// Wakes the waiting loop now and then, so that a lost answer ends in a time-out, not a hang.
constexpr int kHeartbeatMs = 250;
// Round trips per turn of a path.
constexpr int kBlock = 100;

struct Options {
    int iterations = 2000;
    int warmup = 200;
};

bool parse_options(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        int* target = nullptr;
        if (args[i] == QLatin1String("--iterations"))
            target = &options.iterations;
        else if (args[i] == QLatin1String("--warmup"))
            target = &options.warmup;
        if (!target || i + 1 >= args.size())
            return false;
        bool ok = false;
        *target = args[++i].toInt(&ok);
        if (!ok || *target < 0 || (target == &options.iterations && *target == 0))
            return false;
    }
    return true;
}

// One way of reading the price: send() hands the price script to the page; answered() says
// whether the answer has come back, answer() is it; reset() forgets the last one.
struct Path {
    const char* name;
    std::function<void()> reset;
    std::function<void()> send;
    std::function<bool()> answered;
    std::function<QString()> answer;
};

// Resident memory of this process (the window's side of the browser), in kB; 0 if unknown.
long resident_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// CPU time that process `pid` (all its threads) has had so far, in ns; 0 if unknown. Unlike the
// round trip's duration it hardly depends on the load of the machine.
qint64 cpu_ns(qint64 pid)
{
    qint64 total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// The same for this process, cheaply enough to take right around the round trips.
qint64 own_cpu_ns()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000
        + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000;
}

QByteArray load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray("unknown");
}

// Nearest-rank percentile of sorted samples, in milliseconds.
double percentile_ms(const std::vector<qint64>& sorted, double p)
{
    const auto n = sorted.size();
    const auto rank = std::clamp<std::size_t>(std::size_t(std::ceil(p * double(n))), 1, n);
    return double(sorted[rank - 1]) / 1e6;
}

double median_ms(std::vector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    return percentile_ms(samples, 0.5);
}

void print_header()
{
    std::printf("%-10s %8s %9s %9s %9s %9s %14s %14s %14s %9s %9s\n", "path", "samples", "median", "p90", "p99", "max",
                "first10%_med", "last10%_med", "rss_growth_kB", "cpu_brw", "cpu_rnd");
}

// rss_growth_kb: how much this process grew over the path's round trips; browser_ns, renderer_ns:
// the CPU time its browser process and its renderer took for them (printed in ms per read).
void print_summary(const char* name, const std::vector<qint64>& samples, long rss_growth_kb, qint64 browser_ns,
                   qint64 renderer_ns)
{
    std::vector<qint64> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const auto tenth = std::max<std::ptrdiff_t>(1, std::ptrdiff_t(samples.size()) / 10);
    const double first = median_ms(std::vector<qint64>(samples.begin(), samples.begin() + tenth));
    const double last = median_ms(std::vector<qint64>(samples.end() - tenth, samples.end()));
    const double reads = double(samples.size());
    std::printf("%-10s %8zu %9.3f %9.3f %9.3f %9.3f %14.3f %14.3f %+14ld %9.3f %9.3f\n", name, samples.size(),
                percentile_ms(sorted, 0.5), percentile_ms(sorted, 0.9), percentile_ms(sorted, 0.99),
                percentile_ms(sorted, 1.0), first, last, rss_growth_kb, double(browser_ns) / 1e6 / reads,
                double(renderer_ns) / 1e6 / reads);
}

// A Qt WebEngine page and nothing else: the answer is kept by the console override itself.
class BarePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool answered = false;
    QString answer;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        answer = message;
        answered = true;
    }
};

// Runs the event loop until `done` or until `timeout_ms` have passed.
bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// `count` round trips of `path` one after the other; their durations in ns go to `samples` (if
// given). False, with the reason in `error`, when an answer is late or not the page's price.
bool timed_round_trips(const Path& path, int count, std::vector<qint64>* samples, QString& error)
{
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        path.reset();
        const QDeadlineTimer deadline(kAnswerTimeoutMs);
        clock.start();
        path.send();
        while (!path.answered()) {
            if (deadline.hasExpired()) {
                error = QStringLiteral("%1: no answer to round trip %2 within %3 ms")
                            .arg(QLatin1String(path.name)).arg(i).arg(kAnswerTimeoutMs);
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const qint64 ns = clock.nsecsElapsed();
        if (path.answer() != kPrice) {
            error = QStringLiteral("%1: round trip %2 answered \"%3\", not \"%4\"")
                        .arg(QLatin1String(path.name)).arg(i).arg(path.answer(), kPrice);
            return false;
        }
        if (samples)
            samples->push_back(ns);
    }
    return true;
}

// The floor's process (`bench_round_trip --floor`): a bare page with Qt WebEngine's defaults, on
// the practice page. Answers each line "N" on standard input with one line on standard output:
// "<resident memory growth in kB> <CPU ns of this process> <CPU ns of its renderer> <ns> <ns> ..."
// for N round trips, or "error <reason>". Ends at the end of its input.
int run_floor()
{
    QWidget window;
    window.resize(1024, 768);
    auto* view = new QWebEngineView(&window);
    view->setGeometry(0, 0, 1024, 768);
    auto* page = new BarePage(view);  // the default profile
    view->setPage(page);
    window.show();
    QTimer heartbeat;
    heartbeat.start(kHeartbeatMs);
    const auto answer = [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    bool loaded = false;
    bool ok = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool success) {
        loaded = true;
        ok = success;
    });
    page->load(QUrl(kPageUrl));
    wait_for([&loaded] { return loaded; }, kLoadTimeoutMs);
    answer(ok ? QByteArray("ready") : "error the floor's page did not load " + kPageUrl.toUtf8());
    if (!ok)
        return 1;
    const QString script = page_scripts::price_script();
    const Path floor{"floor", [page] { page->answered = false; }, [page, script] { page->runJavaScript(script); },
                     [page] { return page->answered; }, [page] { return page->answer; }};
    char request[64];
    // Between blocks the process waits here, its event loop idle, as the parent's does meanwhile.
    while (std::fgets(request, sizeof request, stdin)) {
        const int count = std::atoi(request);
        std::vector<qint64> samples;
        QString error;
        const long rss_before = resident_kb();
        // Its renderer's CPU time is read outside the span in which its own is taken.
        const qint64 renderer_before = cpu_ns(page->renderProcessPid());
        const qint64 own_before = own_cpu_ns();
        const bool ok = count > 0 && timed_round_trips(floor, count, &samples, error);
        const qint64 own_used = own_cpu_ns() - own_before;
        if (!ok) {
            answer("error " + (error.isEmpty() ? QByteArray("bad request") : error.toUtf8()));
            return 1;
        }
        const qint64 renderer_used = cpu_ns(page->renderProcessPid()) - renderer_before;
        QByteArray line = QByteArray::number(qint64(resident_kb() - rss_before)) + ' ' + QByteArray::number(own_used)
            + ' ' + QByteArray::number(renderer_used);
        for (qint64 ns : samples)
            line += ' ' + QByteArray::number(ns);
        answer(line);
    }
    return 0;
}

// The floor's process seen from this one.
class Floor {
public:
    ~Floor()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts the floor's process with a plain environment: nothing of this process's runtime
    // settings (its helper path, its switches) reaches it.
    bool start(QString& error)
    {
        QProcessEnvironment plain;
        const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "TMPDIR", "DISPLAY",
                                 "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "QTWEBENGINE_DISABLE_SANDBOX"}) {
            const QString key = QLatin1String(name);
            if (here.contains(key))
                plain.insert(key, here.value(key));
        }
        process_.setProcessEnvironment(plain);
        // Its diagnostics are of no interest here; failures come back on its standard output.
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor")});
        QByteArray line;
        if (!read_line(line, kLoadTimeoutMs) || line != "ready") {
            error = QStringLiteral("the floor's process did not start: ") + QString::fromUtf8(line);
            return false;
        }
        return true;
    }

    // `count` round trips in the floor's process; their durations in ns go to `samples` (if given).
    bool round_trips(int count, std::vector<qint64>* samples, long& rss_growth_kb, qint64& browser_cpu,
                     qint64& renderer_cpu, QString& error)
    {
        process_.write(QByteArray::number(count) + '\n');
        QByteArray line;
        if (!read_line(line, kAnswerTimeoutMs + count * kAnswerTimeoutMs / 10) || line.startsWith("error")) {
            error = QStringLiteral("floor: ") + (line.isEmpty() ? QStringLiteral("no answer") : QString::fromUtf8(line));
            return false;
        }
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != count + 3) {
            error = QStringLiteral("floor: %1 samples for %2 round trips").arg(fields.size() - 3).arg(count);
            return false;
        }
        rss_growth_kb += fields[0].toLong();
        browser_cpu += fields[1].toLongLong();
        renderer_cpu += fields[2].toLongLong();
        if (samples) {
            for (int i = 3; i < fields.size(); ++i)
                samples->push_back(fields[i].toLongLong());
        }
        return true;
    }

private:
    bool read_line(QByteArray& line, int timeout_ms)
    {
        const QDeadlineTimer deadline(timeout_ms);
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired()
                || !process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
                if (!process_.canReadLine())
                    return false;
            }
        }
        line = process_.readLine().trimmed();
        return true;
    }

    QProcess process_;
};

class RoundTripBench {
public:
    explicit RoundTripBench(BrowserRuntime& runtime)
        : component_(runtime)
        , robot_(scheduler_, component_, ui_.controls(), dialogs_, {}, {})
    {
        // Both pages are shown at the same size, so that they differ only by what lies between
        // the page and the answer.
        robot_window_.resize(1024, 768);
        panel_ = new BrowserPanel(&robot_window_);
        panel_->setGeometry(0, 0, 1024, 768);
        robot_window_.show();
        bare_window_.resize(1024, 768);
        auto* view = new QWebEngineView(&bare_window_);
        view->setGeometry(0, 0, 1024, 768);
        bare_page_ = new BarePage(runtime.profile(), view);
        view->setPage(bare_page_);
        bare_window_.show();

        // The window hands the robot's answers of its browser to the robot.
        QObject::connect(&component_, &BrowserComponent::script_answer,
                         [this](BrowserId, const PageAnswer& answer) { robot_.take_script_answer(answer); });
        heartbeat_.start(kHeartbeatMs);
    }

    int run(const Options& options)
    {
        if (!load_robot_page() || !load_bare_page())
            return 1;
        QString error;
        if (!floor_.start(error)) {
            std::fprintf(stderr, "bench_round_trip: %s\n", qPrintable(error));
            return 1;
        }
        const QString script = page_scripts::price_script();
        const Path robot{"robot", [this] { ui_.e_cell_price.set_text(QString()); },
                         [this] { robot_.read_sell_price(); }, [this] { return !robot_.wait_cell_price; },
                         [this] { return ui_.e_cell_price.text(); }};
        const Path bare{"bare page", [this] { bare_page_->answered = false; },
                        [this, script] { bare_page_->runJavaScript(script); }, [this] { return bare_page_->answered; },
                        [this] { return bare_page_->answer; }};

        // One turn of a path (0 robot, 1 bare page, 2 floor): `count` round trips, kept in `tally`
        // when it is given.
        const qint64 robot_renderer = component_.page_of(robot_browser_)->renderProcessPid();
        const qint64 bare_renderer = bare_page_->renderProcessPid();
        const auto turn = [&](int which, int count, Tally* tally) {
            const long rss_before = resident_kb();
            const qint64 renderer = which == 0 ? robot_renderer : bare_renderer;
            const qint64 renderer_before = which == 2 ? 0 : cpu_ns(renderer);
            long floor_growth = 0;
            qint64 floor_browser_cpu = 0;
            qint64 floor_renderer_cpu = 0;
            std::vector<qint64>* samples = tally ? &tally->samples : nullptr;
            bool ok = false;
            const qint64 own_before = own_cpu_ns();
            if (which == 0)
                ok = timed_round_trips(robot, count, samples, error);
            else if (which == 1)
                ok = timed_round_trips(bare, count, samples, error);
            else
                ok = floor_.round_trips(count, samples, floor_growth, floor_browser_cpu, floor_renderer_cpu, error);
            const qint64 own_used = own_cpu_ns() - own_before;
            if (tally) {
                tally->rss_growth_kb += which == 2 ? floor_growth : resident_kb() - rss_before;
                tally->browser_cpu_ns += which == 2 ? floor_browser_cpu : own_used;
                tally->renderer_cpu_ns += which == 2 ? floor_renderer_cpu : cpu_ns(renderer) - renderer_before;
            }
            if (!ok)
                std::fprintf(stderr, "bench_round_trip: %s\n", qPrintable(error));
            return ok;
        };
        for (int which = 0; which < 3; ++which) {
            if (!turn(which, options.warmup, nullptr))
                return 1;
        }
        Tally tallies[3];
        for (int done = 0, block = 0; done < options.iterations; done += kBlock, ++block) {
            const int count = std::min(kBlock, options.iterations - done);
            for (int step = 0; step < 3; ++step) {
                const int which = (block + step) % 3;
                if (!turn(which, count, &tallies[which]))
                    return 1;
            }
        }
        const Tally& robot_tally = tallies[0];
        const Tally& bare_tally = tallies[1];
        const Tally& floor_tally = tallies[2];

        print_header();
        for (const auto& [name, tally] : {std::pair{"floor", &floor_tally}, std::pair{bare.name, &bare_tally},
                                          std::pair{robot.name, &robot_tally}})
            print_summary(name, tally->samples, tally->rss_growth_kb, tally->browser_cpu_ns, tally->renderer_cpu_ns);
        std::vector<qint64> robot_sorted = robot_tally.samples;
        std::vector<qint64> floor_sorted = floor_tally.samples;
        std::sort(robot_sorted.begin(), robot_sorted.end());
        std::sort(floor_sorted.begin(), floor_sorted.end());
        const double floor_median = percentile_ms(floor_sorted, 0.5);
        const double robot_median = percentile_ms(robot_sorted, 0.5);
        const double bare_median = median_ms(bare_tally.samples);
        std::printf("robot / floor: median %.2f, p99 %.2f, CPU time per read %.2f\n", robot_median / floor_median,
                    percentile_ms(robot_sorted, 0.99) / percentile_ms(floor_sorted, 0.99),
                    double(robot_tally.browser_cpu_ns + robot_tally.renderer_cpu_ns)
                        / double(std::max<qint64>(1, floor_tally.browser_cpu_ns + floor_tally.renderer_cpu_ns)));
        std::printf("robot - bare page, median: %+.3f ms (robot/bare %.2f)\n", robot_median - bare_median,
                    robot_median / bare_median);
        return 0;
    }

private:
    // What one path's measured round trips came to: their durations in ns, in order, and how much
    // the path's process grew while they ran.
    struct Tally {
        std::vector<qint64> samples;
        long rss_growth_kb = 0;
        qint64 browser_cpu_ns = 0;
        qint64 renderer_cpu_ns = 0;
    };

    bool load_robot_page()
    {
        bool created = false;
        bool loaded = false;
        // Connected while the page loads only.
        QObject scope;
        QObject::connect(&component_, &BrowserComponent::after_created, &scope, [this, &created](BrowserId id) {
            robot_browser_ = id;
            created = true;
        });
        QObject::connect(&component_, &BrowserComponent::load_ended, &scope,
                         [&loaded](BrowserId, const FrameInfo& frame, int) {
                             if (frame.is_main && frame.url.startsWith(QLatin1String("qrc:")))
                                 loaded = true;
                         });
        bool ok = component_.create_browser(panel_) && wait_for([&created] { return created; }, kLoadTimeoutMs);
        if (ok) {
            component_.load_url(kPageUrl);
            ok = wait_for([&loaded] { return loaded; }, kLoadTimeoutMs);
        }
        if (!ok)
            std::fprintf(stderr, "bench_round_trip: the robot's browser did not load %s\n", qPrintable(kPageUrl));
        return ok;
    }

    bool load_bare_page()
    {
        bool loaded = false;
        bool ok = false;
        const auto connection = QObject::connect(bare_page_, &QWebEnginePage::loadFinished, [&](bool success) {
            loaded = true;
            ok = success;
        });
        bare_page_->load(QUrl(kPageUrl));
        wait_for([&loaded] { return loaded; }, kLoadTimeoutMs);
        QObject::disconnect(connection);
        if (!ok)
            std::fprintf(stderr, "bench_round_trip: the bare page did not load %s\n", qPrintable(kPageUrl));
        return ok;
    }

    // Destroyed in reverse: the bare page (a child of its view), the robot, then the robot's
    // browser (the component destroys its view and page) and its panel.
    QWidget robot_window_;
    BrowserPanel* panel_ = nullptr;
    BrowserComponent component_;
    QtScheduler scheduler_;
    PlainTradingControls ui_;
    TestDialogs dialogs_;
    TradingAutomation robot_;
    QWidget bare_window_;
    BarePage* bare_page_ = nullptr;
    QTimer heartbeat_;
    Floor floor_;
    BrowserId robot_browser_ = {};
};

}  // namespace

int main(int argc, char** argv)
{
    // Like the program, the benchmark is every sub-process of the runtime too.
    if (BrowserRuntime::is_sub_process(argc, argv))
        return BrowserRuntime::run_sub_process(argc, argv);
    BrowserRuntime::remove_remote_debugging_switches(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    const bool floor = argc == 2 && std::strcmp(argv[1], "--floor") == 0;
    // Qt's diagnostics go into the runtime's log, as the program's do.
    if (!floor)
        BrowserRuntime::route_qt_messages();
    QApplication app(argc, argv);
    if (floor)
        return run_floor();
    Options options;
    if (!parse_options(app.arguments(), options)) {
        std::fprintf(stderr, "usage: bench_round_trip [--iterations N] [--warmup N]\n");
        return 2;
    }

    // The program's runtime settings; the runtime's error box becomes a line on standard error.
    TestDialogs runtime_dialogs;
    create_runtime(&runtime_dialogs);
    GlobalCEFApp->set_webrtc_ip_handling_policy(QStringLiteral("disable_non_proxied_udp"));
    if (!GlobalCEFApp->start_main_process()) {
        std::fprintf(stderr, "bench_round_trip: %s\n", qPrintable(runtime_dialogs.messages.join(QLatin1Char(' '))));
        destroy_runtime();
        return 1;
    }

    std::printf("bench_round_trip: price script round trip on %s, Qt %s, Chromium %s, %d round trips after %d "
                "warm-up ones per path; load average %s\n",
                qPrintable(kPageUrl), qVersion(), qWebEngineChromiumVersion(), options.iterations, options.warmup,
                load_average().constData());
    std::fflush(stdout);
    int status = 1;
    {
        RoundTripBench bench(*GlobalCEFApp);
        // The measurement runs inside the event loop, like the window's handlers; the loop is left
        // through a queued call once it is done.
        QTimer::singleShot(0, &app, [&]() {
            status = bench.run(options);
            std::printf("load average after: %s\n", load_average().constData());
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
    }
    std::fflush(stdout);
    // Pages are gone; the runtime's profile goes before the application object.
    destroy_runtime();
    return status;
}
