// Peak memory of the practice run on pages that misbehave: the built program, copied into a
// folder of its own with the example practice settings, runs `rx42 --practice URL
// --practice-timeout S` on each page, served from loopback by this process. The spread is too
// narrow to buy, so every run lasts its whole timeout.
//
//   bench_hostile_pages [--seconds S] [--program PATH] [PAGE...]     (default 20 s, every page)
//
// Every 100 ms it sums the proportional set size (Pss of smaps_rollup) of the program's process
// tree and keeps the peak; it also takes the browser process's own peak resident size (VmHWM).
// Prints per page: the peaks (MB), the exit status and how long after its timeout the program
// ended. Exit status 0 when every run ended by itself, 1 when one had to be killed, 2 for a bad
// command line.

#include "fixture_server.h"
#include "hostile_pages.h"
#include "program_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QVector>

#include <cstdio>

using namespace rx42::testing;

namespace {

struct Page {
    const char* name;
    QString query;
    QString script;
};

QVector<Page> pages()
{
    return {
        {"practice page", kNarrowSpread, QString()},
        {"empty buy price", kEmptyBuyPrice, QString()},
        {"console noise", kNarrowSpread + kNumberNoise, QString()},
        {"alert loop", kNarrowSpread, dialog_loop(QStringLiteral("alert"))},
        {"confirm loop", kNarrowSpread, dialog_loop(QStringLiteral("confirm"))},
        {"prompt loop", kNarrowSpread, dialog_loop(QStringLiteral("prompt"))},
        {"print loop", kNarrowSpread, kPrintLoop},
        {"pop-up loop", kNarrowSpread, kPopupLoop},
        {"50 MB answer", kNarrowSpread, kHugeAnswer},
    };
}

// A number of kB from a "Name:   1234 kB" line of a /proc file.
qint64 field_kb(const QByteArray& text, const QByteArray& name)
{
    const int at = text.indexOf("\n" + name + ':');
    if (at < 0)
        return 0;
    const QByteArray rest = text.mid(at + name.size() + 2, 40).trimmed();
    return rest.left(rest.indexOf(' ')).toLongLong();
}

QByteArray read_proc(qint64 pid, const char* file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? "\n" + f.readAll() : QByteArray();
}

// The process and every process below it.
QVector<qint64> process_tree(qint64 root)
{
    QHash<qint64, QVector<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = read_proc(pid, "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    QVector<qint64> tree{root};
    for (int i = 0; i < tree.size(); ++i)
        tree += children.value(tree.at(i));
    return tree;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 20;
    QString program = QStringLiteral(RX42_EXECUTABLE);
    QStringList chosen;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args.at(++i).toInt(&ok);
        else if (args.at(i) == QLatin1String("--program") && i + 1 < args.size())
            program = args.at(++i);
        else if (args.at(i).startsWith(QLatin1String("--")))
            ok = false;
        else
            chosen << args.at(i);
        if (!ok || seconds <= 0) {
            std::fprintf(stderr, "usage: bench_hostile_pages [--seconds S] [--program PATH] [PAGE...]\n");
            return 2;
        }
    }

    QFile practice(QStringLiteral(RX42_PRACTICE_PAGE));
    FixtureServer server;
    if (!practice.open(QIODevice::ReadOnly) || !server.start()) {
        std::fprintf(stderr, "cannot read the practice page or serve it\n");
        return 2;
    }
    const QByteArray practice_page = practice.readAll();

    std::printf("%-16s %14s %14s %6s %14s\n", "page", "tree PSS (MB)", "VmHWM (MB)", "exit", "end - timeout");
    int status = 0;
    for (const Page& page : pages()) {
        if (!chosen.isEmpty() && !chosen.contains(QLatin1String(page.name)))
            continue;
        const QString path = QStringLiteral("/%1.html").arg(QString::fromLatin1(page.name).replace(u' ', u'-'));
        server.set_page(path, with_script(practice_page, page.script));
        ProgramRun run;
        if (!run.prepare(program, QStringLiteral(RX42_PRACTICE_SETTINGS))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(program));
            return 2;
        }
        run.start({QStringLiteral("--practice"), server.url(path).toString() + u'?' + page.query,
                   QStringLiteral("--practice-timeout"), QString::number(seconds)});
        const qint64 root = run.pid();
        qint64 peak_pss_kb = 0;
        qint64 hwm_kb = 0;
        QElapsedTimer clock;
        clock.start();
        const qint64 limit_ms = (seconds + 60) * 1000LL;
        while (run.running() && clock.elapsed() < limit_ms) {
            qint64 pss_kb = 0;
            for (qint64 pid : process_tree(root))
                pss_kb += field_kb(read_proc(pid, "smaps_rollup"), "Pss");
            peak_pss_kb = qMax(peak_pss_kb, pss_kb);
            hwm_kb = qMax(hwm_kb, field_kb(read_proc(root, "status"), "VmHWM"));
            ProgramRun::wait(100);
        }
        const bool ended = run.wait_for_end(limit_ms);
        status |= ended ? 0 : 1;
        std::printf("%-16s %14.0f %14.0f %6d %12.1f s\n", page.name, peak_pss_kb / 1024.0, hwm_kb / 1024.0,
                    run.exit_code(), run.elapsed_ms() / 1000.0 - seconds);
        std::fflush(stdout);
    }
    return status;
}
