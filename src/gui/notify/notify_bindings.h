#pragma once

#include "core/automation/trading_controls.h"
#include "core/settings/settings_file.h"

namespace rx42 {

class MainWindow;

// Whether this process is a practice run: its messages say so, and its unpaid purchases count only
// for practice runs. Set once before the window is made.
void set_notify_practice(bool practice);

// The notifications bound with the robot (after its journal is attached): the [notify] section
// read, the unpaid purchases from the journal, the Telegram and webhook channels, the remote
// commands, the tab "Уведомления", and "program started". Errors in the section go to the
// application error handler.
void bind_notifications(MainWindow& form, const TradingControls& controls, const SettingsFile& settings);

// At the end of the message loop: "program stopped", then up to `grace_ms` for the queues to
// empty; what is still queued is recorded as not delivered.
void finish_notifications(MainWindow& form, int grace_ms = 3000);

}  // namespace rx42
