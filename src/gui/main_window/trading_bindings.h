#pragma once

namespace rx42 {

class MainWindow;

// The start-up hook of the program's main window (MainWindow::Startup): makes the trading
// robot, binds the step buttons, the currency check list, the settings buttons and the page's
// console output to its handlers, then reads the settings file of file_locations() (window
// geometry first; a bad geometry value stops there, as it stops the window's creation steps).
void bind_trading_and_read_settings(MainWindow& form);

}  // namespace rx42
