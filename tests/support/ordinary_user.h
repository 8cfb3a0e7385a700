#pragma once

// Checks that only an ordinary user can show: root may write into any folder, so a folder that is
// read-only stops only a user without root's rights. CI runs as root, and such a check must run
// there too, never skip itself: run as root, run_as_ordinary_user runs the check in a child
// process that has given up root for the user "nobody" (as the package test runs the program as
// an ordinary user); run as an ordinary user, it runs the check in this process.
//
// The check returns what went wrong, empty when it passed (QTest's macros do not report from a
// child process). What the check works on must belong to that user: hand it over with
// give_to_ordinary_user first.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rx42::testing {

struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

// This process's user when it is an ordinary one, else "nobody".
inline OrdinaryUser ordinary_user()
{
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid()};
    if (const passwd* nobody = ::getpwnam("nobody"))
        return {nobody->pw_uid, nobody->pw_gid};
    return {65534, 65534};
}

// Makes `path` (a file or folder) the ordinary user's. False when it cannot be done.
inline bool give_to_ordinary_user(const QString& path)
{
    const OrdinaryUser user = ordinary_user();
    return ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// The check's failure text, empty when it passed; also a text when the check could not be run
// as an ordinary user at all (it never passes by not running).
inline QString run_as_ordinary_user(const std::function<QString()>& check)
{
    if (::geteuid() != 0)
        return check();
    const OrdinaryUser user = ordinary_user();
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
            || ::setresuid(user.uid, user.uid, user.uid) != 0 || ::geteuid() == 0)
            report = QByteArrayLiteral("cannot give up root: ") + std::strerror(errno);
        else
            report = check().toUtf8();
        const char* data = report.constData();
        qsizetype left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, size_t(left));
            if (n <= 0)
                break;
            data += n;
            left -= n;
        }
        // Nothing of the parent's (the test's objects, Qt's exit handlers) runs here.
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            report.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the check's process ended with status %1: %2").arg(status).arg(QString::fromUtf8(report));
    return QString::fromUtf8(report);
}

}  // namespace rx42::testing
