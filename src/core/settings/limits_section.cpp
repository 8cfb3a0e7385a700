/*
 * Reads and writes the "limits" section of the settings file into and out of the window's limit
 * controls: the session and hour counts, a price box for each ticked currency, dry run, price
 * re-check and watchdog minutes. Reading never stops at a bad value. It sets each readable key and
 * collects the unreadable ones. If any limit value is unreadable it then forces the dry run, and
 * it throws one HandlerError listing every problem. Writing skips the section entirely while all
 * controls are at their defaults and the file holds no earlier limits. Otherwise it writes every
 * key, so that a cleared limit overwrites an old one.
 */
#include "core/settings/limits_section.h"

#include "core/common/handler_guard.h"
#include "core/common/int_text.h"
#include "core/trading_limits/decimal_price.h"

#include <QFileInfo>

namespace rx42 {

namespace {

const QString kSection = QStringLiteral("limits");
const QString kMaxSession = QStringLiteral("max_session");
const QString kMaxHour = QStringLiteral("max_hour");
const QString kDryRun = QStringLiteral("dry_run");
const QString kRecheckPrice = QStringLiteral("recheck_price");
const QString kWatchdog = QStringLiteral("watchdog_minutes");
// Passed as read_setting's default. A result equal to it is treated as a key that is absent from
// the file, which keeps "absent" apart from "present but empty".
const QString kAbsent = QStringLiteral("\x01");

QString price_key(const QString& currency)
{
    return QStringLiteral("max_price_") + currency;
}

// Only these three controls are required. The re-check box and the watchdog spin box are optional
// and are tested for null where they are used.
bool has_limit_controls(const TradingControls& c)
{
    return c.se_max_session && c.se_max_hour && c.chbx_dry_run;
}

// The currencies with a price box, in the order of the check list.
QStringList price_currencies(const TradingControls& c)
{
    QStringList codes;
    // Only currencies that have both an entry in the check list and a price box are included, in
    // check-list order. Writing and reading therefore cover the same keys.
    for (int i = 0; i < c.currency_ticks->count(); ++i) {
        if (c.e_max_price.contains(c.currency_ticks->item(i)))
            codes << c.currency_ticks->item(i);
    }
    return codes;
}

}  // namespace

void read_limits_section(const SettingsFile& settings, TradingControls& controls)
{
    if (!has_limit_controls(controls))
        return;
    QStringList unreadable;
    const auto read = [&settings](const QString& key) { return settings.read_setting(kSection, key, kAbsent); };
    // Both absent and empty values leave the control as it is.
    const auto present = [](const QString& value) { return !value.isEmpty() && value != kAbsent; };

    for (const auto& [key, spin] : {std::pair{kMaxSession, controls.se_max_session}, std::pair{kMaxHour, controls.se_max_hour}}) {
        const QString value = read(key);
        if (!present(value))
            continue;
        const std::optional<int> count = parse_int(value);
        // Example: "-1" or "ten" is not applied and is added to the unreadable list as
        // "max_hour=-1".
        if (count && *count >= 0)
            spin->set_value(*count);
        else
            unreadable << key + u'=' + value;
    }
    for (const QString& currency : price_currencies(controls)) {
        const QString value = read(price_key(currency));
        if (!present(value))
            continue;
        // The text goes into the box even when it is unreadable, so the bad price stays visible
        // and in effect.
        controls.e_max_price.value(currency)->set_text(value);
        if (!read_typed_price(value))
            unreadable << price_key(currency) + u'=' + value;
    }
    const QString dry_run = read(kDryRun);
    if (present(dry_run)) {
        // Only the exact strings "1" and "0" are accepted; "yes" or "true" are reported as
        // unreadable.
        if (dry_run == QLatin1String("1") || dry_run == QLatin1String("0"))
            controls.chbx_dry_run->set_checked(dry_run == QLatin1String("1"));
        else
            unreadable << kDryRun + u'=' + dry_run;
    }
    if (controls.chbx_recheck_price) {
        // An unreadable value re-checks, like the box at its default.
        const QString recheck = read(kRecheckPrice);
        if (present(recheck)) {
            const bool readable = recheck == QLatin1String("1") || recheck == QLatin1String("0");
            // Example: "2" is not readable, so the box is ticked and "recheck_price=2" is added to
            // the list.
            controls.chbx_recheck_price->set_checked(!readable || recheck == QLatin1String("1"));
            if (!readable)
                unreadable << kRecheckPrice + u'=' + recheck;
        }
    }

    QString watchdog_unreadable;
    if (controls.se_watchdog) {
        const QString value = read(kWatchdog);
        if (present(value)) {
            const std::optional<int> minutes = parse_int(value);
            // The range is 0 to 1440. A value such as "1500" leaves the spin box unchanged and
            // goes into a separate message that does not force the dry run.
            if (minutes && *minutes >= 0 && *minutes <= kLongestWatchdogMinutes)
                controls.se_watchdog->set_value(*minutes);
            else
                watchdog_unreadable = kWatchdog + u'=' + value;
        }
    }

    QStringList problems;
    if (!unreadable.isEmpty()) {
        // This runs after dry_run has been read, so an unreadable limit overrides a file value of
        // "0".
        controls.chbx_dry_run->set_checked(true);
        problems << QStringLiteral("Ограничения в файле настроек не прочитаны (%1): включен пробный прогон")
                        .arg(unreadable.join(QStringLiteral(", ")));
    }
    if (!watchdog_unreadable.isEmpty())
        problems << QStringLiteral("Время без проверки цен в файле настроек не прочитано (%1): оставлено %2 мин")
                        .arg(watchdog_unreadable)
                        .arg(controls.se_watchdog->value());
    // Every readable value has already been applied to its control before this throw.
    if (!problems.isEmpty())
        throw HandlerError(problems.join(u'\n'));
}

void write_limits_section(const SettingsFile& settings, const TradingControls& controls)
{
    if (!has_limit_controls(controls))
        return;
    const QStringList currencies = price_currencies(controls);
    // A window without the re-check box counts as re-checking, which is the default, so that case
    // alone never makes the section necessary.
    const bool rechecks = !controls.chbx_recheck_price || controls.chbx_recheck_price->checked();
    bool needed = controls.se_max_session->value() != 0 || controls.se_max_hour->value() != 0
                  || controls.chbx_dry_run->checked() || !rechecks
                  || (controls.se_watchdog && controls.se_watchdog->value() != kDefaultWatchdogMinutes);
    for (const QString& currency : currencies)
        needed = needed || !controls.e_max_price.value(currency)->text().trimmed().isEmpty();
    // Example: if every control is at its default but the file holds max_hour=3, the section is
    // written again so that the hour limit becomes 0.
    if (!needed && QFileInfo(settings.path()).isFile()) {
        // Written before: then "no limit" has to replace what it holds.
        for (const QString& key : QStringList{kMaxSession, kMaxHour, kDryRun, kRecheckPrice, kWatchdog})
            needed = needed || settings.read_setting(kSection, key, kAbsent) != kAbsent;
        for (const QString& currency : currencies)
            needed = needed || settings.read_setting(kSection, price_key(currency), kAbsent) != kAbsent;
    }
    if (!needed)
        return;

    // write_setting takes the value before the key.
    settings.write_setting(kSection, controls.se_max_session->text(), kMaxSession);
    settings.write_setting(kSection, controls.se_max_hour->text(), kMaxHour);
    for (const QString& currency : currencies)
        settings.write_setting(kSection, controls.e_max_price.value(currency)->text().trimmed(), price_key(currency));
    settings.write_setting(kSection, controls.chbx_dry_run->checked() ? QStringLiteral("1") : QStringLiteral("0"), kDryRun);
    if (controls.chbx_recheck_price)
        settings.write_setting(kSection, rechecks ? QStringLiteral("1") : QStringLiteral("0"), kRecheckPrice);
    if (controls.se_watchdog)
        settings.write_setting(kSection, QString::number(controls.se_watchdog->value()), kWatchdog);
}

}  // namespace rx42
