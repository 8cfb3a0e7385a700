#include "file_locations.h"

#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace rx42 {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool folder_writable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// A folder for this user only; one that exists already is closed to others too.
bool make_private_folder(const QString& path)
{
    if (!QFileInfo(path).isDir()) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        if (!QDir().mkdir(path, kOwnerOnlyFolder) && !QFileInfo(path).isDir())
            return false;
    }
    return QFile::setPermissions(path, kOwnerOnlyFolder);
}

std::optional<FileLocations>& current()
{
    static std::optional<FileLocations> locations;
    return locations;
}

}  // namespace

FileLocations FileLocations::choose(const QString& executable_path, const WritableCheck& writable)
{
    const QString folder = QFileInfo(executable_path).absolutePath();
    if (writable ? writable(folder) : folder_writable(folder)) {
        FileLocations portable;
        portable.layout_ = Layout::portable;
        portable.program_folder_ = folder;
        portable.settings_path_ = settings_path_for_executable(executable_path);
        portable.data_folder_ = folder;
        return portable;
    }
    return per_user(executable_path, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

FileLocations FileLocations::per_user(const QString& executable_path, const QString& config_root,
                                      const QString& data_root)
{
    const QFileInfo executable(executable_path);
    const QString name = executable.completeBaseName();
    FileLocations locations;
    locations.layout_ = Layout::per_user;
    locations.program_folder_ = executable.absolutePath();
    locations.settings_path_ = QDir::cleanPath(config_root + QLatin1Char('/') + name + QLatin1Char('/') + name
                                               + QStringLiteral(".ini"));
    locations.data_folder_ = QDir::cleanPath(data_root + QLatin1Char('/') + name);
    return locations;
}

void FileLocations::use_settings(const QString& path)
{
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

bool FileLocations::make_folders(QString& failed) const
{
    if (layout_ == Layout::portable)
        return true;
    for (const QString& folder : {QFileInfo(settings_path_).absolutePath(), data_folder_}) {
        if (folder.startsWith(QLatin1Char(':')))
            continue;  // settings built into the program
        if (!make_private_folder(folder)) {
            failed = folder;
            return false;
        }
    }
    return true;
}

QString FileLocations::description() const
{
    const QString where = layout_ == Layout::portable
        ? QStringLiteral("Files: portable, beside the program in %1 (the folder is writable)")
              .arg(QDir::toNativeSeparators(program_folder_))
        : QStringLiteral("Files: per user, as the program's folder %1 is not writable")
              .arg(QDir::toNativeSeparators(program_folder_));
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
    return QStringLiteral("rx42 keeps its settings in %1, as the program's folder %2 is not writable. "
                          "A copy of rx42 that ran from a folder of its own kept them in the %3 beside it; "
                          "that file is left where it is. To go on with those settings, copy it to %1.")
        .arg(QDir::toNativeSeparators(settings_path_), QDir::toNativeSeparators(program_folder_), ini);
}

const FileLocations& file_locations()
{
    auto& locations = current();
    if (!locations)
        locations = FileLocations::choose(QCoreApplication::applicationFilePath());
    return *locations;
}

void set_file_locations(const FileLocations& locations)
{
    current() = locations;
}

}  // namespace rx42
