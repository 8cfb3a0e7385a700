// The program's entry. One executable plays every role: started by the browser runtime with a
// "--type=" switch it is one of the runtime's sub-processes; started by the user it is the browser
// process with the main window.
//
// The window and everything above the runtime live in the window module (rx42_window, see
// window_main.cpp), which only the browser process loads. The runtime starts this executable for
// each of its sub-processes (zygotes, renderers, utilities); each would otherwise load and relocate
// Qt Widgets, Charts and Print Support and the program's own code for nothing, about 1.3 MB per
// process.

#include "platform/os/os.h"
#include "platform/runtime/sub_process.h"

#include <QFileInfo>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    // A sub-process does the runtime's work and ends: no window, no settings file.
    if (rx42::sub_process::requested(argc, argv))
        return rx42::sub_process::run(argc, argv);

    // Beside the executable; then in the library folder of an installed package
    // (<prefix>/bin/rx42 finds <prefix>/lib/rx42/librx42_window.so); a copy of the executable alone
    // in a folder of its own (with its own settings file) takes the one of the build it came from.
    const QString folder = QFileInfo(rx42::os::executable_path()).absolutePath();
    const QString candidates[] = {folder + QStringLiteral("/rx42_window"),
                                  folder + QStringLiteral("/../lib/rx42/rx42_window"),
                                  QStringLiteral(RX42_BUILT_WINDOW_MODULE)};
    QLibrary window_module;
    QStringList errors;
    for (const QString& candidate : candidates) {
        window_module.setFileName(candidate);
        if (window_module.load())
            break;
        errors << window_module.errorString();
    }
    using WindowMain = int (*)(int, char**);
    const auto window_main = reinterpret_cast<WindowMain>(window_module.resolve("rx42_window_main"));
    if (!window_main) {
        std::fprintf(stderr, "rx42: the program's window module could not be loaded: %s\n",
                     errors.join(QStringLiteral("; ")).toLocal8Bit().constData());
        return 1;
    }
    // The module stays loaded to the end of the process: its objects live until then.
    return window_main(argc, argv);
}
