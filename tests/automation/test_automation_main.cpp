/*
 * Runs every automation test class in one process and returns the runner's result as the exit
 * status.
 */
#include <QCoreApplication>
#include <QTest>

#include "test_automation.h"
#include "test_page_watch.h"
#include "run_test_classes.h"

int main(int argc, char** argv)
{
    // The application object is created first so that each test class runs inside an existing
    // QCoreApplication.
    QCoreApplication app(argc, argv);
    return run_test_classes<ProtocolTest, PriceCheckTest, ScriptChannelTest, TradingCycleTest, OfferViewsTest, CurrencyRotationTest,
                            PurchaseGuardTest, TradeRecordsTest, JournalRecordsTest, PageRecoveryTest,
                            ReadingWatchdogTest, JournalReplayTest>(argc, argv);
}
