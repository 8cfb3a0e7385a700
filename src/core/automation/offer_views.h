#pragma once

#include "core/common/window_timer.h"

#include <functional>

namespace rx42 {

// The page's two offer views. Both sides read the same element, so a read tells its side only by
// the view the page shows. The robot keeps the view its own switch clicks leave the page on: a
// sell-side read happens on the first view, a buy-side read on the other, whatever came in between
// (a currency change, a switch still pending at the change, a switch pressed by hand). A read step
// that falls due on the wrong view has the switch clicked and waits for it to settle.
class OfferViews {
public:
    // The first view (the one a page shows after a load) holds the sell-side offers, the other
    // the buy-side ones.
    enum class View { first, other };
    // The read steps: an order count, dropped by the stop and a currency change like the timers
    // that run it, or a price.
    enum class Step { order_count, price };

    explicit OfferViews(Scheduler& scheduler);

    View shown() const { return shown_; }
    // The robot's switch click turned the page to its other view.
    void switched();
    // A load, reload or navigation of the main frame: the page shows its first view again.
    void page_loaded() { shown_ = View::first; }

    // A read step for `view`: true when the page is left on it. Otherwise `click_switch` runs now,
    // `step` runs again once `switch_delay_ms` have passed (it looks at the view again then: a
    // switch by hand may have come in between), and the answer is false. A step already waiting
    // is replaced.
    bool ready_for(View view, Step kind, int switch_delay_ms, const std::function<void()>& click_switch,
                   std::function<void()> step);
    bool step_waiting() const { return settled_.enabled(); }
    void drop_step();
    void drop_order_count_step();

private:
    void settledTimer();

    View shown_ = View::first;
    WindowTimer settled_;
    std::function<void()> step_;
    Step kind_ = Step::price;
};

}  // namespace rx42
