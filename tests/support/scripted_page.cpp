/*
 * Plays the trading page for the robot's tests. Each script handed over is named by comparing its
 * text with the page_scripts texts, logged with the scheduler's time, and run latency_ms_ later on
 * the scheduler. When a script runs, clicks change the page state (view, currency, pay field) and
 * reading scripts answer through on_answer from the state at that moment. Script ids count up from
 * 1 for this page and return in the answers; typed scripts answer with id 0.
 */
#include "scripted_page.h"

#include "core/automation/page_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace rx42::testing {

namespace ps = page_scripts;

ScriptedPage::ScriptedPage(Scheduler& scheduler, qint64 latency_ms)
    : scheduler_(scheduler)
    , latency_ms_(latency_ms)
{
}

// One key per currency and view, shared by the price and order-count maps: "ETH" on the sell view
// gives "ETH/sell".
QString ScriptedPage::key(const QString& currency, View view)
{
    return currency + (view == View::Sell ? QStringLiteral("/sell") : QStringLiteral("/buy"));
}

void ScriptedPage::set_price(const QString& currency, View view, const QString& text)
{
    prices_.insert(key(currency, view), text);
}

void ScriptedPage::set_order_count(const QString& currency, View view, const QString& text)
{
    order_counts_.insert(key(currency, view), text);
}

QStringList ScriptedPage::received_names() const
{
    QStringList names;
    for (const Received& r : received_)
        names.append(r.name);
    return names;
}

void ScriptedPage::clear_log()
{
    received_.clear();
    clicks_.clear();
    purchase_clicks_.clear();
}

// The fixed scripts are compared first, then tab scripts only for codes given to set_currencies,
// so a tab script for any other code is "unknown" and does nothing. Custom answers come last: a
// debugging script with a robot script's text is named after the robot script.
QString ScriptedPage::name_of(const QString& code) const
{
    if (code == ps::order_count_script())
        return QStringLiteral("order count");
    if (code == ps::price_script())
        return QStringLiteral("price");
    if (code == ps::page_html_script())
        return QStringLiteral("html");
    if (code == ps::offer_buy_click_script())
        return QStringLiteral("offer buy");
    if (code == ps::all_amount_click_script())
        return QStringLiteral("all amount");
    if (code == ps::confirm_purchase_click_script())
        return QStringLiteral("confirm");
    if (code == ps::cancel_purchase_click_script())
        return QStringLiteral("cancel");
    if (code == ps::view_switch_script())
        return QStringLiteral("view switch");
    if (code == ps::view_marks_script())
        return QStringLiteral("view marks");
    if (code == ps::pay_amount_script())
        return QStringLiteral("pay amount");
    for (const QString& c : currencies_) {
        if (code == ps::currency_tab_script(c))
            return QStringLiteral("currency ") + c;
    }
    if (custom_answers_.contains(code))
        return QStringLiteral("custom");
    return QStringLiteral("unknown");
}

void ScriptedPage::execute_in_main_frame(const QString& code)
{
    hand_over(code, Kind::click);
}

quint64 ScriptedPage::execute_for_answer(const QString& code)
{
    return hand_over(code, Kind::reading);
}

void ScriptedPage::execute_as_typed(const QString& code)
{
    hand_over(code, Kind::typed);
}

// The name is fixed at hand-over, so custom answers or currencies set while the script waits do
// not change what it does. Ids are counted for clicks too: a click and then a reading give the
// reading id 2.
quint64 ScriptedPage::hand_over(const QString& code, Kind kind)
{
    const QString name = name_of(code);
    const quint64 script = ++last_script_;
    received_.append({scheduler_.now_ms(), name, kind == Kind::reading});
    // The script runs later, in the page.
    scheduler_.call_after(latency_ms_, [this, name, code, kind, script] { run(name, code, kind, script); });
    return script;
}

// Reads the page as it is after the delay, so a price set between hand-over and run is the one
// answered.
void ScriptedPage::run(const QString& name, const QString& code, Kind kind, quint64 script)
{
    const QString here = key(currency_, view_);
    std::optional<QString> text;  // what a reading script logs; none when it fails
    if (name == QLatin1String("order count")) {
        if (order_counts_.contains(here))
            text = order_counts_.value(here);
    } else if (name == QLatin1String("price")) {
        if (prices_.contains(here))
            text = prices_.value(here);
    } else if (name == QLatin1String("view marks")) {
        text = marks_answer();
    } else if (name == QLatin1String("pay amount")) {
        if (all_amount_)
            text = pay_field_;
    } else if (name == QLatin1String("html")) {
        text = html_;
    } else if (name == QLatin1String("view switch")) {
        // Each switch flips the view; two switches return to where the page was.
        view_ = view_ == View::Sell ? View::Buy : View::Sell;
        clicks_.append(name);
    } else if (name.startsWith(QLatin1String("currency "))) {
        // Drops the nine characters of "currency ", so "currency ETH" selects "ETH".
        currency_ = name.mid(9);
        clicks_.append(name);
    } else if (name == QLatin1String("offer buy") || name == QLatin1String("all amount")
               || name == QLatin1String("confirm") || name == QLatin1String("cancel")) {
        clicks_.append(name);
        // Only the all-amount click fills the pay field, with an empty text when the page has no
        // such field; the other purchase clicks empty it, so the pay amount script reads
        // "5,000.00" only between an all-amount click and the next purchase click.
        if (name == QLatin1String("all amount"))
            pay_field_ = all_amount_.value_or(QString());
        else
            pay_field_.clear();
        // A cancel shows in clicks() but not here; a confirm on the sell view with ETH selected
        // reads "confirm ETH on the sell view".
        if (name != QLatin1String("cancel"))
            purchase_clicks_.append(name + u' ' + currency_
                                    + (view_ == View::Buy ? QStringLiteral(" on the buy view")
                                                          : QStringLiteral(" on the sell view")));
    } else if (name == QLatin1String("custom")) {
        text = custom_answers_.value(code);
    }
    // A reading script answers what it logged, or no reading; the debugging script's line
    // answers (the console shows no empty line); a click script answers nothing.
    if (kind == Kind::reading)
        answer(text, script);
    else if (kind == Kind::typed && text && !text->isEmpty())
        answer(text, 0);
}

// Answers a two-element JSON array, the button's mark then the switch's, with null for a part that
// is missing: by default, on the buy view with ETH, ["Купить ETH",null].
QString ScriptedPage::marks_answer() const
{
    const bool buy = view_ == View::Buy;
    QJsonArray marks;
    if (marks_.button_text)
        marks.append(*marks_.button_text);
    else if (marks_.button)
        marks.append((buy ? QStringLiteral("Купить ") : QStringLiteral("Продать ")) + currency_);
    else
        marks.append(QJsonValue::Null);
    if (marks_.switch_marks)
        marks.append(buy ? QStringLiteral("Купить") : QStringLiteral("Продать"));
    else
        marks.append(QJsonValue::Null);
    return QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact));
}

// Without on_answer the answer is dropped. A failed reading goes out as an empty text with the
// flag set, a reading as its text with the flag clear.
void ScriptedPage::answer(const std::optional<QString>& text, quint64 script)
{
    if (on_answer)
        on_answer(text ? PageAnswer{*text, false, script} : PageAnswer{QString(), true, script});
}

}  // namespace rx42::testing
