/*
 * Rebuilds the chart's points from journal rows into a PriceHistory. Each check row adds its sell
 * and its buy price where that text reads as a page price. It adds a spread point only where both
 * prices read at the same scale and check_spread compared them with a usable verdict. Each
 * purchase row whose price reads adds a purchase point, keeping its dry-run flag.
 */
#include "core/automation/journal_price_history.h"

#include "core/automation/price_check.h"
#include "core/trading_limits/decimal_price.h"

namespace rx42 {

void replay_into(PriceHistory& history, const std::vector<JournalPriceCheck>& checks,
                 const std::vector<JournalPurchase>& purchases)
{
    for (const JournalPriceCheck& row : checks) {
        const std::optional<DecimalPrice> sell = read_page_price(row.sell_text);
        const std::optional<DecimalPrice> buy = read_page_price(row.buy_text);
        if (sell)
            history.add_price(row.currency, PriceHistory::Side::sell, row.at_ms, sell->to_double());
        if (buy)
            history.add_price(row.currency, PriceHistory::Side::buy, row.at_ms, buy->to_double());
        const SpreadCheck check = check_spread(row.sell_text, row.buy_text, row.threshold, false);
        // The threshold check_spread returns is scaled at the sell price's scale, so it plots in
        // the same price units as the spread sell minus buy.
        if (sell && buy && sell->scale == buy->scale && check.compared()
            && check.verdict != SpreadVerdict::not_a_price && check.verdict != SpreadVerdict::layouts_differ
            && check.verdict != SpreadVerdict::threshold_below_zero)
            history.add_check(row.currency, row.at_ms, sell->minus(*buy).to_double(),
                              DecimalPrice{check.threshold, sell->scale}.to_double());
    }
    for (const JournalPurchase& purchase : purchases) {
        // A purchase row whose price does not read as a page price adds nothing and stops nothing;
        // the loop goes on with the next row.
        if (const std::optional<DecimalPrice> price = read_page_price(purchase.price))
            history.add_purchase(purchase.currency, purchase.at_ms, price->to_double(), purchase.dry_run);
    }
}

}  // namespace rx42
