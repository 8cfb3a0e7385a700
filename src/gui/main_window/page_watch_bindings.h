#pragma once

namespace rx42 {

class MainWindow;
struct TradingControls;

// Binds the robot's watch over its page (made by bind_trading_and_read_settings once the robot
// exists): the page recovery (a dead renderer, and a failed main-frame load while "автомат" is
// ticked, reload the page with a back-off, and the cycle starts again once it is back) and the
// reading watchdog (its alarm and all-clear go to the protocol and the status bar, the alarm also
// as a desktop notification). Both live as long as the window.
void bind_page_watch(MainWindow& form, const TradingControls& controls);

}  // namespace rx42
