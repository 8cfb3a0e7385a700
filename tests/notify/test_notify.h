#pragma once

#include <QObject>

// Delivery through the channels: order, pacing, rate limits, retries, the bounded queue, the
// proxy route, the webhook's body and the token kept out of every text.
class NotifyChannelsTest : public QObject {
    Q_OBJECT
private slots:
    void telegram_in_order_paced_and_rate_limited();
    void failures_data();
    void failures();
    void full_queue_drops_low_priority_never_a_purchase();
    void webhook_body_and_proxy_route_data();
    void webhook_body_and_proxy_route();
    void notifier_reminds_and_records_outcomes();
};

// The remote commands and the unpaid-purchase guard on the robot.
class RemoteControlTest : public QObject {
    Q_OBJECT
private slots:
    void stale_and_foreign_updates_are_not_obeyed();
    void pause_holds_the_next_purchase_until_resume();
    void unpaid_guard_holds_across_a_restart_until_paid();
    void conflict_stops_polling_once();
};

// The settings section and the token store.
class NotifySettingsTest : public QObject {
    Q_OBJECT
private slots:
    void section_round_trip_and_bad_values();
    void token_falls_back_to_an_owner_only_file();
    void token_in_the_secret_store_leaves_no_file();
};
