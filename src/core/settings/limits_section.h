#pragma once

#include "core/automation/trading_controls.h"
#include "core/settings/settings_file.h"

namespace rx42 {

// The safety limits in the settings file: section "limits", apart from the other settings, with
// the keys max_session, max_hour, max_price_<CODE> for each currency of the check list in its
// order, dry_run, recheck_price ("1": the offer's price is read again before the confirming
// click, the default; "0": not) and watchdog_minutes (minutes without a completed price check
// before the reading watchdog's alarm, 0 to 1440, 0: off). A file without the section means no
// limits, the re-check, and the watchdog at kDefaultWatchdogMinutes. Windows without the limit
// controls (null) read and write nothing.

inline constexpr int kDefaultWatchdogMinutes = 5;
inline constexpr int kLongestWatchdogMinutes = 1440;

// Loads the section into the limit controls. A key that is absent or empty keeps its control's
// value (no limit). A value that cannot be read (a count that is no whole number of 0 or more, a
// price that is no plain number, a dry_run other than "0" or "1") loses nothing: every other key
// is still read, an unreadable price stays in its box (where it refuses every purchase of its
// currency), an unreadable recheck_price ticks the re-check, the dry run is switched on so that
// nothing is bought until the limits are put right, and HandlerError names the values. An
// unreadable watchdog_minutes keeps the watchdog's control as it is (watching, at its default)
// and is named too; it alone does not switch on the dry run.
void read_limits_section(const SettingsFile& settings, TradingControls& controls);

// Writes the section, once any limit is set or when the file already holds it, so that a window
// whose limits were never touched leaves the file as it would be without them. Throws
// HandlerError("Unable to write to <path>") like every settings write.
void write_limits_section(const SettingsFile& settings, const TradingControls& controls);

}  // namespace rx42
