// Soak of the robot for runs of days: the real program, started as a user starts it
// (`rx42 --practice URL`) from a folder of its own with the soak settings beside it (short delays,
// three currencies in rotation), cycles on the practice page for a given time. The page's prices
// (about 96.00, spread 0.10) and order counts stay far below the settings' threshold (9999,00)
// whichever text the robot takes for a price, so it never reaches its purchase and keeps reading,
// checking, switching views and currencies until the soak ends it; the practice run's own time-out
// lies beyond the soak. Beside it, for comparison, a bare page on Qt
// WebEngine's defaults (`bench_soak --bare-page URL`, a process of its own with a plain
// environment and Qt's own helper process) shows the same page as long.
//
//   bench_soak [--minutes N] [--warmup N] [--every SECONDS] [--pss-at N] [--folder DIR] [--protocol]
//              (defaults 60, 10, 60, 5; --folder keeps the run's files there)
//
// The soak settings leave "Вести протокол" unticked: the protocol memo keeps every line it is
// given for as long as the program runs (about 0.7 kB each), which is what the user asks for
// when ticking it, not the robot's own footprint. --protocol ticks it, to see that cost.
//
// Every sample (at the start, then every SECONDS) prints for the robot's whole process tree the
// private memory (Private_* of /proc/PID/smaps_rollup) in all and for the browser process, the
// renderers (the processes a zygote forked) and the rest (the zygotes), the PSS, the open file descriptors, the threads, the size of debug.log
// (with debug.log.1), the price checks the robot has made so far, and the bare page's private
// memory and PSS. At --pss-at minutes it prints both trees' PSS and their ratio. At the end, for
// the samples after the warm-up: growth per hour (least-squares slope) of each figure, private
// memory also in % of its mean. Ctrl-C ends the soak early with the same summary. Exit status 0
// when the robot ran and cycled to the end, 1 when it did not, 2 for a bad command line.
//
// The program is the rx42 built beside this benchmark. Needs no display (offscreen).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

const QString kPageUrl = QStringLiteral("qrc:/practice/p2p.html?sell=96.00&buy=95.90&drift=1&drift_ms=1000");
// The size of the program's main window as designed: the bare page gets as much room.
constexpr int kWidth = 1061;
constexpr int kHeight = 804;

struct Options {
    double minutes = 60;
    double warmup = 10;
    int every_seconds = 60;
    double pss_at = 5;
    QString folder;
    bool protocol = false;
};

bool parse_options(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--protocol")) {
            options.protocol = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString& name = args[i];
        const QString value = args[++i];
        bool ok = true;
        if (name == QLatin1String("--minutes"))
            options.minutes = value.toDouble(&ok);
        else if (name == QLatin1String("--warmup"))
            options.warmup = value.toDouble(&ok);
        else if (name == QLatin1String("--every"))
            options.every_seconds = value.toInt(&ok);
        else if (name == QLatin1String("--pss-at"))
            options.pss_at = value.toDouble(&ok);
        else if (name == QLatin1String("--folder"))
            options.folder = value;
        else
            return false;
        if (!ok)
            return false;
    }
    return options.minutes > 0 && options.warmup >= 0 && options.warmup < options.minutes && options.every_seconds > 0
        && options.pss_at >= 0;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray load_average()
{
    const QList<QByteArray> fields = read_file(QStringLiteral("/proc/loadavg")).split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray("unknown");
}

// --- The bare page ------------------------------------------------------------------------------

// A bare page with Qt WebEngine's defaults, shown on the practice page until its standard input
// ends.
int run_bare_page(QApplication& app, const QString& url)
{
    QWidget window;
    window.resize(kWidth, kHeight);
    auto* view = new QWebEngineView(&window);
    view->setGeometry(0, 0, kWidth, kHeight);
    view->load(QUrl(url));
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input]() {
        char bytes[256];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    const int status = app.exec();
    delete view;  // the page before the profile
    return status;
}

// --- Process trees ------------------------------------------------------------------------------

// What one process or tree holds, in kB, and its descriptors and threads.
struct Usage {
    qint64 private_kb = 0;
    qint64 pss_kb = 0;
    int fds = 0;
    int threads = 0;
};

struct TreeUsage {
    Usage all;
    qint64 browser_private_kb = 0;   // the process started (the program, or the bare page)
    qint64 renderer_private_kb = 0;  // the processes a zygote forked: renderers
    qint64 other_private_kb = 0;     // zygotes, ...
    int processes = 0;
};

qint64 parent_of(const QString& pid)
{
    const QByteArray text = read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// `root` and every process below it.
QVector<qint64> tree_of(qint64 root)
{
    QHash<qint64, QVector<qint64>> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number)
            children[parent_of(pid)].append(id);
    }
    QVector<qint64> tree{root};
    for (int i = 0; i < tree.size(); ++i)
        tree += children.value(tree.at(i));
    return tree;
}

Usage usage_of(qint64 pid)
{
    Usage u;
    for (const QByteArray& line : read_file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        const qint64 kb = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        if (line.startsWith("Private_"))
            u.private_kb += kb;
        else if (line.startsWith("Pss:"))
            u.pss_kb += kb;
    }
    u.fds = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    for (const QByteArray& line : read_file(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith("Threads:"))
            u.threads = line.mid(8).trimmed().toInt();
    }
    return u;
}

TreeUsage tree_usage(qint64 root)
{
    TreeUsage t;
    if (root <= 0)
        return t;
    for (qint64 pid : tree_of(root)) {
        const Usage u = usage_of(pid);
        if (u.pss_kb == 0 && u.private_kb == 0)
            continue;  // gone meanwhile, or not a process of ours to read
        ++t.processes;
        t.all.private_kb += u.private_kb;
        t.all.pss_kb += u.pss_kb;
        t.all.fds += u.fds;
        t.all.threads += u.threads;
        // Renderers are forked by a zygote and keep its command line.
        const QByteArray parent_command = read_file(QStringLiteral("/proc/%1/cmdline").arg(parent_of(QString::number(pid))));
        if (pid == root)
            t.browser_private_kb += u.private_kb;
        else if (parent_command.contains("--type=zygote"))
            t.renderer_private_kb += u.private_kb;
        else
            t.other_private_kb += u.private_kb;
    }
    return t;
}

// --- The soak -----------------------------------------------------------------------------------

struct Sample {
    double minutes = 0;
    TreeUsage robot;
    TreeUsage bare;
    qint64 log_bytes = 0;
    int checks = 0;
};

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

volatile std::sig_atomic_t g_stop_requested = 0;

void request_stop(int)
{
    g_stop_requested = 1;
}

QProcessEnvironment plain_environment()
{
    QProcessEnvironment plain;
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "TMPDIR"}) {
        const QString key = QLatin1String(name);
        if (here.contains(key))
            plain.insert(key, here.value(key));
    }
    plain.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (::geteuid() == 0)
        plain.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return plain;
}

class Soak : public QObject {
public:
    Soak(const Options& options, const QString& folder)
        : options_(options)
        , folder_(folder)
    {
    }

    bool start()
    {
        const QString program = QDir(folder_).filePath(QStringLiteral("rx42"));
        QFile::remove(program);
        QFile::remove(QDir(folder_).filePath(QStringLiteral("rx42.ini")));
        QByteArray settings = read_file(QStringLiteral(RX42_SOAK_SETTINGS));
        if (options_.protocol)
            settings.replace("prot=0", "prot=1");
        QFile settings_file(QDir(folder_).filePath(QStringLiteral("rx42.ini")));
        if (!QFile::copy(QStringLiteral(RX42_EXECUTABLE), program) || settings.isEmpty()
            || !settings_file.open(QIODevice::WriteOnly) || settings_file.write(settings) != settings.size()) {
            std::fprintf(stderr, "bench_soak: cannot set up %s\n", qPrintable(folder_));
            return false;
        }
        settings_file.close();
        // As a user starts it: no display, nothing prepared for the browser.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QTWEBENGINE_CHROMIUM_FLAGS",
                                 "QTWEBENGINEPROCESS_PATH", "RX42_VERBOSE"})
            environment.remove(QString::fromLatin1(name));
        robot_.setProcessEnvironment(environment);
        robot_.setWorkingDirectory(folder_);
        QObject::connect(&robot_, &QProcess::readyReadStandardOutput, this, [this]() {
            while (robot_.canReadLine()) {
                if (robot_.readLine().startsWith("Проверяем цены"))
                    ++checks_;
            }
        });
        QObject::connect(&robot_, &QProcess::readyReadStandardError, this,
                         [this]() { robot_errors_ += robot_.readAllStandardError(); });
        const int timeout = int(options_.minutes * 60) + 3600;
        robot_.start(program, {QStringLiteral("--practice"), kPageUrl, QStringLiteral("--practice-timeout"),
                               QString::number(timeout)});
        bare_.setProcessEnvironment(plain_environment());
        bare_.setStandardErrorFile(QProcess::nullDevice());
        bare_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-page"), kPageUrl});
        if (!robot_.waitForStarted(30000) || !bare_.waitForStarted(30000)) {
            std::fprintf(stderr, "bench_soak: the robot or the bare page did not start\n");
            return false;
        }
        std::printf("bench_soak: robot (%s --practice %s) in %s, protocol memo %s, beside a bare page on Qt's "
                    "defaults; %.0f min, warm-up %.0f min, a sample every %d s; load average %s\n",
                    RX42_EXECUTABLE, qPrintable(kPageUrl), qPrintable(folder_), options_.protocol ? "on" : "off",
                    options_.minutes, options_.warmup, options_.every_seconds, load_average().constData());
        std::printf("%7s %9s %9s %9s %9s %9s %5s %7s %9s %7s | %9s %9s\n", "minute", "priv_MB", "browser",
                    "renderer", "other", "pss_MB", "fds", "threads", "log_kB", "checks", "bare_priv", "bare_pss");
        std::fflush(stdout);
        clock_.start();
        sample();
        sampler_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sampler_, &QTimer::timeout, this, [this]() { sample(); });
        sampler_.start(options_.every_seconds * 1000);
        QObject::connect(&stop_check_, &QTimer::timeout, this, [this]() {
            if (g_stop_requested)
                finish(QStringLiteral("stopped early"));
        });
        stop_check_.start(250);
        QObject::connect(&robot_, &QProcess::finished, this,
                         [this]() { finish(QStringLiteral("the robot ended before the soak's time was up")); });
        return true;
    }

    int status() const { return status_; }

private:
    double minutes() const { return double(clock_.elapsed()) / 60000.0; }

    qint64 log_bytes() const
    {
        const QDir dir(folder_);
        return QFileInfo(dir.filePath(QStringLiteral("debug.log"))).size()
            + QFileInfo(dir.filePath(QStringLiteral("debug.log.1"))).size();
    }

    void sample()
    {
        Sample s;
        s.minutes = minutes();
        s.robot = tree_usage(robot_.processId());
        s.bare = tree_usage(bare_.processId());
        s.log_bytes = log_bytes();
        s.checks = checks_;
        samples_.push_back(s);
        const auto mb = [](qint64 kb) { return double(kb) / 1024.0; };
        std::printf("%7.1f %9.1f %9.1f %9.1f %9.1f %9.1f %5d %7d %9.0f %7d | %9.1f %9.1f\n", s.minutes,
                    mb(s.robot.all.private_kb), mb(s.robot.browser_private_kb), mb(s.robot.renderer_private_kb),
                    mb(s.robot.other_private_kb), mb(s.robot.all.pss_kb), s.robot.all.fds, s.robot.all.threads,
                    double(s.log_bytes) / 1024.0, s.checks, mb(s.bare.all.private_kb), mb(s.bare.all.pss_kb));
        if (!pss_reported_ && s.minutes >= options_.pss_at) {
            pss_reported_ = true;
            std::printf("PSS at %.1f min: robot %.1f MB (%d processes), bare page %.1f MB (%d processes), "
                        "robot/bare %.2f; load average %s\n",
                        s.minutes, mb(s.robot.all.pss_kb), s.robot.processes, mb(s.bare.all.pss_kb), s.bare.processes,
                        double(s.robot.all.pss_kb) / double(std::max<qint64>(1, s.bare.all.pss_kb)),
                        load_average().constData());
        }
        std::fflush(stdout);
        if (s.minutes >= options_.minutes - 0.01)
            finish(QString());
    }

    void summarize()
    {
        std::vector<double> t;
        std::vector<double> priv, browser, renderer, other, pss, fds, threads, log, bare_priv, bare_pss;
        for (const Sample& s : samples_) {
            if (s.minutes + 0.01 < options_.warmup)
                continue;
            t.push_back(s.minutes / 60.0);
            priv.push_back(double(s.robot.all.private_kb) / 1024.0);
            browser.push_back(double(s.robot.browser_private_kb) / 1024.0);
            renderer.push_back(double(s.robot.renderer_private_kb) / 1024.0);
            other.push_back(double(s.robot.other_private_kb) / 1024.0);
            pss.push_back(double(s.robot.all.pss_kb) / 1024.0);
            fds.push_back(s.robot.all.fds);
            threads.push_back(s.robot.all.threads);
            log.push_back(double(s.log_bytes) / 1024.0);
            bare_priv.push_back(double(s.bare.all.private_kb) / 1024.0);
            bare_pss.push_back(double(s.bare.all.pss_kb) / 1024.0);
        }
        if (t.size() < 2) {
            std::printf("growth per hour: too few samples after the warm-up\n");
            return;
        }
        const auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v)
                sum += x;
            return sum / double(v.size());
        };
        std::printf("growth per hour after the warm-up (%zu samples, minutes %.1f to %.1f; %d price checks in all):\n",
                    t.size(), t.front() * 60, t.back() * 60, checks_);
        std::printf("  robot private memory  %+8.2f MB/h  (%+.2f %%/h of %.1f MB; %.1f to %.1f MB)\n", slope(t, priv),
                    100.0 * slope(t, priv) / mean(priv), mean(priv), *std::min_element(priv.begin(), priv.end()),
                    *std::max_element(priv.begin(), priv.end()));
        std::printf("    browser process     %+8.2f MB/h\n", slope(t, browser));
        std::printf("    renderers           %+8.2f MB/h\n", slope(t, renderer));
        std::printf("    other processes     %+8.2f MB/h\n", slope(t, other));
        std::printf("  robot PSS             %+8.2f MB/h\n", slope(t, pss));
        std::printf("  open descriptors      %+8.2f /h\n", slope(t, fds));
        std::printf("  threads               %+8.2f /h\n", slope(t, threads));
        std::printf("  debug.log             %+8.1f kB/h\n", slope(t, log));
        std::printf("  bare page private     %+8.2f MB/h  (%+.2f %%/h of %.1f MB)\n", slope(t, bare_priv),
                    100.0 * slope(t, bare_priv) / mean(bare_priv), mean(bare_priv));
        std::printf("  bare page PSS         %+8.2f MB/h\n", slope(t, bare_pss));
    }

    void finish(const QString& why)
    {
        if (finished_)
            return;
        finished_ = true;
        sampler_.stop();
        stop_check_.stop();
        const bool robot_ran = robot_.state() == QProcess::Running;
        QObject::disconnect(&robot_, &QProcess::finished, this, nullptr);
        if (!why.isEmpty())
            std::printf("bench_soak: %s at minute %.1f\n", qPrintable(why), minutes());
        summarize();
        std::printf("load average at the end: %s\n", load_average().constData());
        status_ = robot_ran && checks_ > 0 && why.isEmpty() ? 0 : 1;
        if (!robot_ran)
            std::fprintf(stderr, "bench_soak: the robot's standard error:\n%s\n", robot_errors_.right(4000).constData());
        std::fflush(stdout);
        // The robot ends through its closing protocol; the bare page at the end of its input.
        if (robot_ran) {
            ::kill(pid_t(robot_.processId()), SIGTERM);
            if (!robot_.waitForFinished(60000))
                robot_.kill();
        }
        bare_.closeWriteChannel();
        if (!bare_.waitForFinished(30000))
            bare_.kill();
        QCoreApplication::quit();
    }

    Options options_;
    QString folder_;
    QProcess robot_;
    QProcess bare_;
    QByteArray robot_errors_;
    QElapsedTimer clock_;
    QTimer sampler_;
    QTimer stop_check_;
    std::vector<Sample> samples_;
    int checks_ = 0;
    bool pss_reported_ = false;
    bool finished_ = false;
    int status_ = 1;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--bare-page") == 0) {
        QApplication app(argc, argv);
        return run_bare_page(app, QString::fromUtf8(argv[2]));
    }
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse_options(app.arguments(), options)) {
        std::fprintf(stderr, "usage: bench_soak [--minutes N] [--warmup N] [--every SECONDS] [--pss-at N] [--folder DIR] "
                             "[--protocol]\n");
        return 2;
    }
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder = options.folder;
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    } else if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "bench_soak: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = request_stop;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    Soak soak(options, QDir(folder).absolutePath());
    if (!soak.start())
        return 1;
    app.exec();
    return soak.status();
}
