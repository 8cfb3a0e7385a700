#pragma once

#include "core/automation/trading_controls.h"
#include "core/automation/trading_timers.h"
#include "core/common/dialogs.h"
#include "core/settings/window_geometry.h"

#include <QMap>
#include <QString>

#include <functional>

namespace rx42 {

// The settings file of an executable: in the executable's folder, named after it with its
// extension replaced by ".ini" (trader.exe keeps its settings in trader.ini).
QString settings_path_for_executable(const QString& executable_path);

// The settings file, read and written one key at a time; nothing is cached between calls.
class SettingsFile {
public:
    explicit SettingsFile(QString path);

    const QString& path() const { return path_; }

    // The key's value without its surrounding blanks, or, when the key is absent, `default_value`
    // without its trailing blanks. An empty text when the file does not exist.
    QString read_setting(const QString& section, const QString& key, const QString& default_value) const;

    // Writes one value (note: value before key). Throws HandlerError("Unable to write to <path>")
    // when the write fails; the file is then left as it was.
    void write_setting(const QString& section, const QString& value, const QString& key) const;

private:
    QString path_;
};

// The geometry step of the window's creation: left, top, height and width of section
// VelkoBrowserFrm, in this order; each non-empty value is converted and applied. Throws
// HandlerError at the first value that is not a whole number (the values before it are applied).
void read_window_geometry(const SettingsFile& settings, WindowGeometry& window);

// Loads every other setting into the controls and the spin edits' values into their timers, then
// calls rebuild_rotation_list. Each timer first takes the value its spin edit shows, so that a key the file
// does not hold (no file at all, a key after one that does not convert) leaves the timer at the
// interval the window shows. Throws HandlerError at the first value that does not convert or names no
// currency; the keys after it are not read and rebuild_rotation_list is not called. A threshold (key "e_porog")
// below zero would buy at a loss: it is not taken, the box keeps its text, and `protocol_line`
// (when given) gets the line that says so.
void my_initial(const SettingsFile& settings, TradingControls& controls, TradingTimers& timers,
                const std::function<void()>& rebuild_rotation_list,
                const std::function<void(const QString&)>& protocol_line = {});

// The save button: writes every setting, copies the spin edits' values into their timers, calls
// rebuild_rotation_list and shows "Записано!". A failed write throws HandlerError and ends the save there.
// A threshold below zero in its box throws HandlerError before anything is written.
void save_settings(const SettingsFile& settings, const WindowGeometry& window, TradingControls& controls,
                   TradingTimers& timers, const std::function<void()>& rebuild_rotation_list, Dialogs& dialogs);

// Every timer set by a spin edit takes the value its spin edit shows. The window's creation does
// this first, so that no timer runs at an interval its field does not show, whatever the settings
// file holds or lacks (my_initial does it again before it reads).
void timers_take_shown_values(const TradingControls& controls, TradingTimers& timers);

// What "Записать" writes of the controls, besides the geometry and the limits (which are saved as
// they change), by key: the window has unsaved edits while this differs from what it was at the
// last load or save.
QMap<QString, QString> saved_values(const TradingControls& controls);

// The text saved as curr_list: the positions of the ticked currencies, each followed by "|".
QString curr_list_text(const CheckListControl& currencies);

// Ticks the currencies a curr_list value names. Parsing stops at the first empty token, so only
// positions followed by "|" count and "0||3|" ticks position 0 alone. Throws HandlerError for a
// position that is not a whole number or lies outside the list (positions before it stay ticked).
void tick_curr_list(const QString& value, CheckListControl& currencies);

}  // namespace rx42
