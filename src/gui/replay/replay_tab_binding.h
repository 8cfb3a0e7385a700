#pragma once

namespace rx42 {

class MainWindow;

// Binds the tab "Что если" to the window: its dialogs, the journal the program uses, and the
// window's current threshold, fake band, currencies and safety limits to start from.
void bind_replay_tab(MainWindow& form);

}  // namespace rx42
