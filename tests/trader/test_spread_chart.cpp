// The chart tab's chart on a price history the test makes: a gap in which nothing was read is
// left as a gap, each line drawn in parts that are named once in the legend.

#include "core/automation/price_history.h"
#include "gui/trader/spread_chart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTest>

using namespace rx42;

class SpreadChartTest : public QObject {
    Q_OBJECT
private slots:
    void gaps_stay_gaps();
};

void SpreadChartTest::gaps_stay_gaps()
{
    PriceHistory history;
    qint64 at = 1700000000000;
    const auto read = [&](int count) {
        for (int i = 0; i < count; ++i, at += 5000) {
            history.add_price("ETH", PriceHistory::Side::sell, at, 96.0 + i % 3);
            history.add_price("ETH", PriceHistory::Side::buy, at, 95.0);
            history.add_check("ETH", at, 1.0 + i % 3, 0.5);
        }
    };
    read(10);
    at += 30 * 60 * 1000;  // half an hour stopped
    read(1);               // one check, then stopped again
    at += 30 * 60 * 1000;
    read(10);

    SpreadChart chart;
    chart.resize(900, 500);
    chart.show();
    chart.show_history("ETH", history.of("ETH"), history.breaks());

    const CurrencyHistory& eth = *history.of("ETH");
    for (const auto& [line, points] : {std::pair{SpreadChart::Line::sell, &eth.sell}, std::pair{SpreadChart::Line::buy, &eth.buy},
                                       std::pair{SpreadChart::Line::spread, &eth.spread},
                                       std::pair{SpreadChart::Line::threshold, &eth.threshold}}) {
        const QList<QLineSeries*> parts = chart.parts(line);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0]->count(), 10);
        QCOMPARE(parts[1]->count(), 1);
        QVERIFY(parts[1]->pointsVisible());  // a lone point shows as a point
        QVERIFY(!parts[0]->pointsVisible());
        QList<QPointF> drawn;
        for (QLineSeries* part : parts)
            drawn += part->points();
        QCOMPARE(drawn, points->points());
    }
    // The legend names each line once, and the purchases (once the chart made in sight is shown).
    const auto named = [&chart]() {
        QStringList labels;
        for (QLegendMarker* marker : chart.sell()->chart()->legend()->markers()) {
            if (marker->isVisible())
                labels << marker->label();
        }
        return labels;
    };
    QTRY_COMPARE(named(), (QStringList{"продажа", "покупка", "спред", "порог", "покупки", "пробный прогон"}));

    // Without the gaps a history is one part per line again, the parts made before left empty.
    PriceHistory steady;
    at = 1700000000000;
    for (int i = 0; i < 5; ++i, at += 5000)
        steady.add_price("ETH", PriceHistory::Side::sell, at, 96.0);
    chart.show_history("ETH", steady.of("ETH"), steady.breaks());
    QCOMPARE(chart.parts(SpreadChart::Line::sell).size(), 1);
    QCOMPARE(chart.sell()->count(), 5);
    QVERIFY(chart.parts(SpreadChart::Line::buy).isEmpty());
}

QTEST_MAIN(SpreadChartTest)
#include "test_spread_chart.moc"
