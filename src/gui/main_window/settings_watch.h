#pragma once

#include "core/automation/trading_controls.h"
#include "core/settings/settings_file.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace rx42 {

class SpinEdit;
class MainWindow;
class WindowTimer;

// The window's settings as the trader sees them, made once the settings file was read (by
// bind_trading_and_read_settings), a child of the window:
// - a timer field whose value is not its timer's interval is marked as not yet in effect (until
//   "Записать"); the rotation's field is marked while it is shorter than one check
//   (rotation_floor_ms of the fields shown);
// - the safety limits of "Ограничения" (counts, price caps, dry run, price re-check, watchdog) are
//   written to the settings file the moment they change; a write that fails is said once, until
//   one goes through again;
// - the work tab's badge (lbl_safety) says while a dry run or a limit is active;
// - before the window closes at the user's request, the question what would be lost
//   (close_question): a running cycle, settings not written.
class SettingsWatch final : public QObject {
    Q_OBJECT
public:
    SettingsWatch(MainWindow& form, const TradingControls& controls, SettingsFile settings);

    // The settings file now holds what the window shows ("Записать" went through): the marks and
    // the unsaved edits start from here.
    void settings_saved();
    // A practice run sets limits for itself alone: from now on they are not written.
    void stop_saving_limits() { saving_limits_ = false; }

    // What "Записать" would write that it has not: the captions of the settings, empty when none.
    QStringList unsaved_settings() const;
    // The question to ask before the window closes at the user's request, empty when nothing
    // would be lost.
    QString close_question() const;

    // The marks of a timer field: "" (in effect), "not_in_effect", "too_short" (the rotation), or
    // both joined by " ". Also its dynamic property "rx42_mark".
    static QString mark_of(const SpinEdit* field);

private slots:
    void timer_field_changed();
    void limit_changed();

private:
    struct TimerField {
        SpinEdit* field;
        const WindowTimer* timer;
        QString hint;  // the field's own hint, before any mark's words
    };
    void mark_timer_fields();
    void save_limits();
    void show_badge();

    MainWindow& form_;
    TradingControls controls_;
    SettingsFile settings_;
    QList<TimerField> timer_fields_;
    QMap<QString, QString> saved_;
    bool saving_limits_ = true;
    bool limits_save_queued_ = false;
    bool limits_write_failing_ = false;
};

}  // namespace rx42
