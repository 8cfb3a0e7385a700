#pragma once

#include "core/automation/price_check.h"
#include "core/trading_limits/purchase_limits.h"

#include <QString>

namespace rx42 {

// What the robot decides on a compared buy-side check, after the spread rules and the safety
// limits, in the order the live check applies them: a threshold below zero, not a price,
// different layouts, spread too small, fake, then the count limits, then the price cap. No state, no controls: the live
// decision (TradingAutomation::purchase_allowed) and a replay of the journal both decide here.
struct PurchaseRuling {
    enum class Outcome {
        no_check,          // the check was incomplete or a text did not convert
        threshold_below_zero,  // never a purchase on a threshold below zero (reason says so)
        not_a_price,
        layouts_differ,
        spread_too_small,
        fake,
        limit,             // a count limit or a price cap refused it (reason says which)
        buy,
    };
    Outcome outcome = Outcome::no_check;
    QString reason;             // the refusal's text for threshold_below_zero, not_a_price, layouts_differ and limit
    bool count_limit = false;   // the refusal came from a count limit (autobuy stops)
};

PurchaseRuling rule_on_purchase(const SpreadCheck& check, const PurchaseLimits& limits,
                                const PurchaseCounter& purchases, const QString& currency);
// The same on the check's verdict and its buy-side price text (for the price cap).
PurchaseRuling rule_on_purchase(SpreadVerdict verdict, const QString& buy_text, const PurchaseLimits& limits,
                                const PurchaseCounter& purchases, const QString& currency);

}  // namespace rx42
