/*
 * Decides once per process where the settings file, log, cache, journal and lock file live, and
 * keeps that choice for the rest of the run. choose() picks the portable layout when the
 * executable's folder is writable and outside /usr, /bin and /sbin; otherwise it falls back to
 * per_user() under the standard per-user configuration and data roots. The path getters are all
 * built from data_folder_ and program_name_. The first call to file_locations() caches choose()'s
 * result for the running executable, and set_file_locations() replaces that cached value.
 */
#include "core/settings/file_locations.h"

#include "core/settings/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace rx42 {

namespace {

// Read, write and enter for the owner only, applied both to new folders and to folders that
// already exist.
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The default writability test used by choose() when the caller passes no check of its own.
bool folder_writable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// A folder for this user only; one that exists already is closed to others too.
bool make_private_folder(const QString& path)
{
    // If the folder is missing, the parent chain is created with default permissions and only the
    // last folder gets the owner-only mode. A failed mkdir still counts as success if the folder
    // exists afterwards, for example when another process created it in between.
    if (!QFileInfo(path).isDir()) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        if (!QDir().mkdir(path, kOwnerOnlyFolder) && !QFileInfo(path).isDir())
            return false;
    }
    // This runs for existing folders too, so a folder that was open to others is narrowed here.
    return QFile::setPermissions(path, kOwnerOnlyFolder);
}

// A folder of the system's own programs (an installed package's /usr/bin): never the place for a
// user's files, not even when root, who may write there, runs the program.
bool system_program_folder(const QString& folder)
{
    // The path is cleaned before the prefix test, so "/usr/bin/../lib" is compared as "/usr/lib".
    // Checking for root plus "/" keeps "/usrx" from matching, while "/usr/local/bin" still
    // matches.
    const QString path = QDir::cleanPath(folder);
    for (const QString& root : {QStringLiteral("/usr"), QStringLiteral("/bin"), QStringLiteral("/sbin")}) {
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// A function-local static, created on first use; file_locations() and set_file_locations() share
// this one slot.
std::optional<FileLocations>& current()
{
    static std::optional<FileLocations> locations;
    return locations;
}

}  // namespace

FileLocations FileLocations::choose(const QString& executable_path, const WritableCheck& writable)
{
    const QString folder = QFileInfo(executable_path).absolutePath();
    // The system-folder test comes first. Because of the short-circuit, the writability check is
    // never consulted for /usr, /bin or /sbin.
    const bool system_folder = system_program_folder(folder);
    if (!system_folder && (writable ? writable(folder) : folder_writable(folder))) {
        FileLocations portable;
        portable.layout_ = Layout::portable;
        portable.program_folder_ = folder;
        portable.program_name_ = QFileInfo(executable_path).completeBaseName();
        portable.settings_path_ = settings_path_for_executable(executable_path);
        portable.data_folder_ = folder;
        return portable;
    }
    // This is reached when the folder is a system one or is not writable; system_folder_ records
    // which of the two, for why_per_user().
    FileLocations locations =
        per_user(executable_path, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    locations.system_folder_ = system_folder;
    return locations;
}

FileLocations FileLocations::per_user(const QString& executable_path, const QString& config_root,
                                      const QString& data_root)
{
    const QFileInfo executable(executable_path);
    const QString name = executable.completeBaseName();
    FileLocations locations;
    locations.layout_ = Layout::per_user;
    locations.program_folder_ = executable.absolutePath();
    locations.program_name_ = name;
    // Example: executable "/opt/x/rx42.exe" with config root "/home/u/.config" gives
    // "/home/u/.config/rx42/rx42.ini", and a data root of "/home/u/.local/share" gives a data
    // folder of "/home/u/.local/share/rx42".
    locations.settings_path_ = QDir::cleanPath(config_root + QLatin1Char('/') + name + QLatin1Char('/') + name
                                               + QStringLiteral(".ini"));
    locations.data_folder_ = QDir::cleanPath(data_root + QLatin1Char('/') + name);
    return locations;
}

void FileLocations::use_settings(const QString& path)
{
    // Only the first call records the path that was displaced. Later calls change settings_path_
    // but keep naming the originally missing file.
    if (missing_settings_file_.isEmpty())
        missing_settings_file_ = settings_path_;
    settings_path_ = path;
}

QString FileLocations::log_path() const
{
    return data_folder_ + QStringLiteral("/debug.log");
}

QString FileLocations::cache_path() const
{
    return data_folder_ + QStringLiteral("/cache");
}

QString FileLocations::journal_path() const
{
    return data_folder_ + u'/' + program_name_ + QStringLiteral(".journal.sqlite");
}

QString FileLocations::lock_path() const
{
    return data_folder_ + u'/' + program_name_ + QStringLiteral(".lock");
}

bool FileLocations::make_folders(QString& failed) const
{
    if (layout_ == Layout::portable)
        return true;
    for (const QString& folder : {QFileInfo(settings_path_).absolutePath(), data_folder_}) {
        // A path starting with ':' is a Qt resource path, so it has no folder on disk to create.
        if (folder.startsWith(QLatin1Char(':')))
            continue;  // settings built into the program
        // The settings folder is tried before the data folder, and the first failure stops the
        // loop and is reported.
        if (!make_private_folder(folder)) {
            failed = folder;
            return false;
        }
    }
    return true;
}

QString FileLocations::why_per_user() const
{
    return system_folder_ ? QStringLiteral("a system folder") : QStringLiteral("not writable");
}

QString FileLocations::description() const
{
    const QString where = layout_ == Layout::portable
        ? QStringLiteral("Files: portable, beside the program in %1 (the folder is writable)")
              .arg(QDir::toNativeSeparators(program_folder_))
        : QStringLiteral("Files: per user, as the program's folder %1 is %2")
              .arg(QDir::toNativeSeparators(program_folder_), why_per_user());
    const QString settings = missing_settings_file_.isEmpty()
        ? QStringLiteral("settings file %1").arg(QDir::toNativeSeparators(settings_path_))
        : QStringLiteral("no settings file at %1, settings read from %2")
              .arg(QDir::toNativeSeparators(missing_settings_file_), settings_path_);
    return QStringLiteral("%1; %2; log, cache and journal in %3")
        .arg(where, settings, QDir::toNativeSeparators(data_folder_));
}

QString FileLocations::moved_settings_notice() const
{
    if (layout_ == Layout::portable)
        return {};
    const QString ini = QFileInfo(settings_path_).fileName();
    // With four strings, arg() fills the placeholders in numeric order: %1 is the settings path,
    // %2 the program folder, %3 the file name and %4 the reason.
    return QStringLiteral("rx42 keeps its settings in %1, as the program's folder %2 is %4. "
                          "A copy of rx42 that ran from a folder of its own kept them in the %3 beside it; "
                          "that file is left where it is. To go on with those settings, copy it to %1.")
        .arg(QDir::toNativeSeparators(settings_path_), QDir::toNativeSeparators(program_folder_), ini, why_per_user());
}

const FileLocations& file_locations()
{
    auto& locations = current();
    // When set_file_locations() has not been called yet, the choice is computed here for the
    // running executable and then cached.
    if (!locations)
        locations = FileLocations::choose(QCoreApplication::applicationFilePath());
    return *locations;
}

void set_file_locations(const FileLocations& locations)
{
    current() = locations;
}

}  // namespace rx42
