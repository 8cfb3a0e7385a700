/*
 * Keeps the chart's price, spread and threshold series for each currency in bounded memory, and
 * marks the gaps where nothing was read. add_price and add_check first pass their time through
 * observe, which detects a gap against a moving mean of the usual interval. They then append to
 * the currency's series, which history creates on first use. add_purchase skips observe, so
 * purchases neither end a gap nor shift the usual interval. Every change ends in changed, which
 * calls on_changed if it is set, and split_at_breaks cuts a series into the parts the chart draws
 * separately.
 */
#include "core/automation/price_history.h"

#include <algorithm>

namespace rx42 {

ThinnedSeries::ThinnedSeries(int capacity)
    : capacity_(qMax(4, capacity))
{
    points_.reserve(capacity_);
}

void ThinnedSeries::append(const QPointF& point)
{
    if (points_.size() >= capacity_) {
        // Merge the older half pairwise: `half` points become half / 2.
        const qsizetype half = (points_.size() / 2) & ~qsizetype(1);
        QList<QPointF> thinned;
        thinned.reserve(capacity_);
        // A merged point starts where its pair started, so the series keeps its first moment.
        for (qsizetype i = 0; i < half; i += 2)
            thinned.append(QPointF(points_.at(i).x(), (points_.at(i).y() + points_.at(i + 1).y()) / 2.0));
        for (qsizetype i = half; i < points_.size(); ++i)
            thinned.append(points_.at(i));
        points_.swap(thinned);
    }
    points_.append(point);
}

void PriceHistory::observe(qint64 at_ms)
{
    // A time earlier than the last one neither opens a gap nor changes the mean, but it still
    // becomes the new reference below.
    if (seen_ && at_ms >= last_ms_) {
        const double since = double(at_ms - last_ms_);
        // With a usual interval of 5 s, the limit is the 60 s floor; with 30 s, it is 120 s.
        if (since > std::max(double(kMinGapMs), kGapFactor * usual_ms_)) {
            breaks_.append(double(at_ms));
            if (breaks_.size() > kMaxBreaks)
                breaks_.removeFirst();
        } else if (since >= 1000) {
            // (A check comes with the price it checks: only the time between reads counts.)
            usual_ms_ = usual_ms_ == 0 ? since : 0.9 * usual_ms_ + 0.1 * since;
        }
    }
    seen_ = true;
    last_ms_ = at_ms;
}

void PriceHistory::add_price(const QString& currency, Side side, qint64 at_ms, double price)
{
    observe(at_ms);
    CurrencyHistory& h = history(currency);
    (side == Side::sell ? h.sell : h.buy).append(QPointF(double(at_ms), price));
    changed(currency);
}

void PriceHistory::add_check(const QString& currency, qint64 at_ms, double spread, double threshold)
{
    observe(at_ms);
    CurrencyHistory& h = history(currency);
    h.spread.append(QPointF(double(at_ms), spread));
    h.threshold.append(QPointF(double(at_ms), threshold));
    changed(currency);
}

void PriceHistory::add_purchase(const QString& currency, qint64 at_ms, double price, bool dry_run)
{
    CurrencyHistory& h = history(currency);
    QList<QPointF>& purchases = dry_run ? h.dry_purchases : h.purchases;
    purchases.append(QPointF(double(at_ms), price));
    while (purchases.size() > CurrencyHistory::kMaxPurchases)
        purchases.removeFirst();
    changed(currency);
}

const CurrencyHistory* PriceHistory::of(const QString& currency) const
{
    const auto it = currencies_.constFind(currency);
    return it == currencies_.cend() ? nullptr : &*it;
}

CurrencyHistory& PriceHistory::history(const QString& currency)
{
    auto it = currencies_.find(currency);
    // Creates the entry on first use; of() only looks it up and returns null for an unknown
    // currency.
    if (it == currencies_.end())
        it = currencies_.insert(currency, CurrencyHistory{});
    return *it;
}

void PriceHistory::changed(const QString& currency)
{
    if (on_changed)
        on_changed(currency);
}

QList<QList<QPointF>> split_at_breaks(const QList<QPointF>& points, const QList<double>& breaks)
{
    QList<QList<QPointF>> parts;
    if (points.isEmpty())
        return parts;
    parts.append(QList<QPointF>{});
    qsizetype next_break = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF& p = points.at(i);
        // A break between the point before and this one starts a new part.
        bool split = false;
        // Assumes points and breaks are both sorted by x. A break at or before the first point is
        // passed over without a split, and several breaks between two points open only one new
        // part. Points at 0, 10 and 100 with a break at 100 give [0, 10] and [100].
        while (next_break < breaks.size() && breaks.at(next_break) <= p.x()) {
            split = split || (i > 0 && breaks.at(next_break) > points.at(i - 1).x());
            ++next_break;
        }
        if (split)
            parts.append(QList<QPointF>{});
        parts.last().append(p);
    }
    return parts;
}

}  // namespace rx42
