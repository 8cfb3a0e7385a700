/*
 * Owns the process-wide runtime pointer: create_runtime builds and configures it once, and
 * destroy_runtime deletes it and clears the pointer so that a later create can run again.
 */
#include "platform/runtime/global_runtime.h"

#include "core/settings/file_locations.h"

namespace rx42 {

BrowserRuntime* GlobalCEFApp = nullptr;

void create_runtime(Dialogs* dialogs, const FileLocations* locations)
{
    // A second call keeps the existing runtime and its settings unchanged.
    if (GlobalCEFApp)
        return;
    GlobalCEFApp = new BrowserRuntime(dialogs);
    GlobalCEFApp->set_log_file(QStringLiteral("debug.log"));
    GlobalCEFApp->set_log_severity(BrowserRuntime::LOGSEVERITY_INFO);
    GlobalCEFApp->set_cache(QStringLiteral("cache"));
    if (locations) {
        GlobalCEFApp->set_log_file(locations->log_path());
        GlobalCEFApp->set_cache(locations->cache_path());
        GlobalCEFApp->set_first_log_line(locations->description());
    }
    GlobalCEFApp->set_enable_print_preview(true);
}

void destroy_runtime()
{
    delete GlobalCEFApp;
    GlobalCEFApp = nullptr;
}

}  // namespace rx42
