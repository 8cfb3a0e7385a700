#pragma once

#include <QtGlobal>

namespace rx42 {

// Memory figures of the program, in bytes, and the system's memory load in percent.
struct MemoryFigures {
    // Working sets of the program's process and of every process below it that runs the program's
    // executable or the runtime's sub-process executable: the browser runtime's processes
    // (its renderers are grandchildren of the program).
    quint64 used_by_program = 0;
    quint64 total_physical = 0;
    quint64 available_physical = 0;
    int memory_load = 0;
};

// Taken from the operating system now; they need no browser. A figure the system refuses is 0.
MemoryFigures memory_figures();

}  // namespace rx42
