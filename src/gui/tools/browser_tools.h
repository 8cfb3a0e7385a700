#pragma once

namespace rx42 {

class MainWindow;

// The start-up hook of the browser shell's tools (MainWindow::Startup::bind_browser_tools):
// binds each group of tools to the main window. Every group lives in a file of its own in this
// folder and has a bind function of its own, called from here.
void bind_browser_tools(MainWindow& form);

}  // namespace rx42
