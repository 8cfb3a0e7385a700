#pragma once

#include <QChartView>
#include <QImage>

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace rx42 {

struct CurrencyHistory;

// The chart of one currency's prices over the session (Qt Charts): sell-side and buy-side prices
// on the left axis, the spread and the threshold (both in price units) on the right one, each
// purchase marked at its price. show_history() replaces what it shows; the series hold what the
// history holds, which stays bounded however long the robot runs.
class SpreadChart final : public QChartView {
    Q_OBJECT
public:
    explicit SpreadChart(QWidget* parent = nullptr);

    // Shows `history` (null: nothing) under the title `currency`.
    void show_history(const QString& currency, const CurrencyHistory* history);

    // The chart as an image: as shown on the screen, or, while its tab is not in front, drawn at
    // its size but at least 1000 x 560.
    QImage image();

    QLineSeries* sell() const { return sell_; }
    QLineSeries* buy() const { return buy_; }
    QLineSeries* spread() const { return spread_; }
    QLineSeries* threshold() const { return threshold_; }
    QScatterSeries* purchases() const { return purchases_; }
    QDateTimeAxis* time_axis() const { return time_axis_; }
    QValueAxis* price_axis() const { return price_axis_; }
    QValueAxis* spread_axis() const { return spread_axis_; }

private:
    QLineSeries* sell_;
    QLineSeries* buy_;
    QLineSeries* spread_;
    QLineSeries* threshold_;
    QScatterSeries* purchases_;
    QDateTimeAxis* time_axis_;
    QValueAxis* price_axis_;
    QValueAxis* spread_axis_;
};

}  // namespace rx42
