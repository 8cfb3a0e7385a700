#include "core/automation/offer_views.h"

#include <utility>

namespace rx42 {

OfferViews::OfferViews(Scheduler& scheduler)
    : settled_(scheduler, QStringLiteral("view_settled"), 1278)
{
    settled_.set_on_timer([this] { settledTimer(); });
}

void OfferViews::switched()
{
    shown_ = shown_ == View::first ? View::other : View::first;
}

bool OfferViews::ready_for(View view, Step kind, int switch_delay_ms, const std::function<void()>& click_switch,
                           std::function<void()> step)
{
    if (shown_ == view)
        return true;
    click_switch();
    step_ = std::move(step);
    kind_ = kind;
    settled_.set_interval(switch_delay_ms);
    settled_.disable();
    settled_.enable();
    return false;
}

void OfferViews::settledTimer()
{
    settled_.disable();
    const auto step = std::move(step_);
    step_ = nullptr;
    if (step)
        step();
}

void OfferViews::drop_step()
{
    step_ = nullptr;
    settled_.disable();
}

void OfferViews::drop_order_count_step()
{
    if (step_ && kind_ == Step::order_count)
        drop_step();
}

}  // namespace rx42
