/*
 * Declares the QtTest classes of the automation suite, one per area of the robot. Each private
 * slot is a test that QTest runs in declaration order. A slot ending in _data is not run as a
 * test. It fills the row table for the slot of the same name without the suffix, and that slot
 * then runs once per row, reading the columns with QFETCH. The classes share no state; main passes
 * them all, with the page-watch classes, to one runner.
 */
#pragma once

#include <QObject>

/* Slots with no _data partner, such as memo_only_while_switched_on, run once without a table. */
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void memo_only_while_switched_on();
    void default_clock_is_local_time();
};

/* Five data-driven pairs and one single-run slot; each pair's table is built afresh before its
   test runs. */
class PriceCheckTest : public QObject {
    Q_OBJECT
private slots:
    void tomycurr_data();
    void tomycurr();
    void fake_control_data();
    void fake_control();
    void decision_data();
    void decision();
    void spread_rules_data();
    void spread_rules();
    void silent_machine_still_buys();
};

/* Seven slots pair with a _data table; each_reading_answers_the_flag_of_its_step,
   answers_later_than_the_price_step_go_to_their_own_flags,
   debugging_script_is_sent_unchanged_and_answers_a_flag and text_result_is_discarded have none and
   run once. */
class ScriptChannelTest : public QObject {
    Q_OBJECT
private slots:
    void routing_data();
    void routing();
    void each_reading_answers_the_flag_of_its_step();
    void no_reading_answers_the_flag_of_its_step_data();
    void no_reading_answers_the_flag_of_its_step();
    void failing_reads_never_buy_data();
    void failing_reads_never_buy();
    void answers_later_than_the_price_step_go_to_their_own_flags();
    void long_answers_are_shown_by_their_head_data();
    void long_answers_are_shown_by_their_head();
    void debugging_script_is_sent_unchanged_and_answers_a_flag();
    void text_result_is_discarded();
    void html_capture_data();
    void html_capture();
};

/* Declares the largest group: twenty-two slots, eight of them _data tables for the test declared
   right after each. */
class TradingCycleTest : public QObject {
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void start_loads_the_site();
    void full_cycle_with_two_currencies();
    void rotation_against_read_delays_data();
    void rotation_against_read_delays();
    void cycle_without_rotation_data();
    void cycle_without_rotation();
    void search_by_hand_runs_one_buy_side_read();
    void stop_during_rotation_data();
    void stop_during_rotation();
    void purchase_chain_after_passing_check_data();
    void purchase_chain_after_passing_check();
    void stop_clears_no_expectation_flag();
    void step_pressed_twice_while_the_cycle_runs();
    void decision_holds_the_rotation_data();
    void decision_holds_the_rotation();
    void cancelled_purchase_lets_the_rotation_go_on();
    void page_without_offers_is_named_and_not_clicked_at();
    void offers_missing_from_the_start_come_back();
    void a_read_that_finds_nothing_once_is_no_sign_out();
    void first_start_checks_every_currency_within_its_turn();
};

/* Three data-driven pairs and answers_racing_switches_and_loads, which runs once. */
class OfferViewsTest : public QObject {
    Q_OBJECT
private slots:
    void view_of_address_data();
    void view_of_address();
    void view_marks_data();
    void view_marks();
    void each_side_read_on_its_own_view_data();
    void each_side_read_on_its_own_view();
    void buy_click_checks_the_view_once_more_data();
    void buy_click_checks_the_view_once_more();
    void answers_racing_switches_and_loads();
};

/* Its tests drive change_currency_handled and the rotation timer through an AutomationRig; their
   code is in test_currency_rotation.cpp. */
class CurrencyRotationTest : public QObject {
    Q_OBJECT
private slots:
    void rotation_list_follows_the_check_list();
    void changes_follow_the_list_data();
    void changes_follow_the_list();
    void change_restarts_the_sell_side();
    void change_past_the_end_ends_the_rotation();
    void change_with_empty_list_fails();
};

/* Four pairs fed by _data tables and three single-run slots. */
class PurchaseGuardTest : public QObject {
    Q_OBJECT
private slots:
    void count_limits_data();
    void count_limits();
    void confirming_click_refused_once_limit_reached();
    void price_caps_data();
    void price_caps();
    void dry_run_clicks_nothing_and_goes_on_data();
    void dry_run_clicks_nothing_and_goes_on();
    void dry_run_keeps_cycling();
    void stop_key_acts_like_the_stop_button();
    void price_read_again_before_confirming_data();
    void price_read_again_before_confirming();
};

/* Eleven slots; decimal_arithmetic, records_follow_the_protocol, records_are_bounded,
   thinned_series_stays_bounded and price_history_follows_the_prices run once. */
class TradeRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void decimal_prices_data();
    void decimal_prices();
    void decimal_arithmetic();
    void csv_rows_data();
    void csv_rows();
    void records_follow_the_protocol();
    void records_are_bounded();
    void thinned_series_stays_bounded();
    void price_history_follows_the_prices();
    void gaps_split_the_lines_data();
    void gaps_split_the_lines();
};

/* Its tests open a real journal file in a QTemporaryDir and check it with separate SQLite
   connections. */
class JournalRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void rows_precede_what_is_shown_and_sent();
    void purchase_rows_say_dry_or_live_data();
    void purchase_rows_say_dry_or_live();
    void hourly_limit_counts_other_runs();
    void previous_run_lines_are_shown_not_recorded();
    void unwritable_journal_stops_purchases();
    void journal_failure_stops_the_chain_before_the_page_data();
    void journal_failure_stops_the_chain_before_the_page();
    void full_disk_is_reported_once_per_episode();
    void journal_file_taken_away_mid_purchase_data();
    void journal_file_taken_away_mid_purchase();
    void damaged_journal_counts_its_last_hour_as_full_data();
    void damaged_journal_counts_its_last_hour_as_full();
};

class JournalReplayTest : public QObject {
    Q_OBJECT
private slots:
    /* The _data slot is declared after its test here; QTest finds it by name, so the order does
       not matter. */
    void replay_with_recorded_settings_reproduces_live_decisions();
    void replay_with_recorded_settings_reproduces_live_decisions_data();
    void other_settings_change_the_decisions();
    void journal_is_read_only_and_errors_are_clear();
    void texts_are_held_once_and_joined_by_text();
    void live_and_dry_purchases_are_counted_apart();
    void sweep_thresholds_data();
    void sweep_thresholds();
};
