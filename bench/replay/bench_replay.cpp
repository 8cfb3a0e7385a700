// Times the replay of the trade journal: a journal of one million buy-side checks (--checks N)
// made in a temporary folder (or --journal FILE), read, decided with the recorded settings and with another
// threshold; then the whole replay (read and decided) and a sweep over ten thresholds.

#include "core/journal/journal_replay.h"
#include "core/journal/journal_store.h"
#include "core/journal/replay_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <limits>

using namespace rx42;

namespace {

// Wall time and the process's CPU time (every thread's) since start(): on a shared machine the
// CPU time says what the work costs, the wall time what the user waits.
struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void start()
    {
        wall.start();
        cpu = std::clock();
    }
    QByteArray text() const
    {
        return QByteArray::number(wall.elapsed()) + " ms (CPU " +
               QByteArray::number(qint64((std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC)) + " ms)";
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 1000000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--checks")); at > 0 && at + 1 < args.size())
        count = args[at + 1].toInt();

    // --journal FILE: made there when missing, else used as it is (to time the replay again
    // without making a million rows again).
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.journal.sqlite"));
    if (const qsizetype at = args.indexOf(QStringLiteral("--journal")); at > 0 && at + 1 < args.size())
        path = args[at + 1];
    Stopwatch clock;
    clock.start();
    if (!QFileInfo::exists(path)) {
        // Prices that drift around 96,00 / 95,00, an order count now and then in the band.
        std::unique_ptr<JournalStore> store = JournalStore::open(path);
        const qint64 start = QDateTime(QDate(2026, 12, 1), QTime(0, 0)).toMSecsSinceEpoch();
        quint32 seed = 1;
        store->begin_batch();
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            PriceCheckRow row;
            row.currency = (i % 3 == 0) ? QStringLiteral("BNB") : QStringLiteral("ETH");
            const int sell = 9600 + int((seed >> 8) % 60);
            const int buy = 9500 + int((seed >> 16) % 60);
            row.sell_text = QStringLiteral("%1,%2").arg(sell / 100).arg(sell % 100, 2, 10, QLatin1Char('0'));
            row.buy_text = QStringLiteral("%1,%2").arg(buy / 100).arg(buy % 100, 2, 10, QLatin1Char('0'));
            row.sell_orders = QStringLiteral("12");
            row.buy_orders = QString::number(5 + (seed >> 24) % 40);
            row.threshold = QStringLiteral("1,00");
            row.fake_low = 20;
            row.fake_high = 30;
            row.decision = QStringLiteral("спред мал");
            store->add_price_check(start + qint64(i) * 3000, row);
            if (i % 100000 == 99999) {
                store->end_batch();
                store->begin_batch();
            }
        }
        store->end_batch();
    }
    std::printf("made a journal of %d checks in %s\n", count, clock.text().constData());

    QString error;
    clock.start();
    auto checks = read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    const QByteArray read_time = clock.text();
    if (!checks) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("read %zu checks: %s\n", checks->size(), read_time.constData());

    clock.start();
    ReplayResult r = replay_checks(*checks, ReplaySettings{});
    std::printf("decided with the recorded settings: %s (%zu purchases)\n", clock.text().constData(), r.purchases.size());

    ReplaySettings other;
    other.threshold = QStringLiteral("0,50");
    other.fake_low = 25;
    other.fake_high = 40;
    other.limits.max_per_hour = 5;
    other.limits.max_price.insert(QStringLiteral("ETH"), QStringLiteral("95.40"));
    clock.start();
    r = replay_checks(*checks, other);
    std::printf("decided with another threshold, band, cap and hourly limit: %s (%zu purchases)\n",
                clock.text().constData(), r.purchases.size());

    const std::size_t in_memory = checks->size();
    checks.reset();  // one copy in memory at a time

    // The whole question as the command line and the window ask it: read and decided.
    ReplayRequest request;
    request.journal = path;
    clock.start();
    const auto whole = replay_journal(request, &error);
    std::printf("replay of %zu checks, read and decided: %s (%zu purchases)\n", in_memory, clock.text().constData(),
                whole ? whole->purchases.size() : std::size_t(0));

    request.sweep = true;
    request.thresholds = *sweep_thresholds(QStringLiteral("0,10"), QStringLiteral("1,00"), QStringLiteral("0,10"));
    clock.start();
    const auto swept = replay_journal(request, &error);
    std::printf("sweep of %lld thresholds over %zu checks, journal read once: %s\n",
                qlonglong(request.thresholds.size()), in_memory, clock.text().constData());
    return 0;
}
