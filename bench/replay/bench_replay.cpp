// Times the replay of the trade journal: a journal of one million buy-side checks (--checks N)
// made in a temporary folder, read once, decided with the recorded settings, with another
// threshold, and swept over ten thresholds.

#include "core/journal/journal_replay.h"
#include "core/journal/journal_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

using namespace rx42;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 1000000;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--checks")); at > 0 && at + 1 < args.size())
        count = args[at + 1].toInt();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.journal.sqlite"));
    QElapsedTimer clock;
    clock.start();
    {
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
    std::printf("made a journal of %d checks in %.1f s\n", count, clock.elapsed() / 1000.0);

    QString error;
    clock.restart();
    auto checks = read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    const qint64 read_ms = clock.elapsed();
    if (!checks) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("read %zu checks: %lld ms\n", checks->size(), read_ms);

    clock.restart();
    ReplayResult r = replay_checks(*checks, ReplaySettings{});
    std::printf("decided with the recorded settings: %lld ms (%zu purchases)\n", clock.elapsed(), r.purchases.size());

    ReplaySettings other;
    other.threshold = QStringLiteral("0,50");
    other.fake_low = 25;
    other.fake_high = 40;
    other.limits.max_per_hour = 5;
    other.limits.max_price.insert(QStringLiteral("ETH"), QStringLiteral("95.40"));
    clock.restart();
    r = replay_checks(*checks, other);
    std::printf("decided with another threshold, band, cap and hourly limit: %lld ms (%zu purchases)\n",
                clock.elapsed(), r.purchases.size());

    const std::size_t in_memory = checks->size();
    checks.reset();  // one copy in memory at a time
    const QStringList thresholds = *sweep_thresholds(QStringLiteral("0,10"), QStringLiteral("1,00"), QStringLiteral("0,10"));
    clock.restart();
    const auto sweep = read_recorded_checks(path, 0, std::numeric_limits<qint64>::max(), &error);
    const std::vector<ReplayResult> swept = sweep_checks(*sweep, ReplaySettings{}, thresholds);
    std::printf("sweep of 10 thresholds over %zu checks, journal read once: %lld ms\n", in_memory, clock.elapsed());
    return 0;
}
