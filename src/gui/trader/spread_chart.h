#pragma once

#include <QImage>
#include <QWidget>

class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace rx42 {

struct CurrencyHistory;

// The chart of one currency's prices over the session (Qt Charts): sell-side and buy-side prices
// on the left axis, the spread and the threshold (both in price units) on the right one, each
// live purchase marked at its price, and apart from them what a dry run would have bought.
// show_history() replaces what it shows; the series hold what the
// history holds, which stays bounded however long the robot runs.
//
// The chart itself (a Qt Charts view, its scene and series) is made by the first show_history():
// a robot left running with the chart never looked at does not carry it (about 2.4 MB). Until
// then the accessors below return null. shown() says the widget has come into sight, so its owner
// can bring it up to date then instead of redrawing it unseen at every price.
class SpreadChart final : public QWidget {
    Q_OBJECT
public:
    explicit SpreadChart(QWidget* parent = nullptr);

    // Shows `history` (null: nothing) under the title `currency`.
    void show_history(const QString& currency, const CurrencyHistory* history);

    // The chart as an image: as shown on the screen, or, while its tab is not in front, drawn at
    // its size but at least 1000 x 560. Null before the first show_history().
    QImage image();

    bool made() const { return view_ != nullptr; }

    QLineSeries* sell() const { return sell_; }
    QLineSeries* buy() const { return buy_; }
    QLineSeries* spread() const { return spread_; }
    QLineSeries* threshold() const { return threshold_; }
    QScatterSeries* purchases() const { return purchases_; }
    QScatterSeries* dry_purchases() const { return dry_purchases_; }
    QDateTimeAxis* time_axis() const { return time_axis_; }
    QValueAxis* price_axis() const { return price_axis_; }
    QValueAxis* spread_axis() const { return spread_axis_; }

signals:
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void make();

    QChartView* view_ = nullptr;
    QLineSeries* sell_ = nullptr;
    QLineSeries* buy_ = nullptr;
    QLineSeries* spread_ = nullptr;
    QLineSeries* threshold_ = nullptr;
    QScatterSeries* purchases_ = nullptr;
    QScatterSeries* dry_purchases_ = nullptr;
    QDateTimeAxis* time_axis_ = nullptr;
    QValueAxis* price_axis_ = nullptr;
    QValueAxis* spread_axis_ = nullptr;
};

}  // namespace rx42
