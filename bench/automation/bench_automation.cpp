// Hot paths of an unattended robot: protocol lines (it runs for days, so a line must cost the same
// however many came before) and the handling of one console answer, without and with the trade
// journal (a file in a folder made in the current directory, so on the disk the program runs
// from), and the confirming click's row, which is synced to disk.

#include "core/automation/trading_automation.h"
#include "core/common/simulated_scheduler.h"
#include "core/journal/journal_store.h"
#include "plain_trading_controls.h"
#include "core/settings/protocol.h"
#include "null_page.h"
#include "test_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QDateTime kNow(QDate(2021, 3, 17), QTime(9, 5, 7));

// A folder for the journal, made in the current directory (so on the disk the benchmark runs
// from) and removed with the object.
class JournalFolder {
public:
    std::unique_ptr<JournalStore> open() const
    {
        return JournalStore::open(dir_.filePath(QStringLiteral("rx42.journal.sqlite")));
    }

private:
    QTemporaryDir dir_{QDir::current().filePath(QStringLiteral("bench-journal-XXXXXX"))};
};

// A journal that did not open hands its reason to the benchmark, which then skips its loop.
void skip_unless_open(benchmark::State& state, const JournalStore& journal)
{
    if (!journal.is_open())
        state.SkipWithError(qPrintable(journal.error()));
}

// The robot on simulated time, plain controls and a page that answers nothing. With the journal,
// the protocol memo is on as well; the journal's folder outlives the robot.
struct BenchRobot {
    enum class Journal { off, on };

    BenchRobot(benchmark::State& state, Journal journal)
    {
        if (journal == Journal::off)
            return;
        ui.chbx_prot.set_checked(true);
        robot.attach_journal(folder.open());
        skip_unless_open(state, *robot.journal_store());
    }

    // One buy-side answer through the routing and the check, the sell-side price shown.
    void buy_side_answer()
    {
        ui.e_cell_price.set_text("96,00");
        robot.wait_buy_price = true;
        robot.take_console_line(QStringLiteral("95,00"));
    }

    JournalFolder folder;
    SimulatedScheduler clock;
    NullPage page;
    PlainTradingControls ui;
    TestDialogs dialogs;
    TradingAutomation robot{clock, page, ui.controls(), dialogs, {}, {}, [] { return kNow; }};
};

// Cost of one protocol line after state.range(0) lines, with the protocol memo on.
void BM_writelog_after_lines(benchmark::State& state)
{
    PlainText e_message;
    PlainCheck chbx_prot(true);
    PlainLog mmo_log;
    Protocol protocol(e_message, chbx_prot, mmo_log, [] { return kNow; });
    for (int i = 0; i < state.range(0); ++i)
        protocol.writelog(QStringLiteral("Фейк-контроль - 12"));
    for (auto _ : state)
        protocol.writelog(QStringLiteral("Проверяем цены - продажа=96,00 покупка=95,00"));
}
BENCHMARK(BM_writelog_after_lines)->Arg(1)->Arg(100000);

// One buy-side answer through the routing and the check, ending in a purchase decision.
void BM_buy_side_answer(benchmark::State& state)
{
    BenchRobot b(state, BenchRobot::Journal::off);
    b.ui.e_threshold.set_text("0,50");
    for (auto _ : state)
        b.buy_side_answer();
}
BENCHMARK(BM_buy_side_answer);

// One protocol line with the journal, after state.range(0) lines: the row is written (to the
// write-ahead log, not synced) before the line is shown.
void BM_writelog_with_journal_after_lines(benchmark::State& state)
{
    BenchRobot b(state, BenchRobot::Journal::on);
    for (int i = 0; i < state.range(0); ++i)
        b.robot.writelog(QStringLiteral("Фейк-контроль - 12"));
    for (auto _ : state)
        b.robot.writelog(QStringLiteral("Проверяем цены - продажа=96,00 покупка=95,00"));
}
BENCHMARK(BM_writelog_with_journal_after_lines)->Arg(1)->Arg(100000);

// One buy-side answer with the journal: its protocol line and its price check row. The spread
// is too small, as in nearly every check of a day.
void BM_buy_side_answer_with_journal(benchmark::State& state)
{
    BenchRobot b(state, BenchRobot::Journal::on);
    b.ui.e_threshold.set_text("5,00");
    for (auto _ : state)
        b.buy_side_answer();
}
BENCHMARK(BM_buy_side_answer_with_journal);

// The confirming click's row, synced to disk before the click (fsync of the write-ahead log).
void BM_confirming_click_row(benchmark::State& state)
{
    const JournalFolder folder;
    const std::unique_ptr<JournalStore> journal = folder.open();
    skip_unless_open(state, *journal);
    qint64 at = kNow.toMSecsSinceEpoch();
    for (auto _ : state)
        journal->add_purchase_step(++at, PurchaseStep::confirm, QStringLiteral("ETH"), QStringLiteral("95.00"),
                                   QStringLiteral("1.00"));
}
BENCHMARK(BM_confirming_click_row)->UseRealTime();

}  // namespace

// The journal's SQLite driver is a Qt plugin: it wants the application object.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
