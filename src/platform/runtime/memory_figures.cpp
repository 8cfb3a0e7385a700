#include "platform/runtime/memory_figures.h"

#include "platform/os/os.h"

#include <QString>
#include <QStringList>

namespace rx42 {

MemoryFigures memory_figures()
{
    // The runtime's sub-processes run the executable it was told to start (the program itself,
    // see BrowserRuntime).
    QStringList sub_process;
    const QString configured = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!configured.isEmpty())
        sub_process << configured;
    const os::PhysicalMemory physical = os::physical_memory();
    MemoryFigures figures;
    figures.used_by_program = os::process_tree_resident_bytes(sub_process);
    figures.total_physical = physical.total_bytes;
    figures.available_physical = physical.available_bytes;
    figures.memory_load = physical.load_percent;
    return figures;
}

}  // namespace rx42
