#include "core/journal/replay_command.h"

#include "core/common/int_text.h"
#include "core/journal/journal_replay.h"
#include "core/settings/settings_file.h"
#include "core/trading_limits/decimal_price.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <limits>

namespace rx42 {

namespace {

struct BadArgument {
    QString why;
};

void print(std::FILE* to, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fputc('\n', to);
}

// Local time; `end` takes a day alone as its end (the next midnight).
qint64 read_date(const QString& option, const QString& text, bool end)
{
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime at = QDateTime::fromString(text, QString::fromLatin1(format));
        if (at.isValid())
            return at.toMSecsSinceEpoch();
    }
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return QDateTime(end ? day.addDays(1) : day, QTime(0, 0)).toMSecsSinceEpoch();
    throw BadArgument{QStringLiteral("%1: not a date (yyyy-MM-dd or yyyy-MM-dd hh:mm[:ss]): %2").arg(option, text)};
}

int read_count(const QString& option, const QString& text)
{
    const std::optional<int> n = parse_int(text);
    if (!n || *n < 0)
        throw BadArgument{QStringLiteral("%1: not a whole number of 0 or more: %2").arg(option, text)};
    return *n;
}

// A threshold as the threshold box would hold it: it must convert as the check converts it.
QString read_threshold(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !parse_int(tomycurr(trimmed)))
        throw BadArgument{QStringLiteral("--threshold: not a number: %1").arg(text)};
    return trimmed;
}

struct Options {
    QString journal;
    qint64 from_ms = std::numeric_limits<qint64>::min();
    qint64 to_ms = std::numeric_limits<qint64>::max();
    QStringList thresholds;  // empty: each check's own
    bool sweep = false;
    ReplaySettings settings;
};

// The caps and count limits of the settings file; a value that cannot be read is said on `err`
// and, like the window does, sets no count limit (a cap keeps its text: it refuses every purchase
// of its currency).
PurchaseLimits limits_of_settings(const QString& path, const QStringList& currencies, std::FILE* err)
{
    PurchaseLimits limits;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return limits;
    const SettingsFile settings(path);
    const QString section = QStringLiteral("limits");
    for (auto [key, target] : {std::pair{QStringLiteral("max_session"), &limits.max_per_session},
                               std::pair{QStringLiteral("max_hour"), &limits.max_per_hour}}) {
        const QString value = settings.readstrini(section, key, QString()).trimmed();
        if (value.isEmpty())
            continue;
        const std::optional<int> n = parse_int(value);
        if (n && *n >= 0)
            *target = *n;
        else
            print(err, QStringLiteral("rx42: %1: [limits] %2=%3 is not a count; no such limit").arg(path, key, value));
    }
    for (const QString& code : currencies) {
        const QString value = settings.readstrini(section, QStringLiteral("max_price_") + code, QString()).trimmed();
        if (!value.isEmpty())
            limits.max_price.insert(code, value);
    }
    return limits;
}

Options read_options(const QStringList& arguments, const QString& default_journal)
{
    Options o;
    o.journal = default_journal;
    bool threshold_given = false;
    QMap<QString, QString> caps;
    std::optional<int> max_hour;
    std::optional<int> max_session;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--replay"))
            continue;
        static const QStringList kWithValue = {"--journal",   "--from",     "--to",          "--threshold", "--sweep",
                                               "--fake",      "--max-price", "--max-hour",   "--max-session",
                                               "--currencies"};
        if (!kWithValue.contains(a))
            throw BadArgument{QStringLiteral("unknown argument: %1").arg(a)};
        if (i + 1 >= arguments.size())
            throw BadArgument{QStringLiteral("%1 needs a value").arg(a)};
        const QString v = arguments[++i];
        if (a == QLatin1String("--journal")) {
            o.journal = v;
        } else if (a == QLatin1String("--from")) {
            o.from_ms = read_date(a, v, false);
        } else if (a == QLatin1String("--to")) {
            o.to_ms = read_date(a, v, true);
        } else if (a == QLatin1String("--threshold") || a == QLatin1String("--sweep")) {
            if (threshold_given)
                throw BadArgument{QStringLiteral("--threshold and --sweep: one of them, once")};
            threshold_given = true;
            if (a == QLatin1String("--threshold")) {
                o.thresholds = {read_threshold(v)};
            } else {
                const QStringList parts = v.split(u':');
                const std::optional<QStringList> values =
                    parts.size() == 3 ? sweep_thresholds(parts[0], parts[1], parts[2]) : std::nullopt;
                if (!values)
                    throw BadArgument{QStringLiteral("--sweep: FROM:TO:STEP with FROM <= TO, STEP above 0 and at most "
                                                     "10000 values: %1")
                                          .arg(v)};
                o.thresholds = *values;
                o.sweep = true;
            }
        } else if (a == QLatin1String("--fake")) {
            const QStringList ends = v.split(u'-');
            std::optional<int> low;
            std::optional<int> high;
            if (ends.size() == 2) {
                low = parse_int(ends[0]);
                high = parse_int(ends[1]);
            }
            if (!low || !high || *low < 0 || *high < 0)
                throw BadArgument{QStringLiteral("--fake: LOW-HIGH, two whole numbers of 0 or more: %1").arg(v)};
            o.settings.fake_low = *low;
            o.settings.fake_high = *high;
        } else if (a == QLatin1String("--max-price")) {
            const qsizetype eq = v.indexOf(u'=');
            const QString code = v.left(eq).trimmed();
            const QString price = v.mid(eq + 1).trimmed();
            if (eq <= 0 || code.isEmpty() || !read_typed_price(price) || ambiguous_typed_price(price))
                throw BadArgument{QStringLiteral("--max-price: CODE=PRICE with a plain price (96.50): %1").arg(v)};
            caps.insert(code, price);
        } else if (a == QLatin1String("--max-hour")) {
            max_hour = read_count(a, v);
        } else if (a == QLatin1String("--max-session")) {
            max_session = read_count(a, v);
        } else if (a == QLatin1String("--currencies")) {
            o.settings.currencies = v.split(u',', Qt::SkipEmptyParts);
            for (QString& c : o.settings.currencies)
                c = c.trimmed();
        }
    }
    if (o.from_ms >= o.to_ms)
        throw BadArgument{QStringLiteral("--from must lie before --to")};
    // What is given replaces the settings file's: the caps all together, each count limit on its
    // own (-1: the file's, filled in once the journal's currencies are known).
    o.settings.limits.max_price = caps;
    o.settings.limits.max_per_hour = max_hour.value_or(-1);
    o.settings.limits.max_per_session = max_session.value_or(-1);
    return o;
}

QString decisions_text(const ReplayResult& r)
{
    QStringList parts;
    for (const auto& [decision, count] : r.by_decision)
        parts << decision + u'=' + QString::number(count);
    return parts.join(QStringLiteral(", "));
}

QString price_text(const QString& text)
{
    const std::optional<DecimalPrice> price = read_page_price(text);
    return price ? price->text() : text;
}

QString spread_text(const RecordedCheck& c)
{
    const std::optional<DecimalPrice> sell = read_page_price(c.sell_text);
    const std::optional<DecimalPrice> buy = read_page_price(c.buy_text);
    return sell && buy ? sell->minus(*buy).text() : QString();
}

}  // namespace

bool replay_requested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--replay") == 0)
            return true;
    }
    return false;
}

int run_replay_command(const QStringList& arguments, const QString& default_journal, const QString& settings_path,
                       std::FILE* out, std::FILE* err)
{
    Options o;
    try {
        o = read_options(arguments, default_journal);
    } catch (const BadArgument& bad) {
        print(err, QStringLiteral("rx42 --replay: ") + bad.why);
        return 2;
    }
    QString error;
    const std::optional<std::vector<RecordedCheck>> checks = read_recorded_checks(o.journal, o.from_ms, o.to_ms, &error);
    if (!checks) {
        print(err, QStringLiteral("rx42 --replay: ") + error);
        return 1;
    }

    // The settings file's limits where the command line gives none (-1 above).
    QStringList codes;
    for (const RecordedCheck& c : *checks) {
        if (!codes.contains(c.currency))
            codes << c.currency;
    }
    const PurchaseLimits from_file = limits_of_settings(settings_path, codes, err);
    PurchaseLimits& limits = o.settings.limits;
    if (limits.max_per_hour < 0)
        limits.max_per_hour = from_file.max_per_hour;
    if (limits.max_per_session < 0)
        limits.max_per_session = from_file.max_per_session;
    if (limits.max_price.isEmpty())
        limits.max_price = from_file.max_price;

    int live = 0;
    for (const RecordedCheck& c : *checks) {
        if (c.confirmed_at_ms >= 0 && (o.settings.currencies.isEmpty() || o.settings.currencies.contains(c.currency)))
            ++live;
    }

    if (!o.sweep) {
        if (!o.thresholds.isEmpty())
            o.settings.threshold = o.thresholds.constFirst();
        const ReplayResult r = replay_checks(*checks, o.settings);
        print(out, QStringLiteral("time\trun\tcurrency\tprice\tsell\tspread"));
        for (const ReplayedCheck& p : r.purchases) {
            const RecordedCheck& c = (*checks)[p.index];
            print(out, QDateTime::fromMSecsSinceEpoch(c.at_ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\t'
                           + QString::number(c.run) + u'\t' + c.currency + u'\t' + price_text(c.buy_text) + u'\t'
                           + price_text(c.sell_text) + u'\t' + spread_text(c));
        }
        print(out, QStringLiteral("checks %1, purchases %2 (live %3), mean spread %4; %5")
                       .arg(r.checks)
                       .arg(r.purchases.size())
                       .arg(live)
                       .arg(QString::number(r.mean_spread(), 'f', 2), decisions_text(r)));
        return 0;
    }
    print(out, QStringLiteral("threshold\tpurchases\tmean spread\tdecisions"));
    const std::vector<ReplayResult> results = sweep_checks(*checks, o.settings, o.thresholds);
    const int checks_chosen = results.empty() ? 0 : results.front().checks;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ReplayResult& r = results[i];
        print(out, o.thresholds[qsizetype(i)] + u'\t' + QString::number(r.purchases.size()) + u'\t'
                       + QString::number(r.mean_spread(), 'f', 2) + u'\t' + decisions_text(r));
    }
    print(out, QStringLiteral("checks %1, thresholds %2, live purchases %3")
                   .arg(checks_chosen)
                   .arg(o.thresholds.size())
                   .arg(live));
    return 0;
}

}  // namespace rx42
