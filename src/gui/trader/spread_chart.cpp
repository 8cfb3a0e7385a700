/*
 * Draws one currency's prices with Qt Charts, building the view, axes and series only on the first
 * show_history() call. show_history() hands each of the four lines to show_line(), which splits
 * the points at the breaks and gives each piece its own series. add_part() makes those series and
 * attaches them to the time axis and to the price or the spread axis. The purchase marks go to the
 * two scatter series. The axes are then set from the ranges the points cover, gathered by Range
 * and widened by fit(). image() grabs the view on screen or, while the widget is hidden, renders
 * the chart scene at a fixed minimum size.
 */
#include "gui/trader/spread_chart.h"

#include "core/automation/price_history.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace rx42 {

namespace {

// Collects the smallest and largest of one coordinate over any number of point lists.
struct Range {
    // Starts inverted (low above high) so that empty() is true until a point is taken.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    // `x` picks the coordinate: for (1,5) and (2,3) with x false, low becomes 3 and high becomes
    // 5.
    void take(const QList<QPointF>& points, bool x)
    {
        for (const QPointF& p : points) {
            low = std::min(low, x ? p.x() : p.y());
            high = std::max(high, x ? p.x() : p.y());
        }
    }
    bool empty() const { return low > high; }
};

// A value axis around `range` with a margin, never collapsed to a line.
void fit(QValueAxis* axis, Range range, double fallback_low, double fallback_high)
{
    // No points at all: the caller's fallback range, 0 to 1 in every call here.
    if (range.empty()) {
        axis->setRange(fallback_low, fallback_high);
        return;
    }
    const double span = range.high - range.low;
    // The margin is 8% of the span, e.g. 2.0 to 4.0 gets 0.16 each side. A single value gets 0.1%
    // of its size but at least 0.01, so 100 shows as 99.9 to 100.1 and 0 as -0.01 to 0.01.
    const double margin = span > 0 ? span * 0.08 : std::max(std::abs(range.high) * 0.001, 0.01);
    axis->setRange(range.low - margin, range.high + margin);
}

struct LineLook {
    const char* name;
    QColor colour;
    Qt::PenStyle style;
};

// Name, colour and pen style of each line; only the threshold is dashed.
LineLook look_of(SpreadChart::Line line)
{
    switch (line) {
    case SpreadChart::Line::sell:
        return {"продажа", QColor(0xf6, 0x46, 0x5d), Qt::SolidLine};
    case SpreadChart::Line::buy:
        return {"покупка", QColor(0x0e, 0xcb, 0x81), Qt::SolidLine};
    case SpreadChart::Line::spread:
        return {"спред", QColor(0x1e, 0x6f, 0xd9), Qt::SolidLine};
    case SpreadChart::Line::threshold:
        // The threshold falls out of the switch, so its look is also the one returned for any
        // value outside the four.
        break;
    }
    return {"порог", QColor(0x70, 0x7a, 0x8a), Qt::DashLine};
}

}  // namespace

// The layout stays empty until make() adds the view, so an unseen chart carries no Qt Charts
// objects.
SpreadChart::SpreadChart(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(300, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void SpreadChart::showEvent(QShowEvent* event)
{
    // The base handler runs first, so the widget counts as visible when the owner reacts to
    // shown() and redraws.
    QWidget::showEvent(event);
    emit shown();
}

void SpreadChart::make()
{
    // The chart is handed to the view, and the axes and series below are children of the chart.
    view_ = new QChartView(new QChart, this);
    view_->setObjectName(QStringLiteral("chart_view"));
    layout()->addWidget(view_);
    QChart* c = view_->chart();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->legend()->setAlignment(Qt::AlignBottom);

    // The axes must exist before add_part(), which attaches every series to them.
    time_axis_ = new QDateTimeAxis(c);
    time_axis_->setFormat(QStringLiteral("HH:mm:ss"));
    time_axis_->setTickCount(6);
    price_axis_ = new QValueAxis(c);
    price_axis_->setTitleText(QStringLiteral("цена"));
    price_axis_->setLabelFormat(QStringLiteral("%.2f"));
    spread_axis_ = new QValueAxis(c);
    spread_axis_->setTitleText(QStringLiteral("спред и порог"));
    spread_axis_->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(time_axis_, Qt::AlignBottom);
    c->addAxis(price_axis_, Qt::AlignLeft);
    c->addAxis(spread_axis_, Qt::AlignRight);

    // This makes the first part of each line; the sell()/buy()/spread()/threshold() accessors call
    // front() on these and rely on them staying.
    for (const Line line : {Line::sell, Line::buy, Line::spread, Line::threshold})
        add_part(line);
    purchases_ = new QScatterSeries(c);
    purchases_->setName(QStringLiteral("покупки"));
    purchases_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    purchases_->setMarkerSize(11);
    purchases_->setColor(QColor(0xf0, 0xb9, 0x0b));
    purchases_->setBorderColor(QColor(0x18, 0x1a, 0x20));
    c->addSeries(purchases_);
    purchases_->attachAxis(time_axis_);
    purchases_->attachAxis(price_axis_);
    // What a dry run would have bought: another mark, hollow, never taken for a purchase.
    dry_purchases_ = new QScatterSeries(c);
    dry_purchases_->setName(QStringLiteral("пробный прогон"));
    dry_purchases_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dry_purchases_->setMarkerSize(11);
    dry_purchases_->setColor(Qt::transparent);
    dry_purchases_->setBorderColor(QColor(0x8a, 0x2b, 0xe2));
    dry_purchases_->setPen(QPen(QColor(0x8a, 0x2b, 0xe2), 2));
    c->addSeries(dry_purchases_);
    dry_purchases_->attachAxis(time_axis_);
    dry_purchases_->attachAxis(price_axis_);
    view_->setRenderHint(QPainter::Antialiasing);
}

QLineSeries* SpreadChart::add_part(Line line)
{
    QChart* c = view_->chart();
    const LineLook look = look_of(line);
    auto* series = new QLineSeries(c);
    series->setName(QString::fromUtf8(look.name));
    QPen pen(look.colour);
    // Solid lines are drawn at 1.6, the dashed threshold thinner at 1.2.
    pen.setWidthF(look.style == Qt::SolidLine ? 1.6 : 1.2);
    pen.setStyle(look.style);
    series->setPen(pen);
    series->setMarkerSize(5);
    c->addSeries(series);
    series->attachAxis(time_axis_);
    // Spread and threshold share the right axis; sell and buy prices use the left one.
    series->attachAxis(line == Line::spread || line == Line::threshold ? spread_axis_ : price_axis_);
    std::vector<QLineSeries*>& parts = parts_[int(line)];
    // Only the first part of a line is named in the legend.
    if (!parts.empty()) {
        // Later parts keep their series name but lose their legend marker, so each line has one
        // legend entry.
        for (QLegendMarker* marker : c->legend()->markers(series))
            marker->setVisible(false);
    }
    parts.push_back(series);
    return series;
}

void SpreadChart::show_line(Line line, const QList<QPointF>& points, const QList<double>& breaks)
{
    // Parts only ever grow. With 3 pieces and 5 existing parts, parts 3 and 4 are emptied rather
    // than removed.
    const QList<QList<QPointF>> pieces = split_at_breaks(points, breaks);
    std::vector<QLineSeries*>& parts = parts_[int(line)];
    // Adds as many parts as there are pieces, e.g. 2 parts and 4 pieces gives 2 new series.
    while (parts.size() < std::size_t(pieces.size()))
        add_part(line);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        static const QList<QPointF> none;
        // Parts past the last piece get the empty list, so an old gap's segment does not linger.
        const QList<QPointF>& piece = i < std::size_t(pieces.size()) ? pieces.at(qsizetype(i)) : none;
        parts[i]->replace(piece);
        // A line of one point draws nothing: the point shows instead.
        parts[i]->setPointsVisible(piece.size() == 1);
    }
}

QList<QLineSeries*> SpreadChart::parts(Line line) const
{
    QList<QLineSeries*> out;
    // Leaves out the parts that show_line() emptied, so the count matches the pieces last shown.
    for (QLineSeries* part : parts_[int(line)]) {
        if (part->count() > 0)
            out.append(part);
    }
    return out;
}

void SpreadChart::show_history(const QString& currency, const CurrencyHistory* history, const QList<double>& breaks)
{
    // The chart is built on the first call, which also makes image() and the accessors usable.
    if (!view_)
        make();
    view_->chart()->setTitle(currency.isEmpty() ? QStringLiteral("—") : currency);
    static const QList<QPointF> none;
    // A null history empties every series but keeps them, so a later history can refill them.
    show_line(Line::sell, history ? history->sell.points() : none, breaks);
    show_line(Line::buy, history ? history->buy.points() : none, breaks);
    show_line(Line::spread, history ? history->spread.points() : none, breaks);
    show_line(Line::threshold, history ? history->threshold.points() : none, breaks);
    purchases_->replace(history ? history->purchases : none);
    dry_purchases_->replace(history ? history->dry_purchases : none);

    Range time, prices, spreads;
    if (history) {
        // The threshold's points are left out here, so they do not widen the time range.
        for (const QList<QPointF>* points : {&history->sell.points(), &history->buy.points(), &history->spread.points(),
                                             &history->purchases, &history->dry_purchases})
            time.take(*points, true);
        prices.take(history->sell.points(), false);
        prices.take(history->buy.points(), false);
        prices.take(history->purchases, false);
        prices.take(history->dry_purchases, false);
        spreads.take(history->spread.points(), false);
        spreads.take(history->threshold.points(), false);
    }
    // No points: the axis shows the last minute up to now.
    if (time.empty()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        time.low = double(now - 60000);
        time.high = double(now);
    } else if (time.high - time.low < 60000) {
        // Short spans are widened forward. Points at t and t+20 s give an axis from t to t+60 s.
        time.high = time.low + 60000;  // a minute at least
    }
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(time.low)), QDateTime::fromMSecsSinceEpoch(qint64(time.high)));
    // Past 24 hours the labels gain the date, since times alone would repeat.
    time_axis_->setFormat(time.high - time.low > 24.0 * 3600 * 1000 ? QStringLiteral("dd.MM.yyyy HH:mm")
                                                                   : QStringLiteral("HH:mm:ss"));
    fit(price_axis_, prices, 0, 1);
    // If there are no spread points, low becomes 0 while high stays lowest(), so the range is
    // still empty and fit() falls back to 0 to 1. With spreads 5 to 8 the axis runs -0.64 to 8.64.
    spreads.low = std::min(spreads.low, 0.0);  // the zero line of the spread stays in sight
    fit(spread_axis_, spreads, 0, 1);
}

QImage SpreadChart::image()
{
    if (!view_)
        return QImage();
    // On screen, the image is the view exactly as shown.
    if (isVisible())
        return view_->grab().toImage();
    // A tab not in front may never have been laid out: the chart is drawn at a size of its own.
    QChart* c = view_->chart();
    const QSizeF shown_size = c->size();
    // At least 1000 x 560: an 800 x 600 widget renders at 1000 x 600.
    const QSizeF size(std::max(width(), 1000), std::max(height(), 560));
    c->resize(size);
    // Lays out the chart at the new size now, before rendering, instead of waiting for the event
    // loop.
    c->layout()->activate();
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Renders only the chart's rectangle of the scene, filling the image.
        view_->scene()->render(&painter, QRectF(QPointF(), size), QRectF(c->pos(), size));
    }
    // The size is put back so the on-screen layout is unaffected when the tab is shown.
    c->resize(shown_size);
    return image;
}

}  // namespace rx42
