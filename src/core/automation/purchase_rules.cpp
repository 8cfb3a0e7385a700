/*
 * Turns a spread check's verdict into a purchase ruling. Every refusing verdict returns at once,
 * and only a buy verdict goes on to the count limits and then the price cap, so a check that fails
 * both limits is reported as a count limit. The first overload only unpacks the check's verdict
 * and buy-side text into the second.
 */
#include "core/automation/purchase_rules.h"

namespace rx42 {

PurchaseRuling rule_on_purchase(const SpreadCheck& check, const PurchaseLimits& limits,
                                const PurchaseCounter& purchases, const QString& currency)
{
    return rule_on_purchase(check.verdict, check.buy_text, limits, purchases, currency);
}

PurchaseRuling rule_on_purchase(SpreadVerdict verdict, const QString& buy_text, const PurchaseLimits& limits,
                                const PurchaseCounter& purchases, const QString& currency)
{
    using Outcome = PurchaseRuling::Outcome;
    // A default ruling is no_check with an empty reason and count_limit false, and the incomplete
    // and not_a_number cases return it unchanged.
    PurchaseRuling ruling;
    switch (verdict) {
    case SpreadVerdict::incomplete:
    case SpreadVerdict::not_a_number:
        return ruling;
    case SpreadVerdict::threshold_below_zero:
        ruling.outcome = Outcome::threshold_below_zero;
        ruling.reason = QStringLiteral("порог ниже нуля");
        return ruling;
    case SpreadVerdict::not_a_price:
        ruling.outcome = Outcome::not_a_price;
        ruling.reason = QStringLiteral("цена не выше нуля");
        return ruling;
    case SpreadVerdict::layouts_differ:
        ruling.outcome = Outcome::layouts_differ;
        ruling.reason = QStringLiteral("разное число знаков после разделителя");
        return ruling;
    // Spread too small and fake carry no reason text, unlike the three refusals above.
    case SpreadVerdict::spread_too_small:
        ruling.outcome = Outcome::spread_too_small;
        return ruling;
    case SpreadVerdict::fake:
        ruling.outcome = Outcome::fake;
        return ruling;
    case SpreadVerdict::buy:
        break;
    }
    // Only this refusal sets count_limit, so a refusal by the price cap below leaves it false even
    // though both give Outcome::limit.
    if (const std::optional<QString> count_limit = count_limit_reached(limits, purchases)) {
        ruling.outcome = Outcome::limit;
        ruling.reason = *count_limit;
        ruling.count_limit = true;
        return ruling;
    }
    if (const std::optional<QString> refusal = price_cap_refusal(limits, currency, buy_text)) {
        ruling.outcome = Outcome::limit;
        ruling.reason = *refusal;
        return ruling;
    }
    ruling.outcome = Outcome::buy;
    return ruling;
}

}  // namespace rx42
