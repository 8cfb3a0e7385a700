/*
 * Moves settings between the INI file, the window's controls and the trading timers, one key at a
 * time. Each TimerSpin row links a spin edit, its key and its timer through member pointers, so
 * loading, saving and copying shown values all walk one table. my_initial runs at start: it first
 * sets the timers from the shown values and then overwrites them from the file key by key.
 * save_settings writes the other way and also sets the timers again. Both call
 * rebuild_rotation_list only after the currency ticks are final.
 */
#include "core/settings/settings_file.h"

#include "core/automation/price_check.h"
#include "core/common/handler_guard.h"
#include "core/common/int_text.h"
#include "core/settings/ini_file.h"
#include "core/common/blank_text.h"
#include "core/settings/limits_section.h"

#include <QDir>
#include <QFileInfo>

namespace rx42 {

namespace {

const QString section_window = QStringLiteral("VelkoBrowserFrm");
const QString section_control = QStringLiteral("control");
const QString section_protocol = QStringLiteral("protokol");
// A single blank: read_setting strips trailing blanks from a default, so an absent key reads back
// as an empty text, which the callers here treat as "not set".
const QString no_default = QStringLiteral(" ");

// A spin edit, the settings key of the same name and the timer that takes its value.
struct TimerSpin {
    const char* key;
    // Points to the TradingControls member that holds the spin edit's pointer, so controls.*spin
    // gives a SpinControl*.
    SpinControl* TradingControls::*spin;
    WindowTimer TradingTimers::*timer;
};

const TimerSpin spin_se_start{"se_start", &TradingControls::se_start, &TradingTimers::Timer_start};
const TimerSpin spin_se_switcher{"se_switcher", &TradingControls::se_switcher, &TradingTimers::Timer_switcher};
const TimerSpin spin_se_buy_price{"se_buy_price", &TradingControls::se_buy_price, &TradingTimers::Timer_buy_price};
const TimerSpin spin_se_cell_price{"se_cell_price", &TradingControls::se_cell_price,
                                   &TradingTimers::timer_cell_price};
const TimerSpin spin_se_buy{"se_buy", &TradingControls::se_buy, &TradingTimers::Timer_buy};
const TimerSpin spin_se_buy_all{"se_buy_all", &TradingControls::se_buy_all, &TradingTimers::Timer_click_all};
const TimerSpin spin_se_buy_eth{"se_buy_eth", &TradingControls::se_buy_eth, &TradingTimers::Timer_buy_eth};
const TimerSpin spin_se_curr_switcher{"se_curr_switcher", &TradingControls::se_curr_switcher,
                                      &TradingTimers::Timer_curr_switcher};

// Loading and saving go through the timer spin edits in different orders.
const TimerSpin* const load_order[] = {&spin_se_curr_switcher, &spin_se_switcher, &spin_se_buy_price,
                                       &spin_se_cell_price,    &spin_se_buy,      &spin_se_buy_all,
                                       &spin_se_buy_eth,       &spin_se_start};
// The same eight entries as load_order, but se_start and se_curr_switcher have swapped places at
// the two ends.
const TimerSpin* const save_order[] = {&spin_se_start, &spin_se_switcher, &spin_se_buy_price,
                                       &spin_se_cell_price, &spin_se_buy, &spin_se_buy_all,
                                       &spin_se_buy_eth, &spin_se_curr_switcher};

// Splits the text before the first "|" off `rest`; without a "|" the token is empty and `rest`
// stays whole.
QString split_token(QString& rest)
{
    // Example: "2|5|" gives "2", then "5", then an empty token with rest "". "7" with no bar gives
    // an empty token and leaves "7" unread.
    const qsizetype bar = rest.indexOf(u'|');
    if (bar < 0)
        return {};
    const QString token = rest.left(bar);
    rest = rest.mid(bar + 1);
    return token;
}

QString flag_text(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads a control key; a non-empty value is converted (raising the conversion error) and set as
// the spin edit's value, which the spin edit brings into its range. Returns whether it was set.
bool load_spin(const SettingsFile& settings, const QString& key, SpinControl& spin)
{
    // A missing file also comes back empty, so the spin edit keeps its current value.
    const QString text = settings.read_setting(section_control, key, no_default);
    if (text.isEmpty())
        return false;
    // The text is converted before set_value, so if the conversion throws, the spin edit stays
    // unchanged.
    spin.set_value(str_to_int(text));
    return true;
}

}  // namespace

void timers_take_shown_values(const TradingControls& controls, TradingTimers& timers)
{
    // Only the eight timer spin edits; se_fake1 and se_fake2 have no timer.
    for (const TimerSpin* entry : load_order)
        (timers.*(entry->timer)).set_interval((controls.*(entry->spin))->value());
}

QMap<QString, QString> saved_values(const TradingControls& controls)
{
    QMap<QString, QString> values;
    for (const TimerSpin* entry : save_order)
        values.insert(QLatin1String(entry->key), (controls.*(entry->spin))->text());
    values.insert(QStringLiteral("e_porog"), controls.e_threshold->text());
    values.insert(QStringLiteral("sound"), flag_text(controls.chbx_sound->checked()));
    values.insert(QStringLiteral("prot"), flag_text(controls.chbx_prot->checked()));
    values.insert(QStringLiteral("curr_list"), curr_list_text(*controls.currency_ticks));
    values.insert(QStringLiteral("se_fake1"), controls.se_fake_low->text());
    values.insert(QStringLiteral("se_fake2"), controls.se_fake_high->text());
    return values;
}

QString settings_path_for_executable(const QString& executable_path)
{
    const QFileInfo info(executable_path);
    // completeBaseName drops only the last suffix: "C:/bots/trader.v2.exe" gives
    // "C:/bots/trader.v2.ini". absolutePath resolves a relative path against the current
    // directory.
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".ini"));
}

SettingsFile::SettingsFile(QString path)
    : path_(std::move(path))
{
}

QString SettingsFile::read_setting(const QString& section, const QString& key, const QString& default_value) const
{
    // When the file is missing, even a non-blank default gives an empty text, so the "prot"
    // default "0" and the "sound" default " 0" also read as empty.
    if (!QFileInfo(path_).isFile())
        return {};
    return IniFile(path_).read_string(section, key, default_value);
}

void SettingsFile::write_setting(const QString& section, const QString& value, const QString& key) const
{
    // A new IniFile for each call, so nothing is carried over between writes.
    IniFile(path_).write_string(section, key, value);
}

void read_window_geometry(const SettingsFile& settings, WindowGeometry& window)
{
    QString text = settings.read_setting(section_window, QStringLiteral("left"), no_default);
    if (!text.isEmpty())
        window.set_left(str_to_int(text));
    text = settings.read_setting(section_window, QStringLiteral("top"), no_default);
    if (!text.isEmpty())
        window.set_top(str_to_int(text));
    text = settings.read_setting(section_window, QStringLiteral("height"), no_default);
    if (!text.isEmpty())
        window.set_height(str_to_int(text));
    text = settings.read_setting(section_window, QStringLiteral("width"), no_default);
    if (!text.isEmpty())
        window.set_width(str_to_int(text));
}

QString curr_list_text(const CheckListControl& currencies)
{
    QString text;
    // Example: with four currencies and positions 0 and 2 ticked, the result is "0|2|". With none
    // ticked it is "".
    for (int i = 0; i < currencies.count(); ++i) {
        if (currencies.checked(i))
            text += QString::number(i) + u'|';
    }
    return text;
}

void tick_curr_list(const QString& value, CheckListControl& currencies)
{
    QString rest = value;
    // The first token is handled before the loop, which runs while the last token was non-empty.
    // "0|2|" ticks 0 and 2; "3" has no bar, so nothing is ticked.
    QString token = split_token(rest);
    if (!token.isEmpty())
        currencies.set_checked(str_to_int(token), true);
    while (!token.isEmpty()) {
        token = split_token(rest);
        if (!token.isEmpty())
            currencies.set_checked(str_to_int(token), true);
    }
}

void my_initial(const SettingsFile& settings, TradingControls& controls, TradingTimers& timers,
                const std::function<void()>& rebuild_rotation_list, const std::function<void(const QString&)>& protocol_line)
{
    // Set either way: without a "1" in the file, a ticked box is unticked.
    controls.chbx_prot->set_checked(settings.read_setting(section_protocol, QStringLiteral("prot"),
                                                        QStringLiteral("0"))
                                    == QLatin1String("1"));

    // A key the file lacks (or every key, without a file, or those after a key that does not
    // convert) leaves no timer at an interval its field does not show; a key the file holds then
    // sets both.
    timers_take_shown_values(controls, timers);
    // The timer takes the spin edit's value after set_value, so it gets the value the spin edit
    // holds, not the raw number from the file.
    for (const TimerSpin* entry : load_order) {
        SpinControl& spin = *(controls.*(entry->spin));
        if (load_spin(settings, QLatin1String(entry->key), spin))
            (timers.*(entry->timer)).set_interval(spin.value());
    }

    // Trimmed before the check. An empty or absent key fails both branches below and leaves the
    // box as it is.
    const QString porog = trim_blanks(settings.read_setting(section_control, QStringLiteral("e_porog"), no_default));
    if (threshold_below_zero(porog)) {
        // It would buy at a loss: the box keeps what it holds.
        const QString kept = trim_blanks(controls.e_threshold->text());
        if (protocol_line)
            protocol_line(QStringLiteral("Порог покупки из файла настроек не принят - ниже нуля: e_porog=%1; %2")
                              .arg(porog, kept.isEmpty() ? QStringLiteral("порог не задан, покупок нет")
                                                         : QStringLiteral("оставлен порог ") + kept));
    } else if (!porog.isEmpty()) {
        controls.e_threshold->set_text(porog);
    }

    // This can only tick: a sound box that is already ticked stays ticked when the file says 0 or
    // lacks the key. The value is trimmed, so " 1" counts.
    if (trim_blanks(settings.read_setting(section_control, QStringLiteral("sound"), QStringLiteral(" 0")))
        == QLatin1String("1"))
        controls.chbx_sound->set_checked(true);

    // Positions are only added. Ticks already set are not cleared, so after loading, the list
    // holds both the existing ticks and those named in the file.
    const QString currencies = settings.read_setting(section_control, QStringLiteral("curr_list"), no_default);
    if (!currencies.isEmpty())
        tick_curr_list(trim_blanks(currencies), *controls.currency_ticks);

    // The fake spin edits have no timer, so the return value is not needed here.
    load_spin(settings, QStringLiteral("se_fake1"), *controls.se_fake_low);
    load_spin(settings, QStringLiteral("se_fake2"), *controls.se_fake_high);

    // This is reached only if nothing above threw, so the rotation list is built from the loaded
    // ticks.
    rebuild_rotation_list();
}

void save_settings(const SettingsFile& settings, const WindowGeometry& window, TradingControls& controls,
                   TradingTimers& timers, const std::function<void()>& rebuild_rotation_list, Dialogs& dialogs)
{
    // A threshold below zero (typed, its box not yet left) is not written: the file stays as it was.
    if (threshold_below_zero(controls.e_threshold->text()))
        throw HandlerError(QStringLiteral("Порог покупки не может быть ниже нуля: %1 - покупка была бы в убыток. "
                                          "Настройки не записаны.")
                               .arg(trim_blanks(controls.e_threshold->text())));
    // Keys are written one by one. When a write throws, the keys written before it stay in the
    // file and the rest keep their old values.
    settings.write_setting(section_window, QString::number(window.top()), QStringLiteral("top"));
    settings.write_setting(section_window, QString::number(window.left()), QStringLiteral("left"));
    settings.write_setting(section_window, QString::number(window.height()), QStringLiteral("Height"));
    settings.write_setting(section_window, QString::number(window.width()), QStringLiteral("Width"));

    // The text as shown, even when it is not a number; the timer takes the spin edit's value,
    // unchecked against the range.
    for (const TimerSpin* entry : save_order) {
        const SpinControl& spin = *(controls.*(entry->spin));
        // Written before the timer is set, so when this write throws, this timer and the ones
        // after it keep their old intervals.
        settings.write_setting(section_control, spin.text(), QLatin1String(entry->key));
        (timers.*(entry->timer)).set_interval(spin.value());
    }

    // Written untrimmed. my_initial trims it when it reads it back.
    settings.write_setting(section_control, controls.e_threshold->text(), QStringLiteral("e_porog"));
    settings.write_setting(section_control, flag_text(controls.chbx_sound->checked()), QStringLiteral("sound"));
    // Only "prot" goes to section protokol; the control keys go to section control.
    settings.write_setting(section_protocol, flag_text(controls.chbx_prot->checked()), QStringLiteral("prot"));
    settings.write_setting(section_control, curr_list_text(*controls.currency_ticks), QStringLiteral("curr_list"));
    settings.write_setting(section_control, controls.se_fake_low->text(), QStringLiteral("se_fake1"));
    settings.write_setting(section_control, controls.se_fake_high->text(), QStringLiteral("se_fake2"));
    // The safety limits, in a section of their own.
    write_limits_section(settings, controls);

    rebuild_rotation_list();
    // Shown only after every write and the rebuild have succeeded.
    dialogs.message_box(QStringLiteral("Записано!"));
}

}  // namespace rx42
