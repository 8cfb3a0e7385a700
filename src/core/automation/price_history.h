#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <functional>

namespace rx42 {

// A series of points (x: milliseconds since the epoch, y: a value) that keeps its memory bounded
// however long it runs: once it holds `capacity` points, the older half is thinned by merging
// neighbouring pairs into one point at the first one's x with the mean of their values. Recent
// points keep their full detail; the older a point, the more it has been merged. The order of x
// and the first point's x are kept.
class ThinnedSeries {
public:
    static constexpr int kDefaultCapacity = 2000;

    ThinnedSeries() : ThinnedSeries(kDefaultCapacity) {}
    explicit ThinnedSeries(int capacity);

    void append(const QPointF& point);
    const QList<QPointF>& points() const { return points_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QList<QPointF> points_;
};

// The prices of one currency over the session, as the chart tab shows them.
struct CurrencyHistory {
    ThinnedSeries sell;       // sell-side prices as they arrive
    ThinnedSeries buy;        // buy-side prices as they arrive
    ThinnedSeries spread;     // sell − buy at each check, in price units
    ThinnedSeries threshold;  // the threshold at each check, in price units
    QList<QPointF> purchases; // the price of each live purchase (the latest kMaxPurchases)
    QList<QPointF> dry_purchases;  // the price of each dry run's purchase, likewise

    static constexpr int kMaxPurchases = 1000;
};

// Per currency code ("" before the first currency change).
//
// Gaps: where nothing was read for a while (no price and no check of any currency: the robot was
// stopped, its page was gone), the chart leaves a gap instead of joining the points on both sides.
// A gap begins when a price or a check comes more than kMinGapMs, and more than kGapFactor times
// the usual time between two of them, after the one before; breaks() holds where each gap ends
// (the time of the first point after it).
class PriceHistory {
public:
    enum class Side { sell, buy };
    static constexpr qint64 kMinGapMs = 60 * 1000;
    static constexpr int kGapFactor = 4;
    static constexpr int kMaxBreaks = 1000;

    void add_price(const QString& currency, Side side, qint64 at_ms, double price);
    void add_check(const QString& currency, qint64 at_ms, double spread, double threshold);
    // A live purchase, or (dry_run) what a dry run would have bought: kept apart.
    void add_purchase(const QString& currency, qint64 at_ms, double price, bool dry_run = false);

    const QMap<QString, CurrencyHistory>& currencies() const { return currencies_; }
    const CurrencyHistory* of(const QString& currency) const;
    // The ends of the gaps, oldest first (the latest kMaxBreaks).
    const QList<double>& breaks() const { return breaks_; }

    // Called after every change, with the currency that changed.
    std::function<void(const QString& currency)> on_changed;

private:
    CurrencyHistory& history(const QString& currency);
    void changed(const QString& currency);
    // A price or a check at `at_ms`: a gap ends here when nothing came for long enough before.
    void observe(qint64 at_ms);

    QMap<QString, CurrencyHistory> currencies_;
    QList<double> breaks_;
    qint64 last_ms_ = 0;
    bool seen_ = false;
    double usual_ms_ = 0;  // a moving mean of the time between two prices or checks, gaps left out
};

// The points of a series split where a gap ends (PriceHistory::breaks): each part is drawn as a
// line of its own, and nothing joins two parts.
QList<QList<QPointF>> split_at_breaks(const QList<QPointF>& points, const QList<double>& breaks);

}  // namespace rx42
