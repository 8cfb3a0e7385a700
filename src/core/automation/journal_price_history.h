#pragma once

#include "core/automation/price_history.h"
#include "core/journal/journal_store.h"

#include <vector>

namespace rx42 {

// The chart's prices of an earlier run, made again from what the journal kept of it: at each
// price check the sell-side and the buy-side price and, where the check compared them (as the
// live check does, check_spread), the spread and the threshold in price units; each purchase
// (confirmed, or written by a dry run) at its price. A check whose prices do not read as prices
// adds nothing, as it added nothing to the chart of its own run.
void replay_into(PriceHistory& history, const std::vector<JournalPriceCheck>& checks,
                 const std::vector<JournalPurchase>& purchases);

}  // namespace rx42
