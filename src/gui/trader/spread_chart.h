#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace rx42 {

struct CurrencyHistory;

// The chart of one currency's prices over the session (Qt Charts): sell-side and buy-side prices
// on the left axis, the spread and the threshold (both in price units) on the right one, each
// live purchase marked at its price, and apart from them what a dry run would have bought. show_history() replaces what it shows; the series hold what the
// history holds, which stays bounded however long the robot runs. Where nothing was read for a
// while (PriceHistory::breaks) a line is not drawn across: each line is made of parts, one series
// each (the first one named in the legend), and a part of one point shows as a point.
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
    // `breaks`: where gaps end (PriceHistory::breaks).
    void show_history(const QString& currency, const CurrencyHistory* history, const QList<double>& breaks = {});

    // The chart as an image: as shown on the screen, or, while its tab is not in front, drawn at
    // its size but at least 1000 x 560. Null before the first show_history().
    QImage image();

    bool made() const { return view_ != nullptr; }

    // The lines; each accessor gives a line's first part, which holds all its points when there
    // is no gap.
    enum class Line { sell, buy, spread, threshold };
    QLineSeries* sell() const { return parts_[int(Line::sell)].front(); }
    QLineSeries* buy() const { return parts_[int(Line::buy)].front(); }
    QLineSeries* spread() const { return parts_[int(Line::spread)].front(); }
    QLineSeries* threshold() const { return parts_[int(Line::threshold)].front(); }
    // The parts of a line that hold points, in order.
    QList<QLineSeries*> parts(Line line) const;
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
    QLineSeries* add_part(Line line);
    void show_line(Line line, const QList<QPointF>& points, const QList<double>& breaks);

    QChartView* view_ = nullptr;
    // Per line its parts; the first is made with the chart and stays.
    std::vector<QLineSeries*> parts_[4];
    QScatterSeries* purchases_ = nullptr;
    QScatterSeries* dry_purchases_ = nullptr;
    QDateTimeAxis* time_axis_ = nullptr;
    QValueAxis* price_axis_ = nullptr;
    QValueAxis* spread_axis_ = nullptr;
};

}  // namespace rx42
