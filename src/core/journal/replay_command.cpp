/*
 * Handles the --replay command line: read_options turns the arguments into a ReplayRequest and
 * throws BadArgument at the first bad one, which run_replay_command prints before returning 2.
 * Count limits and caps the arguments leave out are marked with -1 or an empty map, and a callback
 * stored in the request fills them in from the settings file, given the currencies replay_journal
 * passes it. A failed replay prints its error and returns 1; a successful one prints the report's
 * lines to `out` and returns 0. replay_requested only looks for the flag in argv, so the caller
 * can take this path before anything else starts.
 */
#include "core/journal/replay_command.h"

#include "core/common/int_text.h"
#include "core/journal/journal_replay.h"
#include "core/journal/replay_report.h"
#include "core/settings/settings_file.h"
#include "core/trading_limits/decimal_price.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>

namespace rx42 {

namespace {

// Carries the text printed after "rx42 --replay: ".
struct BadArgument {
    QString why;
};

// Writes the line as UTF-8 bytes followed by a newline; nothing is flushed here.
void print(std::FILE* to, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fputc('\n', to);
}

// `end` is true for --to and false for --from, and is passed to replay_date together with the
// text.
qint64 read_date(const QString& option, const QString& text, bool end)
{
    if (const std::optional<qint64> at = replay_date(text, end))
        return *at;
    throw BadArgument{QStringLiteral("%1: not a date (yyyy-MM-dd or dd.MM.yyyy, each with hh:mm[:ss] or without): %2").arg(option, text)};
}

// Rejects both text that is not a number and negative counts; 0 is accepted.
int read_count(const QString& option, const QString& text)
{
    const std::optional<int> n = parse_int(text);
    if (!n || *n < 0)
        throw BadArgument{QStringLiteral("%1: not a whole number of 0 or more: %2").arg(option, text)};
    return *n;
}

QString read_threshold(const QString& text)
{
    if (const std::optional<QString> threshold = replay_threshold(text))
        return *threshold;
    throw BadArgument{QStringLiteral("--threshold: not a number: %1").arg(text)};
}

// The caps and count limits of the settings file; a value that cannot be read is said on `err`
// and, like the window does, sets no count limit (a cap keeps its text: it refuses every purchase
// of its currency).
PurchaseLimits limits_of_settings(const QString& path, const QStringList& currencies, std::FILE* err)
{
    // With no settings path, or one that is not a file, the limits come back as PurchaseLimits
    // constructs them.
    PurchaseLimits limits;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return limits;
    const SettingsFile settings(path);
    const QString section = QStringLiteral("limits");
    // Each key writes through its pointer into `limits`. An empty value is skipped silently;
    // max_hour=abc is reported on `err` and leaves max_per_hour as constructed.
    for (auto [key, target] : {std::pair{QStringLiteral("max_session"), &limits.max_per_session},
                               std::pair{QStringLiteral("max_hour"), &limits.max_per_hour}}) {
        const QString value = settings.read_setting(section, key, QString()).trimmed();
        if (value.isEmpty())
            continue;
        const std::optional<int> n = parse_int(value);
        if (n && *n >= 0)
            *target = *n;
        else
            print(err, QStringLiteral("rx42: %1: [limits] %2=%3 is not a count; no such limit").arg(path, key, value));
    }
    // Caps are looked up only for the currencies asked about, under max_price_<code>, and their
    // text is kept unchecked.
    for (const QString& code : currencies) {
        const QString value = settings.read_setting(section, QStringLiteral("max_price_") + code, QString()).trimmed();
        if (!value.isEmpty())
            limits.max_price.insert(code, value);
    }
    return limits;
}

// The question the arguments ask; the limits they leave out are filled in once the journal is read.
ReplayRequest read_options(const QStringList& arguments, const QString& default_journal)
{
    ReplayRequest o;
    o.journal = default_journal;
    bool threshold_given = false;
    QMap<QString, QString> caps;
    std::optional<int> max_hour;
    std::optional<int> max_session;
    // Every option but --replay takes the next argument as its value, so "--from --to" reads
    // "--to" as the date of --from. Any option but --threshold or --sweep may be repeated, the
    // later value replacing the earlier.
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
                // The value must split on ':' into exactly three parts, FROM, TO and STEP, as in
                // "90:92:0.5".
                const QStringList parts = v.split(u':');
                const std::optional<QStringList> values =
                    parts.size() == 3 ? sweep_thresholds(parts[0], parts[1], parts[2]) : std::nullopt;
                if (!values)
                    throw BadArgument{QStringLiteral("--sweep: FROM:TO:STEP with FROM <= TO, STEP above 0, at most "
                                                     "10000 values, each a threshold the check reads (its digits at "
                                                     "most 2147483647, as in 21474836.47): %1")
                                          .arg(v)};
                o.thresholds = *values;
                o.sweep = true;
            }
        } else if (a == QLatin1String("--fake")) {
            // "3-7" gives low 3 and high 7; "-3-7" splits into three parts and is refused.
            const QStringList ends = v.split(u'-');
            std::optional<int> low;
            std::optional<int> high;
            if (ends.size() == 2) {
                low = parse_int(ends[0]);
                high = parse_int(ends[1]);
            }
            if (!low || !high || *low < 0 || *high < 0)
                throw BadArgument{QStringLiteral("--fake: LOW-HIGH, two whole numbers of 0 or more: %1").arg(v)};
            // The window's tab refuses it too: reversed, the band would hold no count at all.
            if (*low > *high)
                throw BadArgument{QStringLiteral("--fake: LOW-HIGH with LOW not above HIGH: %1").arg(v)};
            o.settings.fake_low = *low;
            o.settings.fake_high = *high;
        } else if (a == QLatin1String("--max-price")) {
            // Splits at the first '=': "USD=96.50" gives code USD and price 96.50. With no '=' eq
            // is -1 and with an empty code it is 0, and both are refused. Repeating a code
            // replaces its price.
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
            // "USD,EUR,,CNY" gives three codes, each trimmed of spaces.
            o.settings.currencies = v.split(u',', Qt::SkipEmptyParts);
            for (QString& c : o.settings.currencies)
                c = c.trimmed();
        }
    }
    // Checked only after every option is read, so --from and --to may come in either order.
    if (o.from_ms >= o.to_ms)
        throw BadArgument{QStringLiteral("--from must lie before --to")};
    // What is given replaces the settings file's: the caps all together, each count limit on its
    // own (-1: the file's, filled in once the journal's currencies are known).
    o.settings.limits.max_price = caps;
    o.settings.limits.max_per_hour = max_hour.value_or(-1);
    o.settings.limits.max_per_session = max_session.value_or(-1);
    return o;
}

}  // namespace

// Starts at 1 to skip the program name, and accepts only an exact "--replay".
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
    ReplayRequest request;
    try {
        request = read_options(arguments, default_journal);
    } catch (const BadArgument& bad) {
        print(err, QStringLiteral("rx42 --replay: ") + bad.why);
        return 2;
    }
    // The settings file's limits where the command line gives none (-1 above).
    request.complete_limits = [&](const QStringList& codes, PurchaseLimits& limits) {
        const PurchaseLimits from_file = limits_of_settings(settings_path, codes, err);
        if (limits.max_per_hour < 0)
            limits.max_per_hour = from_file.max_per_hour;
        if (limits.max_per_session < 0)
            limits.max_per_session = from_file.max_per_session;
        // Caps are taken as a whole: given "--max-price USD=96", a file's max_price_EUR is not
        // used, and EUR gets no cap.
        if (limits.max_price.isEmpty())
            limits.max_price = from_file.max_price;
    };
    QString error;
    const std::optional<ReplayReport> report = replay_journal(request, &error);
    if (!report) {
        print(err, QStringLiteral("rx42 --replay: ") + error);
        return 1;
    }
    // A report is printed only after replay_journal has succeeded, so nothing goes to `out` on
    // failure.
    for (const QString& line : report_lines(*report))
        print(out, line);
    return 0;
}

}  // namespace rx42
