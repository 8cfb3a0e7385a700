#pragma once

// The runtime's sub-process role of the executable, apart from everything else of the platform:
// it needs only Qt Core and the browser runtime's library, so the program's entry can take it
// without loading Qt Widgets and the rest of the window into every sub-process.

namespace rx42::sub_process {

// True when the command line holds a "--type=" switch: the runtime started this process as one
// of its sub-processes.
bool requested(int argc, char** argv);

// Does the sub-process's whole work and returns its exit code. No window, no settings file.
int run(int argc, char** argv);

}  // namespace rx42::sub_process
