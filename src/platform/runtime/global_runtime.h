#pragma once

#include "platform/runtime/browser_runtime.h"

namespace rx42 {

class Dialogs;
class FileLocations;

// The one runtime object of the process: created before anything else, freed after the
// message loop has ended.
extern BrowserRuntime* GlobalCEFApp;

// Creates GlobalCEFApp with the program's runtime settings: log file "debug.log" at the
// information severity, cache folder "cache" (both beside the executable, or in the data folder of
// `locations` when given, whose description begins the log), print preview on.
void create_runtime(Dialogs* dialogs = nullptr, const FileLocations* locations = nullptr);
// Frees GlobalCEFApp if it exists, which shuts the runtime down.
void destroy_runtime();

}  // namespace rx42
