#pragma once

#include <QString>

#include <functional>

namespace rx42 {

// Where the program keeps its files, decided once at start.
// - Portable: the folder of the executable is writable, and everything lies beside it: the
//   settings file (named after the executable, settings_path_for_executable), debug.log, the
//   cache folder and the journal.
// - Per user: the executable lies in a folder the user cannot write to, or in one of the system's
//   (/usr, /bin, /sbin: an installed package, even when root runs it). The settings file goes into the user's configuration folder
//   (~/.config/rx42/rx42.ini), the rest into the user's data folder (~/.local/share/rx42/);
//   both folders are made accessible to this user only.
class FileLocations {
public:
    enum class Layout { portable, per_user };
    using WritableCheck = std::function<bool(const QString& folder)>;

    // The choice for an executable. `writable` says whether this user may create files in a
    // folder; the default asks the system. A system folder is never portable. The per-user folders come from QStandardPaths.
    static FileLocations choose(const QString& executable_path, const WritableCheck& writable = {});
    // The per-user layout under the given roots (~/.config and ~/.local/share), in folders
    // named after the executable.
    static FileLocations per_user(const QString& executable_path, const QString& config_root,
                                  const QString& data_root);

    Layout layout() const { return layout_; }
    // The executable's folder, where a portable copy keeps its files.
    const QString& program_folder() const { return program_folder_; }
    // The settings file the program reads and writes.
    const QString& settings_path() const { return settings_path_; }
    // The folder of debug.log, the cache folder and the journal.
    const QString& data_folder() const { return data_folder_; }
    QString log_path() const;
    QString cache_path() const;
    // The trade journal and the lock that keeps a second copy from running on the same files,
    // in the data folder, named after the executable ("rx42.journal.sqlite", "rx42.lock").
    QString journal_path() const;
    QString lock_path() const;
    // Settings read from elsewhere (the built-in practice settings, when there is no settings
    // file): they become settings_path, and the description names both. The data folder stays.
    void use_settings(const QString& path);

    // Makes the folders this layout needs, for this user only. Portable: nothing to make. False,
    // with the folder that failed in `failed`, when one cannot be made.
    bool make_folders(QString& failed) const;

    // One line for the log: which layout and where each file lies.
    QString description() const;
    // In the per-user layout, for a user who ran a copy of the program from a folder of its own:
    // where the settings file is now. Empty in the portable layout.
    QString moved_settings_notice() const;

private:
    QString why_per_user() const;

    Layout layout_ = Layout::portable;
    QString program_folder_;
    QString program_name_;  // the executable's name without its folder and extension
    QString settings_path_;
    QString missing_settings_file_;  // set by use_settings
    QString data_folder_;
    bool system_folder_ = false;
};

// The locations of this process. Until set_file_locations is called, the choice for the running
// executable.
const FileLocations& file_locations();
void set_file_locations(const FileLocations& locations);

}  // namespace rx42
