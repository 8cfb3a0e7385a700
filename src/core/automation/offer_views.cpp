/*
 * Tracks which offer view the page shows and holds back read steps until that view is known. Each
 * load resets the view from the address, and a marks script checks it, its answer matched by
 * script number in take_marks_answer. After that, switched() follows each switch click. ready_for
 * either lets a step run now, or stores it to be run by the marks answer or by the settled_ timer
 * after a click; one step waits at a time. The free functions read a view from an address path, a
 * button text and the marks JSON.
 */
#include "core/automation/offer_views.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <utility>

namespace rx42 {

OfferViews::OfferViews(Scheduler& scheduler, Actions actions)
    : actions_(std::move(actions))
    , settled_(scheduler, QStringLiteral("view_settled"), 1278)
{
    settled_.set_on_timer([this] { settledTimer(); });
}

void OfferViews::switched()
{
    shown_ = shown_ == View::buy ? View::sell : View::buy;
    // A switch sent after the marks were asked for: the page answers for the view before it.
    if (marks_script_ != 0)
        switched_since_asked_ = !switched_since_asked_;
}

void OfferViews::forget_view(const QString& address)
{
    shown_ = view_of_address(address).value_or(View::buy);
    learnt_ = false;
    marks_script_ = 0;  // an answer still to come is the page before this one's
}

void OfferViews::page_load_started(const QString& address)
{
    forget_view(address);
    // A step waiting on marks, not on the settle timer, lost its answer to forget_view, so the
    // page is asked again.
    if (step_ && !settled_.enabled())
        ask_marks();
}

void OfferViews::relearn()
{
    learnt_ = false;
    drop_step();
    ask_marks();
}

void OfferViews::page_loaded(const QString& address)
{
    forget_view(address);
    ask_marks();
}

bool OfferViews::ready_for(View view, Step kind, std::function<void()> step)
{
    // Known and already on the wanted view: the caller runs now and nothing is stored.
    if (learnt_ && shown_ == view)
        return true;
    step_ = std::move(step);
    kind_ = kind;
    settled_.disable();
    if (!learnt_) {
        // No second marks script while one is in flight; its answer will run the step.
        if (marks_script_ == 0)
            ask_marks();
        return false;
    }
    actions_.click_switch();
    settled_.set_interval(actions_.switch_delay_ms());
    settled_.enable();
    return false;
}

void OfferViews::ask_marks()
{
    switched_since_asked_ = false;
    marks_script_ = actions_.ask_marks();
}

bool OfferViews::take_marks_answer(quint64 script, const QString* answer)
{
    if (script == 0 || script != marks_script_)
        return false;
    marks_script_ = 0;
    // A null answer or marks that name no view leave the address's view in place.
    const std::optional<View> marked = answer ? read_view_marks(*answer).view() : std::nullopt;
    if (marked) {
        shown_ = *marked;
        // marks_script_ is already 0 here, so switched() only flips shown_.
        if (switched_since_asked_)
            switched();
    }
    const bool step_waits = step_ && !settled_.enabled();
    // Without marks the address's view stands; a step asks only once.
    learnt_ = learnt_ || marked || step_waits;
    // The step waiting for the answer looks at the view again.
    if (step_waits) {
        // The step is taken out before it runs, so it can call ready_for and store a new one.
        const auto step = std::move(step_);
        step_ = nullptr;
        step();
    }
    return true;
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

std::optional<OfferViews::View> view_of_address(const QString& address)
{
    const QString path = QUrl(address).path();
    // For example, "/trade/buy/ETH" is buy. A path naming both views, or neither, gives none.
    const bool buy = path.contains(QLatin1String("/buy/")) || path.endsWith(QLatin1String("/buy"));
    const bool sell = path.contains(QLatin1String("/sell/")) || path.endsWith(QLatin1String("/sell"));
    if (buy == sell)
        return std::nullopt;
    return buy ? OfferViews::View::buy : OfferViews::View::sell;
}

std::optional<OfferViews::View> view_of_text(const QString& text)
{
    const QString word = text.trimmed();
    const auto begins = [&word](const char* prefix) {
        return word.startsWith(QString::fromUtf8(prefix), Qt::CaseInsensitive);
    };
    if (begins("Купить") || begins("Buy"))
        return OfferViews::View::buy;
    if (begins("Продать") || begins("Sell"))
        return OfferViews::View::sell;
    return std::nullopt;
}

ViewMarks read_view_marks(const QString& answer)
{
    ViewMarks marks;
    const QJsonArray texts = QJsonDocument::fromJson(answer.toUtf8()).array();
    // A missing first element is not a string, so has_offer is false and both views read as none.
    // The button text kept is cut to 60 characters.
    marks.has_offer = texts.at(0).isString();
    const QString button = texts.at(0).toString().trimmed();
    marks.button = view_of_text(button);
    marks.button_text = button.left(60);
    marks.switch_mark = view_of_text(texts.at(1).toString());
    return marks;
}

}  // namespace rx42
