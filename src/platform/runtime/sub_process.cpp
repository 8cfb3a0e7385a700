#include "platform/runtime/sub_process.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>
#include <vector>

// The entry of Qt WebEngine's own helper process, exported by the library. Declared here so
// that our executable can be its own helper.
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

namespace rx42::sub_process {

bool requested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--type=", 7) == 0)
            return true;
    }
    return false;
}

int run(int argc, char** argv)
{
    // The runtime rewrites the command line to set the process title; the application object
    // (which finds the runtime's files for it) gets a copy of its own.
    std::vector<QByteArray> copies(argv, argv + argc);
    std::vector<char*> copy;
    for (QByteArray& arg : copies)
        copy.push_back(arg.data());
    copy.push_back(nullptr);
    int copy_count = argc;
    QCoreApplication application(copy_count, copy.data());
    return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
}

}  // namespace rx42::sub_process
