#pragma once

#include "core/common/scheduler.h"

#include <QMap>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace rx42 {

// The safety limits the user sets on the options tab (group "Ограничения"). Every default means
// "no limit": a robot without them behaves exactly as it would without this group.
struct PurchaseLimits {
    int max_per_session = 0;  // most purchases since the program started; 0: no limit
    int max_per_hour = 0;     // most purchases within any 60 minutes; 0: no limit
    // Highest price the robot may buy at, per currency code, as typed ("96.50"); an empty text
    // sets none.
    QMap<QString, QString> max_price;
    // The chain stops before the confirming click and writes what it would have bought instead.
    bool dry_run = false;

    bool any_price_cap() const;
};

// The purchases of the session (confirming clicks sent, and in a dry run the purchases it would
// have made), on the robot's scheduler clock, so that an hour can pass in simulated time.
class PurchaseCounter {
public:
    explicit PurchaseCounter(const Scheduler& clock) : clock_(clock) {}

    void count_one();
    int in_session() const { return in_session_; }
    // Purchases made less than 60 minutes ago: this session's, and those `elsewhere` counts
    // (the confirming clicks other runs wrote to the trade journal).
    int in_last_hour() const;
    void set_elsewhere_in_last_hour(std::function<int()> elsewhere) { elsewhere_ = std::move(elsewhere); }
    // Why the purchases of the last hour cannot be counted now, or nothing when they can (the
    // trade journal was begun again in place of a lost one within the hour). An hour that
    // cannot be counted counts as full.
    std::optional<QString> hour_unknown() const { return hour_unknown_ ? hour_unknown_() : std::nullopt; }
    void set_hour_unknown(std::function<std::optional<QString>()> why) { hour_unknown_ = std::move(why); }

private:
    const Scheduler& clock_;
    int in_session_ = 0;
    mutable std::deque<qint64> recent_ms_;  // times of the purchases of the last hour, oldest first
    std::function<int()> elsewhere_;
    std::function<std::optional<QString>()> hour_unknown_;
};

// What the work tab's badge says while a dry run or a limit is active: "ПРОБНЫЙ ПРОГОН",
// "Пределы: 3 за сессию, 1 за час, цена ETH ≤ 96.50", both joined by " · "; empty when neither.
QString active_limits_text(const PurchaseLimits& limits);

// Why the count limits forbid another purchase now ("предел покупок за сессию: 3"), or nothing.
// An hourly limit is reached, too, while the hour cannot be counted ("предел покупок за час: 1 -
// " and why).
std::optional<QString> count_limit_reached(const PurchaseLimits& limits, const PurchaseCounter& purchases);

// Why the price cap forbids buying `currency` at the price the page shows as `buy_text`, or
// nothing. Caps are checked only when at least one is set; then a purchase whose currency is not
// known (no currency chosen yet: "" ), whose cap or price cannot be read, or whose price lies
// above its currency's cap is refused. A currency without a cap of its own is not limited.
std::optional<QString> price_cap_refusal(const PurchaseLimits& limits, const QString& currency, const QString& buy_text);

}  // namespace rx42
