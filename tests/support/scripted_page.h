#pragma once

#include "core/automation/page.h"
#include "core/common/scheduler.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace rx42::testing {

// A stand-in for the P2P page. It knows the robot's scripts by their exact text (page_scripts.h),
// keeps the state they read and change, and answers like the page does (Page): some time after a
// script was handed over, on the scheduler (the test wires on_answer to
// TradingAutomation::take_script_answer). A reading script answers the text the page shows,
// or no reading when its element is missing; unknown scripts do nothing, like a script that
// fails in the page, and an unknown reading script answers no reading.
class ScriptedPage final : public Page {
public:
    // The page's two offer views, toggled by the view switch. The page opens on its buy view, as
    // the exchange's default address does.
    enum class View { Sell, Buy };

    explicit ScriptedPage(Scheduler& scheduler, qint64 latency_ms = 20);

    std::function<void(const PageAnswer& answer)> on_answer;

    // --- The page's state ---------------------------------------------------------------
    void set_latency(qint64 ms) { latency_ms_ = ms; }
    qint64 latency() const { return latency_ms_; }
    void set_view(View view) { view_ = view; }
    View view() const { return view_; }
    // Currencies that have a tab in the page; a tab click selects one of these.
    void set_currencies(const QStringList& codes) { currencies_ = codes; }
    void set_currency(const QString& code) { currency_ = code; }
    const QString& currency() const { return currency_; }
    // Texts the first offer shows for a currency and view. Without a text the element is
    // missing: the script fails and answers no reading.
    void set_price(const QString& currency, View view, const QString& text);
    void set_order_count(const QString& currency, View view, const QString& text);
    // The price element goes missing: the price script fails.
    void remove_price(const QString& currency, View view) { prices_.remove(key(currency, view)); }
    // The order-count element goes missing: the order-count script fails.
    void remove_order_count(const QString& currency, View view) { order_counts_.remove(key(currency, view)); }
    // What the page shows of its view (the view marks script): by default the first offer's
    // button says "Купить <code>" or "Продать <code>" and the switch marks no part. A page without
    // marks answers [null, null]; `button_text` replaces the button's text on every view (an empty
    // text: a button without text); `switch_marks` makes the switch mark the view shown ("Купить" /
    // "Продать").
    struct Marks {
        bool button = true;
        std::optional<QString> button_text;
        bool switch_marks = false;
    };
    void set_marks(const Marks& marks) { marks_ = marks; }
    // The amount the all-amount click fills into the purchase form's pay field (the pay amount
    // script reads the field); none: the page has no such field, and the script fails. The offer's
    // buy click opens the form with an empty field, the confirming and cancel clicks empty it.
    void set_all_amount(const std::optional<QString>& amount) { all_amount_ = amount; }
    const QString& pay_field() const { return pay_field_; }
    // The page's HTML; none: the HTML script fails.
    void set_html(const std::optional<QString>& html) { html_ = html; }
    // The console line a debugging script writes.
    void set_script_answer(const QString& code, const QString& answer) { custom_answers_.insert(code, answer); }

    // --- What the page received ---------------------------------------------------------
    struct Received {
        qint64 at_ms;  // when the script was handed over
        QString name;  // "order count", "price", "html", "offer buy", "all amount", "confirm", "cancel",
                       // "view switch", "view marks", "pay amount", "currency <code>", "custom" (a debugging
                       // script with an answer), "unknown"
        bool reading;  // handed over as a reading script
    };
    const QVector<Received>& received() const { return received_; }
    QStringList received_names() const;
    // Clicks that took effect in the page, in order (same names as above).
    const QStringList& clicks() const { return clicks_; }
    // The purchase clicks ("offer buy", "all amount", "confirm") with the currency and view they
    // landed on: "offer buy ETH on the buy view".
    const QStringList& purchase_clicks() const { return purchase_clicks_; }
    void clear_log();

    void execute_in_main_frame(const QString& code) override;
    quint64 execute_for_answer(const QString& code) override;
    void execute_as_typed(const QString& code) override;

private:
    enum class Kind { click, reading, typed };
    QString name_of(const QString& code) const;
    quint64 hand_over(const QString& code, Kind kind);
    void run(const QString& name, const QString& code, Kind kind, quint64 script);
    void answer(const std::optional<QString>& text, quint64 script);
    static QString key(const QString& currency, View view);

    Scheduler& scheduler_;
    qint64 latency_ms_;
    QString marks_answer() const;

    View view_ = View::Buy;
    Marks marks_;
    QString currency_;
    QStringList currencies_;
    QHash<QString, QString> prices_;
    QHash<QString, QString> order_counts_;
    std::optional<QString> html_ = QString();
    std::optional<QString> all_amount_ = QStringLiteral("5,000.00");
    QString pay_field_;
    QHash<QString, QString> custom_answers_;
    QVector<Received> received_;
    QStringList clicks_;
    QStringList purchase_clicks_;
    quint64 last_script_ = 0;
};

}  // namespace rx42::testing
