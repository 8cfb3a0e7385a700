// What the inspection channel costs: the browser component on the practice page with the channel
// ready, beside the same without it (the channel made unavailable, as on a runtime that lacks
// the names it relies on), each in a process of its own, in turns.
//
//   bench_inspection [--rounds N] [--idle-seconds S] [--requests N] [--by-process]
//                                                         (defaults 3, 10, 2000)
//
// Per run it prints the PSS of the whole process tree (this process and every sub-process of the
// runtime) once the practice page has settled, the CPU time the tree used while the page stood
// idle for S seconds, and how much the tree's PSS grew, and the machine's shared memory rose at
// its highest, while a loopback page made N requests from script, reading each answer (the
// channel follows each through its Network events). Then the medians per variant and
// their differences. --by-process lists every process of the tree with its role and PSS before and
// after the requests, on standard error. Headless it needs QT_QPA_PLATFORM=offscreen and, as root,
// QTWEBENGINE_DISABLE_SANDBOX=1; both are set here when they are unset. Linux only (/proc).

#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "platform/runtime/browser_runtime.h"
#include "fixture_server.h"
#include "platform/inspection/inspection_channel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace rx42;

namespace {

const QString kPageUrl = QStringLiteral("qrc:/practice/p2p.html?sell=95.50&buy=95.00");
constexpr int kSettleMs = 4000;

struct Options {
    int rounds = 3;
    int idle_seconds = 10;
    int requests = 2000;
    QString measure;  // "on" or "off": one measuring run (a child of the main run)
    bool by_process = false;
};

bool parse_options(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--by-process")) {
            options.by_process = true;
            continue;
        }
        if (args[i] == QLatin1String("--measure") && i + 1 < args.size()) {
            options.measure = args[++i];
            continue;
        }
        int* target = nullptr;
        if (args[i] == QLatin1String("--rounds"))
            target = &options.rounds;
        else if (args[i] == QLatin1String("--idle-seconds"))
            target = &options.idle_seconds;
        else if (args[i] == QLatin1String("--requests"))
            target = &options.requests;
        if (!target || i + 1 >= args.size())
            return false;
        bool ok = false;
        *target = args[++i].toInt(&ok);
        if (!ok || *target < 0)
            return false;
    }
    return options.measure.isEmpty() || options.measure == QLatin1String("on") || options.measure == QLatin1String("off");
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout_ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

void pass_time(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// This process and all its descendants.
std::vector<qint64> process_tree()
{
    std::vector<qint64> tree{qint64(::getpid())};
    std::vector<std::pair<qint64, qint64>> parents;  // pid, ppid
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parents.emplace_back(pid, fields.value(1).toLongLong());
    }
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, ppid] : parents) {
            if (ppid == tree[i])
                tree.push_back(pid);
        }
    }
    return tree;
}

long pss_kb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

long tree_pss_kb()
{
    long total = 0;
    for (qint64 pid : process_tree())
        total += pss_kb(pid);
    return total;
}

// Each process of the tree with its role ("--type=" of its command line) and PSS, on standard
// error.
void print_tree(const char* when)
{
    for (qint64 pid : process_tree()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QByteArray role = "browser";
        if (cmdline.open(QIODevice::ReadOnly)) {
            for (const QByteArray& arg : cmdline.readAll().split('\0')) {
                if (arg.startsWith("--type="))
                    role = arg.mid(7);
            }
        }
        std::fprintf(stderr, "  %s %lld %s %ld kB\n", when, pid, role.constData(), pss_kb(pid));
    }
}

// The machine's shared memory (/proc/meminfo "Shmem"), in kB. The runtime moves data between its
// processes through shared memory (data pipes, large messages) that no process needs to have
// mapped, so the PSS of the tree does not show it.
long system_shmem_kb()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("Shmem:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// CPU time (user and system) the tree has used, in milliseconds.
double tree_cpu_ms()
{
    const double tick_ms = 1000.0 / double(::sysconf(_SC_CLK_TCK));
    double total = 0;
    for (qint64 pid : process_tree()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) * tick_ms;
    }
    return total;
}

// One measuring run: prints "pss_kB cpu_ms growth_kB" or fails with status 1.
int measure(const Options& options, const QString& cache)
{
    BrowserRuntime runtime;
    runtime.set_cache(cache);
    if (options.measure == QLatin1String("off")) {
        // A front-end without the names the channel relies on: it detaches and stays off.
        InspectionChannel::FrontEndNames names;
        names.host = QStringLiteral("NoSuchFrontendHost");
        InspectionChannel::set_front_end_names(names);
    }
    if (!runtime.start_main_process())
        return 1;
    int status = 1;
    {
        QWidget window;
        window.resize(1000, 700);
        auto* panel = new BrowserPanel(&window);
        panel->setGeometry(0, 0, 1000, 700);
        window.show();
        BrowserComponent component(runtime);
        int loads = 0;
        QObject::connect(&component, &BrowserComponent::loading_state_changed,
                         [&](BrowserId, bool loading, bool, bool) {
                             if (!loading)
                                 ++loads;
                         });
        component.create_browser(panel);
        const bool on = options.measure == QLatin1String("on");
        const bool settled = wait_until([&]() { return loads > 0 && (on ? component.inspection().ready() : !component.inspection().available()); },
                                        60000);
        component.load_url(kPageUrl);
        if (settled && wait_until([&]() { return loads > 1; }, 60000)) {
            pass_time(kSettleMs);
            const long pss = tree_pss_kb();
            const double cpu_before = tree_cpu_ms();
            pass_time(options.idle_seconds * 1000);
            const double cpu = tree_cpu_ms() - cpu_before;

            // Many requests from script on a loopback page: what the tree keeps of them.
            rx42::testing::FixtureServer server;
            server.start();
            server.set_page("/data", "{\"price\": \"95.50\"}", "application/json");
            // Eight requests at a time, as a page that polls several feeds does.
            server.set_page("/poll", QStringLiteral("<html><body><script>var sent = 0, done = 0; function next() {"
                                                    " if (sent >= %1) { if (done >= %1) document.title = 'done'; return; }"
                                                    " fetch('/data?' + sent++).then(function (r) { return r.text(); })"
                                                    ".then(step, step); }"
                                                    " function step() { done++; next(); }"
                                                    " for (var i = 0; i < 8; i++) next();</script></body></html>")
                                         .arg(options.requests)
                                         .toUtf8());
            QString title;
            QObject::connect(&component, &BrowserComponent::title_changed,
                             [&](BrowserId, const QString& t) { title = t; });
            pass_time(500);
            const long before = tree_pss_kb();
            if (options.by_process)
                print_tree("before");
            // The highest shared memory while the requests run, above its level before them.
            const long shmem_before = system_shmem_kb();
            long shmem_peak = shmem_before;
            QTimer sample;
            QObject::connect(&sample, &QTimer::timeout, [&]() { shmem_peak = std::max(shmem_peak, system_shmem_kb()); });
            sample.start(100);
            component.load_url(server.url(QStringLiteral("/poll")).toString());
            if (wait_until([&]() { return title == QLatin1String("done"); }, 600000)) {
                pass_time(2000);
                sample.stop();
                if (options.by_process)
                    print_tree("after");
                std::printf("%ld %.1f %ld %ld\n", pss, cpu, tree_pss_kb() - before, shmem_peak - shmem_before);
                status = 0;
            }
        }
    }
    return status;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (BrowserRuntime::is_sub_process(argc, argv))
        return BrowserRuntime::run_sub_process(argc, argv);
    // Removed last, once the runtime has let go of its files.
    QTemporaryDir folder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(practice);
    Options options;
    if (!parse_options(app.arguments(), options)) {
        std::fprintf(stderr, "usage: bench_inspection [--rounds N] [--idle-seconds S] [--requests N] [--by-process]\n");
        return 2;
    }
    if (!options.measure.isEmpty())
        return measure(options, folder.filePath(QStringLiteral("cache")));

    std::printf("# %d rounds; idle %d s; %d script requests; Qt WebEngine %s\n", options.rounds, options.idle_seconds,
                options.requests, qVersion());
    std::printf("%-8s %12s %14s %16s %16s\n", "channel", "tree_PSS_kB", "idle_CPU_ms", "PSS_growth_kB", "Shmem_peak_kB");
    std::vector<double> pss[2], cpu[2], growth[2], shmem[2];
    for (int round = 0; round < options.rounds; ++round) {
        for (int variant = 0; variant < 2; ++variant) {
            const QString mode = variant ? QStringLiteral("on") : QStringLiteral("off");
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments{QStringLiteral("--measure"), mode, QStringLiteral("--idle-seconds"),
                                  QString::number(options.idle_seconds), QStringLiteral("--requests"),
                                  QString::number(options.requests)};
            if (options.by_process)
                arguments << QStringLiteral("--by-process");
            run.start(QCoreApplication::applicationFilePath(), arguments);
            if (!run.waitForFinished(900000) || run.exitCode() != 0) {
                std::fprintf(stderr, "the %s run failed\n", qPrintable(mode));
                return 1;
            }
            const QList<QByteArray> values = run.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            pss[variant].push_back(values.value(0).toDouble());
            cpu[variant].push_back(values.value(1).toDouble());
            growth[variant].push_back(values.value(2).toDouble());
            shmem[variant].push_back(values.value(3).toDouble());
            std::printf("%-8s %12.0f %14.1f %16.0f %16.0f\n", qPrintable(mode), pss[variant].back(), cpu[variant].back(),
                        growth[variant].back(), shmem[variant].back());
            std::fflush(stdout);
        }
    }
    for (int variant = 0; variant < 2; ++variant) {
        std::printf("median %-3s: PSS %.0f kB, idle CPU %.1f ms, growth %.0f kB, Shmem peak %.0f kB\n", variant ? "on" : "off",
                    median(pss[variant]), median(cpu[variant]), median(growth[variant]), median(shmem[variant]));
    }
    std::printf("channel adds: PSS %+.0f kB, idle CPU %+.1f ms over %d s, growth %+.0f kB and Shmem peak %+.0f kB over %d "
                "requests\n",
                median(pss[1]) - median(pss[0]), median(cpu[1]) - median(cpu[0]), options.idle_seconds,
                median(growth[1]) - median(growth[0]), median(shmem[1]) - median(shmem[0]), options.requests);
    return 0;
}
