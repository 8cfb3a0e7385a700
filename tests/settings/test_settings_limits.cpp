// The safety limits in their own section of the settings file: read apart from the other
// settings, written with them by "Записать" only once there is something to keep.

#include "core/settings/limits_section.h"
#include "settings_rig.h"
#include "test_settings.h"

#include <QTest>

using namespace rx42;
using rx42::testing::SettingsRig;
using rx42::testing::read_bytes;
using rx42::testing::write_bytes;

namespace {

// The limit controls as one line: "session hour caps dry recheck wN", caps as "ETH=96.50;BTC=1", N
// the watchdog's minutes.
QString limits_shown(const SettingsRig& rig)
{
    // Caps are listed in a fixed code order and empty boxes are skipped, so 'ETH=96.50;BTC=1'
    // means only those two boxes hold text. With no caps the field is empty, and two blanks meet
    // in the line.
    QStringList caps;
    for (const char* code : {"ETH", "BNB", "BUSD", "BTC", "USDT"}) {
        const QString cap = rig.limits.e_max_price.value(code)->text();
        if (!cap.isEmpty())
            caps << QLatin1String(code) + u'=' + cap;
    }
    return QStringLiteral("%1 %2 %3 %4 %5 w%6")
        .arg(rig.limits.se_max_session.text(), rig.limits.se_max_hour.text(), caps.join(u';'),
             rig.limits.chbx_dry_run.checked() ? QStringLiteral("dry") : QStringLiteral("real"),
             rig.limits.chbx_recheck_price.checked() ? QStringLiteral("recheck") : QStringLiteral("no-recheck"),
             rig.limits.se_watchdog.text());
}

// Runs only the limits reader and turns a thrown HandlerError into its text, so an empty string
// means the section was read without complaint.
QString read_limits(SettingsRig& rig)
{
    try {
        read_limits_section(rig.settings, rig.controls);
    } catch (const HandlerError& e) {
        return e.text();
    }
    return {};
}

// Every load row's file starts with this [control] section, so the limits are read from a file
// that also holds other settings.
const QByteArray kOtherSettings = "[control]\r\nse_buy=100\r\n";

}  // namespace

// Each row holds the bytes appended after kOtherSettings, the controls as limits_shown renders
// them, and the expected error text.
void SettingsLimitsTest::load_data()
{
    QTest::addColumn<QByteArray>("section");  // after kOtherSettings; empty: no section
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");

    // Without a section, both counts are 0, there are no caps, dry run is off, re-check is on and
    // the watchdog is at 5 minutes.
    QTest::newRow("no section: no limits") << QByteArray() << "0 0  real recheck w5" << "";
    QTest::newRow("every limit")
        << QByteArray("[limits]\r\nmax_session=3\r\nmax_hour=2\r\nmax_price_ETH=96.50\r\nmax_price_BTC=3 000 000\r\ndry_run=1\r\n")
        << "3 2 ETH=96.50;BTC=3 000 000 dry recheck w5" << "";
    // Empty values mean no limit rather than unreadable, so dry run stays off.
    QTest::newRow("empty values: no limits")
        << QByteArray("[limits]\r\nmax_session=\r\nmax_hour=\r\nmax_price_ETH=\r\ndry_run=\r\n") << "0 0  real recheck w5" << "";
    // The unreadable count is left at 0, the other keys are still read, and dry run is switched on
    // even though the file says 0.
    QTest::newRow("count that is no number: the rest read, dry run on")
        << QByteArray("[limits]\r\nmax_session=abc\r\nmax_hour=2\r\ndry_run=0\r\n") << "0 2  dry recheck w5"
        << QStringLiteral("Ограничения в файле настроек не прочитаны (max_session=abc): включен пробный прогон");
    // A negative count is refused just like text.
    QTest::newRow("negative count") << QByteArray("[limits]\r\nmax_hour=-1\r\n") << "0 0  dry recheck w5"
                                    << QStringLiteral("Ограничения в файле настроек не прочитаны (max_hour=-1): включен пробный прогон");
    // An unreadable price stays as typed in its box rather than being cleared, and both bad keys
    // are named in file order, separated by a comma.
    QTest::newRow("price that is no number stays in its box")
        << QByteArray("[limits]\r\nmax_price_ETH=96.5.0\r\nmax_price_BNB=x\r\n") << "0 0 ETH=96.5.0;BNB=x dry recheck w5"
        << QStringLiteral("Ограничения в файле настроек не прочитаны (max_price_ETH=96.5.0, max_price_BNB=x): "
                          "включен пробный прогон");
    // Only 0 and 1 are accepted for dry_run; any other text turns dry run on.
    QTest::newRow("dry run other than 0 or 1") << QByteArray("[limits]\r\ndry_run=yes\r\n") << "0 0  dry recheck w5"
                                               << QStringLiteral("Ограничения в файле настроек не прочитаны (dry_run=yes): включен пробный прогон");
    QTest::newRow("re-check switched off") << QByteArray("[limits]\r\nrecheck_price=0\r\n") << "0 0  real no-recheck w5" << "";
    QTest::newRow("re-check other than 0 or 1: on, dry run on")
        << QByteArray("[limits]\r\nrecheck_price=off\r\n") << "0 0  dry recheck w5"
        << QStringLiteral("Ограничения в файле настроек не прочитаны (recheck_price=off): включен пробный прогон");
    QTest::newRow("watchdog off") << QByteArray("[limits]\r\nwatchdog_minutes=0\r\n") << "0 0  real recheck w0" << "";
    QTest::newRow("watchdog minutes") << QByteArray("[limits]\r\nwatchdog_minutes=30\r\n") << "0 0  real recheck w30" << "";
    // An unreadable time keeps the watchdog watching; it is no reason for a dry run.
    QTest::newRow("watchdog no number") << QByteArray("[limits]\r\nwatchdog_minutes=5m\r\n") << "0 0  real recheck w5"
        << QStringLiteral("Время без проверки цен в файле настроек не прочитано (watchdog_minutes=5m): оставлено 5 мин");
    // Two problems give two messages joined by a newline, limits first. 1441 minutes is one more
    // than a day's 1440, so the watchdog keeps 5.
    QTest::newRow("watchdog beyond a day, with a bad limit")
        << QByteArray("[limits]\r\nmax_hour=x\r\nwatchdog_minutes=1441\r\n") << "0 0  dry recheck w5"
        << QStringLiteral("Ограничения в файле настроек не прочитаны (max_hour=x): включен пробный прогон\n"
                          "Время без проверки цен в файле настроек не прочитано (watchdog_minutes=1441): оставлено 5 мин");
}

// Writes the file, reads the limits, then compares first the error and then what the controls
// show.
void SettingsLimitsTest::load()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, shown);
    QFETCH(QString, error);

    SettingsRig rig;
    write_bytes(rig.path, kOtherSettings + section);
    QCOMPARE(read_limits(rig), error);
    QCOMPARE(limits_shown(rig), shown);
}

// Untouched limits leave the file as it would be without them; set limits are written after the
// other settings, and "no limit" then replaces them; what is saved loads back.
void SettingsLimitsTest::save_and_load_back()
{
    SettingsRig rig;
    // A save with untouched limits must write no [limits] section, and these bytes become the
    // prefix the later comparisons expect.
    rig.save();
    const QByteArray without_limits = read_bytes(rig.path);
    QVERIFY(!without_limits.contains("[limits]"));

    rig.limits.se_max_session.set_value(3);
    // ETH keeps its comma decimal as typed, and the blanks around USDT's cap are trimmed to '101'.
    rig.limits.set_caps("ETH=96,50;USDT= 101 ");
    rig.limits.chbx_dry_run.set_checked(true);
    rig.save();
    QCOMPARE(rig.error, QString());
    // Once any limit is set, every limits key is written after all other settings, including empty
    // caps and default values.
    QCOMPARE(read_bytes(rig.path),
             without_limits
                 + "[limits]\r\nmax_session=3\r\nmax_hour=0\r\nmax_price_ETH=96,50\r\nmax_price_BNB=\r\nmax_price_BUSD=\r\n"
                   "max_price_BTC=\r\nmax_price_USDT=101\r\ndry_run=1\r\nrecheck_price=1\r\nwatchdog_minutes=5\r\n");

    // A second rig loads the saved bytes, showing that the section reads back without error.
    SettingsRig loader;
    write_bytes(loader.path, read_bytes(rig.path));
    QCOMPARE(read_limits(loader), QString());
    QCOMPARE(limits_shown(loader), QStringLiteral("3 0 ETH=96,50;USDT=101 dry recheck w5"));

    // Going back to no limits does not drop the section: it is rewritten with zeros and empty
    // caps.
    rig.limits.se_max_session.set_value(0);
    rig.limits.set_caps("ETH=;USDT=");
    rig.limits.chbx_dry_run.set_checked(false);
    rig.save();
    QCOMPARE(read_bytes(rig.path),
             without_limits
                 + "[limits]\r\nmax_session=0\r\nmax_hour=0\r\nmax_price_ETH=\r\nmax_price_BNB=\r\nmax_price_BUSD=\r\n"
                   "max_price_BTC=\r\nmax_price_USDT=\r\ndry_run=0\r\nrecheck_price=1\r\nwatchdog_minutes=5\r\n");

    // The re-check switched off is a setting of its own to keep.
    SettingsRig untouched;
    // Re-check is the only value changed from the default, and that alone makes the section be
    // written.
    untouched.limits.chbx_recheck_price.set_checked(false);
    untouched.save();
    QVERIFY(read_bytes(untouched.path).endsWith("dry_run=0\r\nrecheck_price=0\r\nwatchdog_minutes=5\r\n"));
    SettingsRig fresh;
    write_bytes(fresh.path, read_bytes(untouched.path));
    QCOMPARE(read_limits(fresh), QString());
    QCOMPARE(limits_shown(fresh), QStringLiteral("0 0  real no-recheck w5"));
}

// A watchdog time other than the default is worth a section of its own, and loads back.
void SettingsLimitsTest::watchdog_alone_is_saved()
{
    SettingsRig rig;
    // 0 switches the watchdog off. As the only non-default limit, it still makes the section be
    // written.
    rig.limits.se_watchdog.set_value(0);
    rig.save();
    QCOMPARE(rig.error, QString());
    QVERIFY(read_bytes(rig.path).endsWith("dry_run=0\r\nrecheck_price=1\r\nwatchdog_minutes=0\r\n"));
    SettingsRig loader;
    write_bytes(loader.path, read_bytes(rig.path));
    QCOMPARE(read_limits(loader), QString());
    QCOMPARE(limits_shown(loader), QStringLiteral("0 0  real recheck w0"));
}
