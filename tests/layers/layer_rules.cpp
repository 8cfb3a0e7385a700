/*
 * Checks a source tree against layering rules and returns sorted messages, one per offending line
 * or unreadable file. layer_violations walks every .h and .cpp under the root, ranks each file by
 * its first folder in the order core, platform, gui, app, and skips files in any other folder.
 * Each line is tried as a quoted include, then an angled include, then code; only the first kind
 * that matches is checked. Angled Qt headers get their module from a table built once per call
 * from the Qt include folder.
 */
#include "layer_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// List order is the rank: a quoted include may name its own layer or one below, never one above.
const QStringList kLayers = {"core", "platform", "gui", "app"};
// Paths relative to src_root; only these files may use POSIX headers and global-scope system
// calls.
const QStringList kOsFiles = {"platform/os/os_linux.cpp", "platform/os/os_windows.cpp",
                              "core/common/atomic_file.cpp", "core/common/file_identity.cpp"};

// <QWidget> → "QtWidgets", read off Qt's include folder once.
QHash<QString, QString> qt_header_modules(const QString& qt_headers)
{
    QHash<QString, QString> modules;
    const QDir root(qt_headers);
    for (const QString& module : root.entryList({"Qt*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& header : QDir(root.filePath(module)).entryList(QDir::Files)) {
            // A header present in several modules keeps the first folder listed, except that
            // QtCore always wins once seen.
            if (!modules.contains(header) || module == "QtCore")
                modules.insert(header, module);
        }
    }
    return modules;
}

bool is_posix_header(const QString& header)
{
    // Matches listed POSIX headers by exact name, or anything under sys/, netinet/, arpa/, xcb/ or
    // X11/, such as <sys/stat.h>.
    static const QRegularExpression posix(
        QStringLiteral("^(unistd|fcntl|signal|pthread|dlfcn|poll|pwd|grp|dirent|spawn|termios|sched|"
                       "syslog|netdb)\\.h$|^(sys|netinet|arpa|xcb|X11)/"));
    return posix.match(header).hasMatch();
}

}  // namespace

QStringList layer_violations(const QString& src_root, const QString& qt_headers)
{
    static const QRegularExpression quoted(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    static const QRegularExpression angled(QStringLiteral("^\\s*#\\s*include\\s*<([^>]+)>"));
    // A system call named with the global scope, as the OS file writes them: ::write(fd, …).
    static const QRegularExpression system_call(QStringLiteral(
        "(^|[^\\w:])::(open|close|read|write|fsync|fdatasync|fcntl|flock|dup|dup2|pipe|fork|kill|"
        "getpid|getppid|getuid|geteuid|unlink|rename|fstat|lstat|stat|chmod|fchmod|umask|isatty|"
        "mmap|munmap|sysconf|prctl|execv|execve|waitpid|memfd_create)\\s*\\("));
    const QHash<QString, QString> modules = qt_header_modules(qt_headers);
    const QDir root(src_root);
    QStringList violations;
    QDirIterator files(src_root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = root.relativeFilePath(path);
        // For "gui/widgets/view.cpp" the layer is "gui" and the rank 2.
        const QString layer = relative.section('/', 0, 0);
        const int rank = kLayers.indexOf(layer);
        if (rank < 0)
            continue;
        const bool os_file = kOsFiles.contains(relative);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            violations << relative + ": cannot be read";
            continue;
        }
        QTextStream in(&file);
        int number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++number;
            const QString where = QStringLiteral("%1:%2: ").arg(relative).arg(number);
            if (const auto m = quoted.match(line); m.hasMatch()) {
                const QString target = m.captured(1);
                // An unknown first folder gives -1, so it never counts as above; "app/main.h"
                // included from core gives 3 > 0.
                const int target_rank = kLayers.indexOf(target.section('/', 0, 0));
                // The ".." test comes first, so a relative include is reported only as relative.
                if (target.contains(QLatin1String("..")))
                    violations << where + "relative include \"" + target + "\"; name the layer";
                else if (target_rank > rank)
                    violations << where + layer + " includes \"" + target + "\" from the layer above";
                continue;
            }
            if (const auto m = angled.match(line); m.hasMatch()) {
                const QString header = m.captured(1);
                // With a slash the first folder names the module, as <QtWidgets/QWidget> gives
                // QtWidgets; otherwise the header table decides, and non-Qt results are cleared so
                // the checks below see no module.
                QString module = header.contains('/') ? header.section('/', 0, 0) : modules.value(header);
                if (!module.startsWith(QLatin1String("Qt")))
                    module.clear();
                if (layer == "core" && !module.isEmpty() && module != "QtCore" && module != "QtSql")
                    violations << where + "the core uses " + module + " <" + header + ">; Qt Core and Qt SQL only";
                if (layer != "platform" && module.startsWith(QLatin1String("QtWebEngine")))
                    violations << where + "Qt WebEngine <" + header + "> outside the platform layer";
                if (!os_file && is_posix_header(header))
                    violations << where + "system header <" + header + "> outside the OS file";
                continue;
            }
            // Text after // is dropped so commented-out calls pass; block comments and strings are
            // still scanned.
            const QString code = line.section(QLatin1String("//"), 0, 0);
            if (!os_file && system_call.match(code).hasMatch())
                violations << where + "system call outside the OS file: " + line.trimmed();
        }
    }
    // Sorting makes the output independent of directory iteration order.
    violations.sort();
    return violations;
}
