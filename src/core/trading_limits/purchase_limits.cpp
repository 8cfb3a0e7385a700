/*
 * Applies the user's safety limits before a purchase: count limits over the session and over a
 * sliding hour, and per-currency price caps compared exactly as DecimalPrice values.
 * PurchaseCounter keeps the scheduler time of each purchase in a deque, which in_last_hour trims
 * from the front when it is asked, and adds any count given from elsewhere. The check functions
 * return a refusal text or nothing, and active_limits_text builds the badge text from the same
 * limits.
 */
#include "core/trading_limits/purchase_limits.h"

#include "core/trading_limits/decimal_price.h"

#include <QStringList>

namespace rx42 {

namespace {

constexpr qint64 kHourMs = 60 * 60 * 1000;

}  // namespace

bool PurchaseLimits::any_price_cap() const
{
    for (const QString& cap : max_price) {
        // A cap that is only blanks counts as none.
        if (!cap.trimmed().isEmpty())
            return true;
    }
    return false;
}

void PurchaseCounter::count_one()
{
    ++in_session_;
    recent_ms_.push_back(clock_.now_ms());
}

int PurchaseCounter::in_last_hour() const
{
    const qint64 now = clock_.now_ms();
    // With ">=", a purchase exactly 60 minutes old no longer counts. Trimming stops at the first
    // entry that is still in the hour.
    while (!recent_ms_.empty() && now - recent_ms_.front() >= kHourMs)
        recent_ms_.pop_front();
    return int(recent_ms_.size()) + (elsewhere_ ? elsewhere_() : 0);
}

std::optional<QString> count_limit_reached(const PurchaseLimits& limits, const PurchaseCounter& purchases)
{
    // The session limit is checked first, so its text is returned when both limits are reached.
    if (limits.max_per_session > 0 && purchases.in_session() >= limits.max_per_session)
        return QStringLiteral("предел покупок за сессию: %1").arg(limits.max_per_session);
    if (limits.max_per_hour > 0) {
        const QString reached = QStringLiteral("предел покупок за час: %1").arg(limits.max_per_hour);
        // An hour that cannot be counted refuses the purchase even with no purchases recorded.
        if (const std::optional<QString> unknown = purchases.hour_unknown())
            return reached + QStringLiteral(" - ") + *unknown;
        if (purchases.in_last_hour() >= limits.max_per_hour)
            return reached;
    }
    return std::nullopt;
}

std::optional<QString> price_cap_refusal(const PurchaseLimits& limits, const QString& currency, const QString& buy_text)
{
    if (!limits.any_price_cap())
        return std::nullopt;
    // An unknown currency is refused only because some cap is set; without caps the function has
    // already returned.
    if (currency.isEmpty())
        return QStringLiteral("валюта не выбрана, предел цены не проверить");
    const QString cap_text = limits.max_price.value(currency).trimmed();
    if (cap_text.isEmpty())
        return std::nullopt;
    // This is checked before parsing, so "1,000" is refused rather than taken as 1.000. Both
    // readers accepted the text for this to be true, so the two dereferences below have values.
    if (ambiguous_typed_price(cap_text))
        return QStringLiteral("предел цены %1 неоднозначен: %2 прочитан как %3, а на странице так пишут %4; "
                              "запишите предел без разделителя тысяч или с двумя знаками после запятой")
            .arg(currency, cap_text, read_typed_price(cap_text)->text(), read_page_price(cap_text)->text());
    const std::optional<DecimalPrice> cap = read_typed_price(cap_text);
    if (!cap)
        return QStringLiteral("предел цены %1 не число: %2").arg(currency, cap_text);
    const std::optional<DecimalPrice> price = read_page_price(buy_text);
    if (!price)
        return QStringLiteral("цена %1 не прочитана для предела цены").arg(buy_text.trimmed());
    // Only a price strictly above the cap is refused; a price equal to the cap may be bought.
    if (price->compare(*cap) > 0)
        return QStringLiteral("цена %1 выше предела %2 для %3").arg(buy_text.trimmed(), cap_text, currency);
    return std::nullopt;
}

QString active_limits_text(const PurchaseLimits& limits)
{
    QStringList set;
    if (limits.max_per_session > 0)
        set << QStringLiteral("%1 за сессию").arg(limits.max_per_session);
    if (limits.max_per_hour > 0)
        set << QStringLiteral("%1 за час").arg(limits.max_per_hour);
    // QMap walks its keys in sorted order, so the caps appear in the badge sorted by currency
    // code.
    for (auto it = limits.max_price.cbegin(); it != limits.max_price.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            set << QStringLiteral("цена %1 \u2264 %2").arg(it.key(), it.value().trimmed());
    }
    QStringList parts;
    if (limits.dry_run)
        parts << QStringLiteral("ПРОБНЫЙ ПРОГОН");
    if (!set.isEmpty())
        parts << QStringLiteral("Пределы: ") + set.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace rx42
