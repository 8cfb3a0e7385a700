#pragma once

namespace rx42 {

class MainWindow;

// Adds the tab "История" to the window, reading the trade journal of this copy of the program.
void bind_history_tab(MainWindow& form);

}  // namespace rx42
