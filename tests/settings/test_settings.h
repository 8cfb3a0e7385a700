/*
 * Declares the QTest classes of the settings tests. Each private slot is one test, and a slot
 * ending in _data supplies the rows for the slot of the same name without the suffix.
 */
#pragma once

#include <QObject>

// Its slots are defined in test_ini_file.cpp.
class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void write_replaces_the_file_instead_of_rewriting_it();
    void names_that_cannot_be_written_data();
    void names_that_cannot_be_written();
    void file_modes_whatever_the_umask_data();
    void file_modes_whatever_the_umask();
    void leftovers_of_killed_saves_go_at_the_next_save();
};

// A child role of the test executable: saves one key of `path` again and again until killed.
int save_until_killed(const QString& path);

// Its slots are defined in test_settings_load.cpp.
class SettingsLoadTest : public QObject {
    Q_OBJECT
private slots:
    void settings_path_data();
    void settings_path();
    void readstrini_without_a_file();
    void load_data();
    void load();
    void loading_only_ticks();
    void threshold_below_zero_replaces_nothing();
};

class SettingsSaveTest : public QObject {
    Q_OBJECT
private slots:
    void first_save_writes_every_key_in_order();
    void save_then_load_round_trip();
    void spin_texts_are_saved_as_typed();
    void failed_save_data();
    void failed_save();
    void write_failing_midway_keeps_the_file_whole();
    void odd_files_load_and_keep_their_content_data();
    void odd_files_load_and_keep_their_content();
    void duplicate_sections_and_keys_keep_their_later_copies();
};

// Its slots are defined in test_settings_limits.cpp.
class SettingsLimitsTest : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void save_and_load_back();
    void watchdog_alone_is_saved();
};
