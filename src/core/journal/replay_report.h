#pragma once

#include "core/journal/journal_replay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace rx42 {

// One question to the journal, as "rx42 --replay" and the window's "what if" tab ask it, and the
// one answer both show: the command line prints report_lines, the tab shows the same figures.

struct ReplayRequest {
    QString journal;
    qint64 from_ms = std::numeric_limits<qint64>::min();  // from_ms <= at_ms < to_ms
    qint64 to_ms = std::numeric_limits<qint64>::max();
    QStringList thresholds;  // empty: each check's own; with `sweep`, every one of them
    bool sweep = false;
    ReplaySettings settings;
    // Called once the journal's currencies (in order of appearance) are known, before deciding:
    // fills the limits not given (the command line takes them from the settings file).
    std::function<void(const QStringList& currencies, PurchaseLimits& limits)> complete_limits;
};

// A purchase as shown: the check's time, its run, the prices as plain decimals ("96.50") and
// the spread between them.
struct ReplayPurchase {
    qint64 at_ms = 0;
    qint64 run = 0;
    QString currency;
    QString price;
    QString sell;
    QString spread;
};

struct ReplaySweepRow {
    QString threshold;
    int purchases = 0;
    double mean_spread = 0;
    std::vector<std::pair<QString, int>> decisions;
};

struct ReplayReport {
    bool sweep = false;
    bool cancelled = false;
    int checks = 0;                                    // checks of the chosen currencies
    QStringList currencies;                            // the journal's, in order of appearance
    PurchaseLimits limits;                             // as decided with
    // What the robot did: the purchases it confirmed, those a dry run would have made (kept
    // apart), and its decisions as recorded.
    std::vector<ReplayPurchase> live;
    std::vector<ReplayPurchase> dry;
    std::vector<std::pair<QString, int>> live_decisions;
    // What these settings would have done (a replay; for a sweep the rows alone).
    std::vector<ReplayPurchase> purchases;
    std::vector<std::pair<QString, int>> decisions;
    double mean_spread = 0;
    std::vector<ReplaySweepRow> rows;
};

// Reads the journal once (read-only) and decides. `progress` gets a share done in [0, 1] now and
// then, from the calling thread; `cancel` turning true ends it early with `cancelled` set.
// nullopt with `error` when the journal is missing or unreadable.
std::optional<ReplayReport> replay_journal(const ReplayRequest& request, QString* error,
                                           const std::atomic_bool* cancel = nullptr,
                                           const std::function<void(double)>& progress = {});

// A date of the range in local time, as every date field takes it (read_typed_date: "13.12.2026",
// "13.12.2026 09:30", "2026-12-13", "2026-12-13 09:30[:00]", ...); `end` takes a day alone as its
// end (the next midnight). nullopt for any other text.
std::optional<qint64> replay_date(const QString& text, bool end);
// A threshold as the threshold box would hold it, trimmed: it must convert as the check converts
// it. nullopt when it does not.
std::optional<QString> replay_threshold(const QString& text);

// "покупка=3, спред мал=5".
QString decisions_text(const std::vector<std::pair<QString, int>>& decisions);
QString purchase_time_text(qint64 at_ms);  // local, "yyyy-MM-dd HH:mm:ss"

// The lines the command line prints: a header, one tab-separated line per purchase (or per
// threshold of a sweep), then a summary, which counts the robot's live purchases and its dry
// run's apart ("live 2, dry 1"). They stay as they are (English words, ISO times, tabs), for
// scripts that read them.
QStringList report_lines(const ReplayReport& report);
// The same summary, in the window's words: "проверок 27, покупок 1 (робот купил 1, пробно 0), средний
// спред 53.00; спред мал=8, покупка=19", or for a sweep "проверок 27, порогов 6, робот купил 1,
// пробно 0".
QString summary_text(const ReplayReport& report);

// The report as CSV for a spreadsheet, in the program's one CSV format (session_record.h). Rows: each purchase of the robot and of the replay, the decisions of both side by side,
// then the sweep's rows.
QByteArray report_csv(const ReplayReport& report);

}  // namespace rx42
