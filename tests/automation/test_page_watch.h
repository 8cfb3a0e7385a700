/*
 * Declares the QtTest classes for page recovery and the reading watchdog. QtTest runs each private
 * slot as a test, and a slot ending in _data supplies the rows that the slot of the same name
 * fetches.
 */
#pragma once

#include <QObject>

class PageRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void reload_delays_back_off_and_reset();
    void dead_renderer_abandons_the_chain_and_the_cycle_starts_again();
    void failed_load_is_reloaded_only_while_automat_data();
    void failed_load_is_reloaded_only_while_automat();
};

class ReadingWatchdogTest : public QObject {
    Q_OBJECT
private slots:
    void alarm_once_per_outage_and_one_all_clear();
    void no_alarm_without_a_running_cycle_data();
    void no_alarm_without_a_running_cycle();
    void starting_the_cycle_again_does_not_restart_the_count();
    void a_shorter_time_takes_effect_within_a_minute();
};
