#include "core/automation/price_history.h"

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

void PriceHistory::add_price(const QString& currency, Side side, qint64 at_ms, double price)
{
    CurrencyHistory& h = history(currency);
    (side == Side::sell ? h.sell : h.buy).append(QPointF(double(at_ms), price));
    changed(currency);
}

void PriceHistory::add_check(const QString& currency, qint64 at_ms, double spread, double threshold)
{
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
    if (it == currencies_.end())
        it = currencies_.insert(currency, CurrencyHistory{});
    return *it;
}

void PriceHistory::changed(const QString& currency)
{
    if (on_changed)
        on_changed(currency);
}

}  // namespace rx42
