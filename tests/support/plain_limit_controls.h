#pragma once

#include "core/automation/trading_controls.h"
#include "core/common/plain_controls.h"
#include "core/settings/limits_section.h"

#include <QMap>

#include <memory>

namespace rx42::testing {

// The safety limit controls of the options tab as plain controls, with the values the window
// shows at creation (no limit, no dry run, the price re-checked before the confirming click),
// added to a TradingControls by attach().
struct PlainLimitControls {
    PlainSpin se_max_session{0, 0, 100000};
    PlainSpin se_max_hour{0, 0, 100000};
    PlainCheck chbx_dry_run;
    PlainCheck chbx_recheck_price{true};
    PlainSpin se_watchdog{kDefaultWatchdogMinutes, 0, 1440};
    QMap<QString, std::shared_ptr<PlainText>> e_max_price{
        {"ETH", std::make_shared<PlainText>()},  {"BNB", std::make_shared<PlainText>()},
        {"BUSD", std::make_shared<PlainText>()}, {"BTC", std::make_shared<PlainText>()},
        {"USDT", std::make_shared<PlainText>()}};

    TradingControls attach(TradingControls c)
    {
        c.se_max_session = &se_max_session;
        c.se_max_hour = &se_max_hour;
        c.chbx_dry_run = &chbx_dry_run;
        c.chbx_recheck_price = &chbx_recheck_price;
        c.se_watchdog = &se_watchdog;
        for (auto it = e_max_price.cbegin(); it != e_max_price.cend(); ++it)
            c.e_max_price.insert(it.key(), it.value().get());
        return c;
    }

    // "ETH=96.00;BTC=3000000" sets those caps, the others stay empty.
    void set_caps(const QString& caps)
    {
        for (const QString& entry : caps.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype eq = entry.indexOf(u'=');
            e_max_price.value(entry.left(eq))->set_text(entry.mid(eq + 1));
        }
    }
};

}  // namespace rx42::testing
