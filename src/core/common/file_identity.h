#pragma once

#include <QString>

#include <optional>

namespace rx42 {

// What tells one file from another while both may carry the same name: the device it lives on
// and its number there (the inode), and how many names lead to it. Two identities are the same
// file when device and number agree.
struct FileIdentity {
    quint64 device = 0;
    quint64 number = 0;
    quint64 names = 0;  // hard links; 0 once the last name is gone

    bool same_file(const FileIdentity& other) const { return device == other.device && number == other.number; }
};

// The identity of the file `path` names now (symbolic links followed), or nothing when no file
// is there. On a system without device and file numbers only the existence is known: every file
// found gets the same identity with one name.
std::optional<FileIdentity> file_identity(const QString& path);

}  // namespace rx42
