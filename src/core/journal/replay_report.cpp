/*
 * Reads a journal's recorded checks once, tallies what the robot itself did, replays the checks
 * under the request's settings (at one threshold or across a sweep), and formats the one
 * ReplayReport three ways. PurchaseTexts turns a recorded check into a shown purchase and caches
 * the price texts per pair of prices, so the robot's purchases and the replay's share them.
 * replay_journal reports progress in two halves: reading the journal fills the first half,
 * deciding fills the second. report_lines writes tab-separated lines for scripts, summary_text
 * writes the window's summary line, and report_csv writes the spreadsheet export.
 */
#include "core/journal/replay_report.h"

#include "core/automation/session_record.h"
#include "core/common/date_text.h"
#include "core/common/int_text.h"
#include "core/trading_limits/decimal_price.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace rx42 {

namespace {

// The purchases as shown, their texts made once per pair of prices: a long replay buys at the
// same few prices again and again.
class PurchaseTexts {
public:
    explicit PurchaseTexts(const RecordedChecks& checks) : checks_(checks) {}

    // The currency text is looked up on every call. The price texts are worked out only the first
    // time a given sell/buy pair of ids is met, and are copied from the cache after that.
    ReplayPurchase of(const RecordedCheck& c)
    {
        ReplayPurchase p;
        p.at_ms = c.at_ms;
        p.run = c.run;
        p.currency = checks_.text(c.currency);
        // The key puts the sell text id in the upper 32 bits and the buy text id in the lower 32
        // bits, so each ordered pair of ids gets its own cache entry.
        const auto [it, added] = prices_.try_emplace((quint64(c.sell_text) << 32) | c.buy_text);
        if (added) {
            const QString& sell_text = checks_.text(c.sell_text);
            const QString& buy_text = checks_.text(c.buy_text);
            const std::optional<DecimalPrice> sell = read_page_price(sell_text);
            const std::optional<DecimalPrice> buy = read_page_price(buy_text);
            // A text that does not read as a page price is shown exactly as recorded. The spread,
            // sell minus buy, is filled only when both texts read as prices; otherwise it stays
            // empty.
            it->second.price = buy ? buy->text() : buy_text;
            it->second.sell = sell ? sell->text() : sell_text;
            if (sell && buy)
                it->second.spread = sell->minus(*buy).text();
        }
        p.price = it->second.price;
        p.sell = it->second.sell;
        p.spread = it->second.spread;
        return p;
    }

private:
    struct Texts {
        QString price;
        QString sell;
        QString spread;
    };
    // This is a reference, so a PurchaseTexts must not outlive the RecordedChecks it was built
    // from.
    const RecordedChecks& checks_;
    std::unordered_map<quint64, Texts> prices_;  // by the ids of the sell and the buy text
};

// Two decimals are always shown, so a mean of 53 prints as "53.00" and an empty replay prints as
// "0.00".
QString spread_figure(double mean)
{
    return QString::number(mean, 'f', 2);
}

}  // namespace

std::optional<ReplayReport> replay_journal(const ReplayRequest& request, QString* error, const std::atomic_bool* cancel,
                                           const std::function<void(double)>& progress)
{
    // Reading takes about as long as deciding once: each is half of the bar (a sweep's deciding
    // is shared among its thresholds).
    const auto reading = [&](double share) {
        // Maps the reader's share in [0, 1] onto the first half of the bar, [0, 0.5].
        if (progress)
            progress(share / 2);
    };
    const std::optional<RecordedChecks> checks =
        read_recorded_checks(request.journal, request.from_ms, request.to_ms, error, cancel, reading);
    ReplayReport report;
    report.sweep = request.sweep;
    // A failed read with `cancel` set counts as a cancellation: the caller gets a report with
    // `cancelled` set rather than nullopt, so nullopt always means a missing or unreadable
    // journal.
    if (!checks) {
        if (cancel && cancel->load()) {
            report.cancelled = true;
            return report;
        }
        return std::nullopt;
    }

    // The settings are copied so the threshold and the limits can be filled in below without
    // changing the request.
    ReplaySettings settings = request.settings;
    PurchaseTexts shown(*checks);
    // Counted by the ids of the texts, made into names once at the end.
    std::vector<int> seen(checks->texts.size(), 0);          // currency ids: 1 once seen
    std::vector<int> recorded_counts(checks->texts.size(), 0);  // decision ids: checks so decided
    std::vector<RecordedTexts::Id> recorded_order;           // decisions as written, in order of appearance
    // This is indexed by text id, like `seen`; a zero entry means the checks of that currency are
    // left out of everything below except the currency list.
    const std::vector<char> chosen = chosen_currencies(checks->texts, settings.currencies);
    for (std::size_t i = 0; i < checks->size(); ++i) {
        const RecordedCheck& c = (*checks)[i];
        // Currencies are gathered before the chosen filter is applied, so report.currencies lists
        // every currency in the journal, not only the chosen ones.
        if (!seen[c.currency]) {
            seen[c.currency] = 1;
            // Two ids can read as one name: NULL and the empty text, or bytes that are not UTF-8.
            if (!report.currencies.contains(checks->text(c.currency)))
                report.currencies << checks->text(c.currency);
        }
        if (!chosen[c.currency])
            continue;
        // A check with a confirmation time of zero or later is a purchase the robot confirmed;
        // confirmed_dry(i) decides whether it goes into `dry` or `live`.
        if (c.confirmed_at_ms >= 0)
            (checks->confirmed_dry(i) ? report.dry : report.live).push_back(shown.of(c));
        // The post-increment is zero only on a decision's first appearance, so recorded_order
        // holds each decision id once, in the order the decisions first appear.
        if (recorded_counts[c.decision]++ == 0)
            recorded_order.push_back(c.decision);
    }
    std::vector<std::pair<QString, int>> recorded;  // decisions as written, in order of appearance
    for (const RecordedTexts::Id id : recorded_order)
        recorded.emplace_back(checks->text(id), recorded_counts[id]);
    // The recorded decisions in the order of the replay's (the outcomes' order), others after.
    for (int o = 0; o <= int(PurchaseRuling::Outcome::buy); ++o) {
        const QString text = decision_text(PurchaseRuling::Outcome(o));
        auto it = std::find_if(recorded.begin(), recorded.end(), [&](const auto& d) { return d.first == text; });
        if (it != recorded.end()) {
            report.live_decisions.push_back(*it);
            recorded.erase(it);
        }
    }
    report.live_decisions.insert(report.live_decisions.end(), recorded.begin(), recorded.end());

    // Runs after every currency is known and before any deciding. The limits actually used are
    // then copied into the report.
    if (request.complete_limits)
        request.complete_limits(report.currencies, settings.limits);
    report.limits = settings.limits;

    const auto deciding = [&](double share) {
        if (progress)
            progress(0.5 + share / 2);
    };
    // For a single replay, the first threshold given overrides the settings. With an empty list,
    // settings.threshold stays as the request set it.
    if (!request.sweep) {
        if (!request.thresholds.isEmpty())
            settings.threshold = request.thresholds.constFirst();
        const auto counted = [&](std::size_t done) {
            // An empty journal reports 1.0 instead of dividing by zero, so the bar still finishes.
            deciding(checks->empty() ? 1.0 : double(done) / double(checks->size()));
        };
        const ReplayResult r = replay_checks(*checks, settings, nullptr, cancel, counted, &chosen);
        report.cancelled = r.cancelled;
        report.checks = r.checks;
        report.decisions = r.by_decision;
        report.mean_spread = r.mean_spread();
        report.purchases.reserve(r.purchases.size());
        // Replayed purchases refer to checks by index and are shown through the same cache as the
        // robot's purchases.
        for (const ReplayedCheck& p : r.purchases)
            report.purchases.push_back(shown.of((*checks)[p.index]));
        return report;
    }
    const std::vector<ReplayResult> results =
        sweep_checks(*checks, settings, request.thresholds, cancel, deciding, &chosen);
    // results[i] belongs to thresholds[i]. `cancelled` is set if any row was cancelled, and
    // `checks` keeps the last row's count.
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ReplayResult& r = results[i];
        report.cancelled = report.cancelled || r.cancelled;
        report.checks = r.checks;
        report.rows.push_back(
            {request.thresholds[qsizetype(i)], r.bought, r.mean_spread(), r.by_decision});
    }
    // With no results there is no row to take `checks` from, so each check adds its currency's
    // chosen flag instead.
    if (results.empty()) {
        for (const RecordedCheck& c : *checks)
            report.checks += chosen[c.currency];
    }
    return report;
}

// With `end`, a day given alone moves to the next midnight, so the exclusive to_ms covers that
// whole day: "2026-12-13" becomes 2026-12-14 00:00 local time.
std::optional<qint64> replay_date(const QString& text, bool end)
{
    const std::optional<TypedDate> typed = read_typed_date(text);
    if (!typed)
        return std::nullopt;
    if (typed->day_only && end)
        return typed->at.date().addDays(1).startOfDay().toMSecsSinceEpoch();
    return typed->at.toMSecsSinceEpoch();
}

// The trimmed text is returned rather than the parsed number, so a threshold is shown as typed. It
// must be non-empty and must pass parse_int after tomycurr.
std::optional<QString> replay_threshold(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !parse_int(tomycurr(trimmed)))
        return std::nullopt;
    return trimmed;
}

QString decisions_text(const std::vector<std::pair<QString, int>>& decisions)
{
    QStringList parts;
    for (const auto& [decision, count] : decisions)
        parts << decision + u'=' + QString::number(count);
    return parts.join(QStringLiteral(", "));
}

// Converted in local time.
QString purchase_time_text(qint64 at_ms)
{
    return QDateTime::fromMSecsSinceEpoch(at_ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList report_lines(const ReplayReport& report)
{
    QStringList lines;
    if (!report.sweep) {
        lines << QStringLiteral("time\trun\tcurrency\tprice\tsell\tspread");
        for (const ReplayPurchase& p : report.purchases) {
            lines << purchase_time_text(p.at_ms) + u'\t' + QString::number(p.run) + u'\t' + p.currency + u'\t' + p.price
                         + u'\t' + p.sell + u'\t' + p.spread;
        }
        // The last two values go in one arg call, so a "%1"-like sequence inside the decisions
        // text is not substituted a second time.
        lines << QStringLiteral("checks %1, purchases %2 (live %3, dry %4), mean spread %5; %6")
                     .arg(report.checks)
                     .arg(report.purchases.size())
                     .arg(report.live.size())
                     .arg(report.dry.size())
                     .arg(spread_figure(report.mean_spread), decisions_text(report.decisions));
        return lines;
    }
    // A sweep lists its rows instead of purchases; its summary still counts the robot's live and
    // dry purchases.
    lines << QStringLiteral("threshold\tpurchases\tmean spread\tdecisions");
    for (const ReplaySweepRow& row : report.rows) {
        lines << row.threshold + u'\t' + QString::number(row.purchases) + u'\t' + spread_figure(row.mean_spread) + u'\t'
                     + decisions_text(row.decisions);
    }
    lines << QStringLiteral("checks %1, thresholds %2, live purchases %3, dry %4")
                 .arg(report.checks)
                 .arg(report.rows.size())
                 .arg(report.live.size())
                 .arg(report.dry.size());
    return lines;
}

QString summary_text(const ReplayReport& report)
{
    if (report.sweep)
        return QStringLiteral("проверок %1, порогов %2, робот купил %3, пробно %4")
            .arg(report.checks)
            .arg(report.rows.size())
            .arg(report.live.size())
            .arg(report.dry.size());
    return QStringLiteral("проверок %1, покупок %2 (робот купил %3, пробно %4), средний спред %5; %6")
        .arg(report.checks)
        .arg(report.purchases.size())
        .arg(report.live.size())
        .arg(report.dry.size())
        .arg(spread_figure(report.mean_spread), decisions_text(report.decisions));
}

QByteArray report_csv(const ReplayReport& report)
{
    QString out = csv_row({QStringLiteral("кто"), QStringLiteral("время"), QStringLiteral("запуск"),
                           QStringLiteral("валюта"), QStringLiteral("цена"), QStringLiteral("цена продажи"),
                           QStringLiteral("спред")});
    // Each purchase row is labelled by whose it is: the robot's live purchases first, then its dry
    // run's, then this replay's.
    for (const auto& [who, purchases] : {std::pair{QStringLiteral("робот"), &report.live},
                                         std::pair{QStringLiteral("робот, пробный прогон"), &report.dry},
                                         std::pair{QStringLiteral("эти настройки"), &report.purchases}}) {
        for (const ReplayPurchase& p : *purchases) {
            out += csv_row({who, purchase_time_text(p.at_ms), QString::number(p.run), p.currency, p.price, p.sell,
                            p.spread});
        }
    }
    // A blank line separates the purchases from the decision table.
    out += QStringLiteral("\r\n");
    out += csv_row({QStringLiteral("решение"), QStringLiteral("робот"), QStringLiteral("эти настройки")});
    // Takes the union of decision names in order of first appearance, the robot's names first, so
    // each name gets one row even when only one side has it.
    QStringList names;
    for (const auto* list : {&report.live_decisions, &report.decisions}) {
        for (const auto& d : *list) {
            if (!names.contains(d.first))
                names << d.first;
        }
    }
    // A name missing from a list counts as 0.
    const auto count_in = [](const std::vector<std::pair<QString, int>>& list, const QString& name) {
        for (const auto& d : list) {
            if (d.first == name)
                return d.second;
        }
        return 0;
    };
    for (const QString& name : names) {
        // For a sweep the third column is left empty: report.decisions is not filled for a sweep,
        // and each row carries its own decisions further down.
        out += csv_row({name, QString::number(count_in(report.live_decisions, name)),
                        report.sweep ? QString() : QString::number(count_in(report.decisions, name))});
    }
    if (report.sweep) {
        out += QStringLiteral("\r\n");
        out += csv_row({QStringLiteral("порог"), QStringLiteral("покупки"), QStringLiteral("средний спред"),
                        QStringLiteral("решения")});
        for (const ReplaySweepRow& row : report.rows)
            out += csv_row({row.threshold, QString::number(row.purchases), spread_figure(row.mean_spread),
                            decisions_text(row.decisions)});
    }
    return csv_document(out);
}

}  // namespace rx42
