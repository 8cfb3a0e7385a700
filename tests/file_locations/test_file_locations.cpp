// Where the program keeps its files: beside itself when its folder is writable, else in the
// user's own folders (the standard locations), made for this user only.

#include "core/settings/file_locations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ordinary_user.h"

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace rx42;

namespace {

int mode_of(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

class FileLocationsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writable_folder_keeps_everything_beside_the_program();
    void unwritable_folder_moves_the_files_to_the_users_folders();
    void system_folders_are_never_portable_data();
    void system_folders_are_never_portable();
    void real_read_only_folder_is_not_taken_for_portable();
    void per_user_folders_are_for_this_user_only();
    void built_in_settings_need_no_settings_folder();
    void a_folder_that_cannot_be_made_is_named();

private:
    std::unique_ptr<QTemporaryDir> home_dir_;
    QDir home_;
    QByteArray saved_config_, saved_data_;
};

// The standard locations follow XDG_CONFIG_HOME and XDG_DATA_HOME: each test gets fresh ones.
void FileLocationsTest::init()
{
    home_dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_dir_->isValid());
    home_ = QDir(home_dir_->path());
    saved_config_ = qgetenv("XDG_CONFIG_HOME");
    saved_data_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(QStringLiteral("data"))));
}

void FileLocationsTest::cleanup()
{
    qputenv("XDG_CONFIG_HOME", saved_config_);
    qputenv("XDG_DATA_HOME", saved_data_);
}

void FileLocationsTest::writable_folder_keeps_everything_beside_the_program()
{
    const FileLocations l = FileLocations::choose(QStringLiteral("/opt/trade/rx42"), [](const QString&) { return true; });
    QCOMPARE(l.layout(), FileLocations::Layout::portable);
    QCOMPARE(l.settings_path(), QStringLiteral("/opt/trade/rx42.ini"));
    QCOMPARE(l.data_folder(), QStringLiteral("/opt/trade"));
    QCOMPARE(l.log_path(), QStringLiteral("/opt/trade/debug.log"));
    QCOMPARE(l.cache_path(), QStringLiteral("/opt/trade/cache"));
    QCOMPARE(l.journal_path(), QStringLiteral("/opt/trade/rx42.journal.sqlite"));
    QVERIFY(l.moved_settings_notice().isEmpty());
    QVERIFY2(l.description().startsWith(QStringLiteral("Files: portable, beside the program in /opt/trade ")),
             qPrintable(l.description()));
    // Nothing is made or changed in the program's own folder.
    QString failed;
    QVERIFY(l.make_folders(failed));
    QVERIFY(!QFileInfo::exists(home_.filePath(QStringLiteral("config"))));
}

void FileLocationsTest::unwritable_folder_moves_the_files_to_the_users_folders()
{
    QString asked;
    const FileLocations l = FileLocations::choose(QStringLiteral("/home/u/rx42/rx42"), [&asked](const QString& folder) {
        asked = folder;
        return false;
    });
    QCOMPARE(asked, QStringLiteral("/home/u/rx42"));
    QCOMPARE(l.layout(), FileLocations::Layout::per_user);
    QCOMPARE(l.settings_path(), home_.filePath(QStringLiteral("config/rx42/rx42.ini")));
    QCOMPARE(l.data_folder(), home_.filePath(QStringLiteral("data/rx42")));
    QCOMPARE(l.log_path(), home_.filePath(QStringLiteral("data/rx42/debug.log")));
    QCOMPARE(l.cache_path(), home_.filePath(QStringLiteral("data/rx42/cache")));
    QCOMPARE(l.journal_path(), home_.filePath(QStringLiteral("data/rx42/rx42.journal.sqlite")));
    QVERIFY2(l.description().startsWith(QStringLiteral("Files: per user, as the program's folder /home/u/rx42 is not writable; "
                                                        "settings file ")
                                        + l.settings_path()),
             qPrintable(l.description()));
    // Someone coming from a folder of their own is told where the settings are now, and that
    // the old file was left alone.
    const QString notice = l.moved_settings_notice();
    QVERIFY2(notice.contains(l.settings_path()) && notice.contains(QStringLiteral("left where it is")), qPrintable(notice));
}

// An installed program keeps the user's files out of the system's folders even where it could
// write (root): the package's removal must leave nothing there.
void FileLocationsTest::system_folders_are_never_portable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("portable");
    QTest::newRow("/usr/bin") << "/usr/bin/rx42" << false;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin/rx42" << false;
    QTest::newRow("/bin") << "/bin/rx42" << false;
    QTest::newRow("/usr lookalike") << "/usrx/rx42" << true;
    QTest::newRow("/opt") << "/opt/rx42/rx42" << true;
}

void FileLocationsTest::system_folders_are_never_portable()
{
    QFETCH(QString, executable);
    QFETCH(bool, portable);
    const FileLocations l = FileLocations::choose(executable, [](const QString&) { return true; });
    QCOMPARE(l.layout() == FileLocations::Layout::portable, portable);
    if (!portable)
        QVERIFY2(l.description().contains(QStringLiteral(" is a system folder; ")), qPrintable(l.description()));
}

// The system's own answer, not the injected one: a folder this user may not write to. Root may
// write anywhere, so an ordinary user shows it (as root, in a child process of that user).
void FileLocationsTest::real_read_only_folder_is_not_taken_for_portable()
{
    QTemporaryDir program_folder;
    QVERIFY(program_folder.isValid());
    QVERIFY(rx42::testing::give_to_ordinary_user(program_folder.path()));
    const QString folder = program_folder.path();
    const QString failure = rx42::testing::run_as_ordinary_user([folder]() -> QString {
        const QString program = folder + QStringLiteral("/rx42");
        if (FileLocations::choose(program).layout() != FileLocations::Layout::portable)
            return QStringLiteral("the user's own writable folder is not taken for portable");
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return QStringLiteral("the folder cannot be made read-only");
        const FileLocations l = FileLocations::choose(program);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (l.layout() != FileLocations::Layout::per_user)
            return QStringLiteral("a read-only folder is taken for portable: ") + l.description();
        return QString();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Made with mode 0700 whatever the umask; a folder left open by hand is closed again. The
// settings file's folder and the data folder are made, nothing else.
void FileLocationsTest::per_user_folders_are_for_this_user_only()
{
    const FileLocations l = FileLocations::choose(QStringLiteral("/usr/bin/rx42"), [](const QString&) { return false; });
    const mode_t old_mask = ::umask(0);
    QVERIFY(QDir().mkpath(l.data_folder()));
    QVERIFY(QFile::setPermissions(l.data_folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                       | QFile::ExeOther));
    QString failed;
    const bool made = l.make_folders(failed);
    ::umask(old_mask);
    QVERIFY2(made, qPrintable(failed));
    QCOMPARE(mode_of(QFileInfo(l.settings_path()).absolutePath()), 0700);
    QCOMPARE(mode_of(l.data_folder()), 0700);
    QVERIFY(!QFileInfo::exists(l.settings_path()));
    QVERIFY(!QFileInfo::exists(l.cache_path()));
}

// A practice run without a settings file reads the settings built into the program: the log
// says so, and no folder is made for a settings file that is not written.
void FileLocationsTest::built_in_settings_need_no_settings_folder()
{
    FileLocations l = FileLocations::choose(QStringLiteral("/usr/bin/rx42"), [](const QString&) { return false; });
    const QString file = l.settings_path();
    l.use_settings(QStringLiteral(":/practice/rx42.ini"));
    QCOMPARE(l.settings_path(), QStringLiteral(":/practice/rx42.ini"));
    QVERIFY2(l.description().contains(QStringLiteral("; no settings file at %1, settings read from :/practice/rx42.ini; ").arg(file)),
             qPrintable(l.description()));
    QString failed;
    QVERIFY2(l.make_folders(failed), qPrintable(failed));
    QVERIFY(QFileInfo(l.data_folder()).isDir());
    QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
}

void FileLocationsTest::a_folder_that_cannot_be_made_is_named()
{
    // A file where the data folder's parent should be.
    QFile blocker(home_.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const FileLocations l = FileLocations::choose(QStringLiteral("/usr/bin/rx42"), [](const QString&) { return false; });
    QString failed;
    QVERIFY(!l.make_folders(failed));
    QCOMPARE(failed, l.data_folder());
}

QTEST_GUILESS_MAIN(FileLocationsTest)
#include "test_file_locations.moc"
