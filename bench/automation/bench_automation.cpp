// Hot paths of an unattended robot: protocol lines (it runs for days, so a line must cost the same
// however many came before) and the handling of one console answer, without and with the trade
// journal (a file in a folder made in the current directory, so on the disk the program runs
// from), and the confirming click's row, which is synced to disk.

#include "core/automation/trading_automation.h"
#include "core/common/simulated_scheduler.h"
#include "plain_trading_controls.h"
#include "core/settings/protocol.h"
#include "test_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

using namespace rx42;
using namespace rx42::testing;

namespace {

class NullPage final : public Page {
public:
    void execute_in_main_frame(const QString&) override {}
    quint64 execute_for_answer(const QString&) override { return ++scripts_; }
    void execute_as_typed(const QString&) override {}

private:
    quint64 scripts_ = 0;
};

const QDateTime kNow(QDate(2021, 3, 17), QTime(9, 5, 7));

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
    SimulatedScheduler clock;
    NullPage page;
    PlainTradingControls ui;
    TestDialogs dialogs;
    TradingAutomation robot(clock, page, ui.controls(), dialogs, {}, {}, [] { return kNow; });
    ui.e_porog.set_text("0,50");
    for (auto _ : state) {
        ui.e_cell_price.set_text("96,00");
        robot.wait_buy_price = true;
        robot.Chromium1ConsoleMessage(QStringLiteral("95,00"));
    }
}
BENCHMARK(BM_buy_side_answer);

QString journal_folder_template()
{
    return QDir::current().filePath(QStringLiteral("bench-journal-XXXXXX"));
}

// One protocol line with the journal, after state.range(0) lines: the row is written (to the
// write-ahead log, not synced) before the line is shown.
void BM_writelog_with_journal_after_lines(benchmark::State& state)
{
    QTemporaryDir dir(journal_folder_template());
    SimulatedScheduler clock;
    NullPage page;
    PlainTradingControls ui;
    ui.chbx_prot.set_checked(true);
    TestDialogs dialogs;
    TradingAutomation robot(clock, page, ui.controls(), dialogs, {}, {}, [] { return kNow; });
    robot.attach_journal(JournalStore::open(dir.filePath(QStringLiteral("rx42.journal.sqlite"))));
    if (!robot.journal_store()->is_open())
        state.SkipWithError(qPrintable(robot.journal_store()->error()));
    for (int i = 0; i < state.range(0); ++i)
        robot.writelog(QStringLiteral("Фейк-контроль - 12"));
    for (auto _ : state)
        robot.writelog(QStringLiteral("Проверяем цены - продажа=96,00 покупка=95,00"));
}
BENCHMARK(BM_writelog_with_journal_after_lines)->Arg(1)->Arg(100000);

// One buy-side answer with the journal: its protocol line and its price check row. The spread
// is too small, as in nearly every check of a day.
void BM_buy_side_answer_with_journal(benchmark::State& state)
{
    QTemporaryDir dir(journal_folder_template());
    SimulatedScheduler clock;
    NullPage page;
    PlainTradingControls ui;
    ui.chbx_prot.set_checked(true);
    TestDialogs dialogs;
    TradingAutomation robot(clock, page, ui.controls(), dialogs, {}, {}, [] { return kNow; });
    robot.attach_journal(JournalStore::open(dir.filePath(QStringLiteral("rx42.journal.sqlite"))));
    ui.e_porog.set_text("5,00");
    for (auto _ : state) {
        ui.e_cell_price.set_text("96,00");
        robot.wait_buy_price = true;
        robot.Chromium1ConsoleMessage(QStringLiteral("95,00"));
    }
}
BENCHMARK(BM_buy_side_answer_with_journal);

// The confirming click's row, synced to disk before the click (fsync of the write-ahead log).
void BM_confirming_click_row(benchmark::State& state)
{
    QTemporaryDir dir(journal_folder_template());
    auto journal = JournalStore::open(dir.filePath(QStringLiteral("rx42.journal.sqlite")));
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
