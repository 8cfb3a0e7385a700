#pragma once

#include "core/common/window_timer.h"

#include <QString>

#include <functional>
#include <optional>

namespace rx42 {

// The page's two offer views. The buy view lists the offers the trader buys from (its price is the
// buy side, and the purchase clicks go there); the sell view lists the offers the trader sells to
// (the sell side). Both sides read the same element, so a read tells its side only by the view the
// page shows.
//
// How the robot knows the view: after every main-frame load it takes the view from the page's
// address ("/buy/" or "/sell/" in its path; the buy view when the path says neither, as on the
// exchange's default address), and at the first read step after the load it asks the page
// (view_marks_script): the text of the first offer's trade button ("Купить…"/"Buy…" or
// "Продать…"/"Sell…") or, without one, the marked part of the buy/sell switch wins over the
// address. From then on it keeps the view its own switch clicks leave the page on, whatever comes
// in between (a currency change, a switch still pending at the change, a switch pressed by hand).
// A read step that falls due on the wrong view has the switch clicked and waits for it to settle.
class OfferViews {
public:
    enum class View { buy, sell };
    // The read steps: an order count, dropped by the stop and a currency change like the timers
    // that run it, or a price.
    enum class Step { order_count, price };

    // What the robot does for the views: click the page's switch, ask the page for its marks
    // (a reading script; its number, whose answer take_marks_answer is handed), and how long a
    // switch takes to settle.
    struct Actions {
        std::function<void()> click_switch;
        std::function<quint64()> ask_marks;
        std::function<int()> switch_delay_ms;
    };

    OfferViews(Scheduler& scheduler, Actions actions);

    View shown() const { return shown_; }
    // The robot's switch click turned the page to its other view.
    void switched();
    // A load, reload or navigation of the main frame to `address` has started: the view is the
    // address's until the page is asked again. A step waiting for the page's answer asks again.
    void page_load_started(const QString& address);
    // It has ended: the page is asked for its marks now. Where it shows none yet (a page that
    // draws its offers later), it is asked once more at the next read step.
    void page_loaded(const QString& address);

    // A read step for `view`: true when the page is known to be left on it. Otherwise the step
    // runs again later (it looks at the view again then: a switch by hand may have come in
    // between), and the answer is false: after the page's marks were asked for and answered, when
    // the view is not known since the last load; after `switch_delay_ms`, when the switch had to
    // be clicked now. A step already waiting is replaced.
    bool ready_for(View view, Step kind, std::function<void()> step);
    // The answer of a reading script: true when it is the marks this waits for (then the view is
    // learnt and the waiting step runs); false when it is some other script's. nullptr: nothing
    // was read.
    bool take_marks_answer(quint64 script, const QString* answer);
    // The view is not known any more (the page's offers went away and came back): the page is
    // asked again now, and a read step waits for its answer.
    void relearn();
    bool step_waiting() const { return step_ != nullptr; }
    void drop_step();
    void drop_order_count_step();

private:
    void settledTimer();
    void ask_marks();
    void forget_view(const QString& address);

    Actions actions_;
    View shown_ = View::buy;
    // The page answered its marks since the last load, or was asked for them by a read step.
    bool learnt_ = false;
    WindowTimer settled_;
    // The marks script in flight (0: none), and whether the robot's switch was clicked an odd
    // number of times since it was sent.
    quint64 marks_script_ = 0;
    bool switched_since_asked_ = false;
    std::function<void()> step_;
    Step kind_ = Step::price;
};

// The view an address names: "/buy/" or "/sell/" in its path (the exchange's addresses are
// ".../trade/buy/ETH" and ".../trade/sell/ETH"); none when the path names neither.
std::optional<OfferViews::View> view_of_address(const QString& address);

// What the page's marks say of its view (the answer of view_marks_script).
struct ViewMarks {
    // The page shows a first offer's trade button at all (an element, with or without text): where
    // it shows none, the page holds no offer list (a sign-in form, an empty list).
    bool has_offer = false;
    // The first offer's trade button: what its text says; `button_text` is not empty and says
    // neither when `button` is none.
    std::optional<OfferViews::View> button;
    QString button_text;
    // The marked part of the buy/sell switch.
    std::optional<OfferViews::View> switch_mark;

    // The view the page shows, by its own marks: the button's, else the switch's.
    std::optional<OfferViews::View> view() const { return button ? button : switch_mark; }
};
ViewMarks read_view_marks(const QString& answer);
// The view a text names: it begins with "Купить" or "Buy" (buy), "Продать" or "Sell" (sell), in
// any case.
std::optional<OfferViews::View> view_of_text(const QString& text);

}  // namespace rx42
