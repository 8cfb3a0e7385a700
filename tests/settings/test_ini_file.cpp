/*
 * Tests IniFile, the reader and writer of a sectioned key=value settings file. Each test puts
 * given bytes into a fresh temporary folder, calls read_string or write_string once, and compares
 * the returned string or the file's exact bytes. A slot ending in _data supplies the rows that
 * QTest runs through the slot of the same name without the suffix. Further tests check four
 * things: a write replaces the file by rename, names that cannot be written throw HandlerError and
 * leave the file unchanged, the written file never ends up writable by group or others, and
 * temporaries left by killed saves go at the next save while foreign and locked files stay.
 */
#include "test_settings.h"

#include "core/common/atomic_file.h"
#include "core/common/handler_guard.h"
#include "core/settings/ini_file.h"
#include "settings_rig.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using namespace rx42;
using namespace rx42::testing;

namespace {

// The UTF-8 byte order mark. Rows starting with it expect the file to be read and rewritten as
// UTF-8 rather than in code page 1251.
const QByteArray bom = "\xEF\xBB\xBF";

// A null QByteArray stands for "no file".
void put_file(const QString& path, const QByteArray& contents)
{
    // A null array means no file, while QByteArray("") is not null and creates an empty file, so
    // rows can tell absent from empty.
    if (!contents.isNull())
        write_bytes(path, contents);
}

}  // namespace

// Each row holds the file's bytes (null for none), the section and key asked for, the default, and
// the exact string read_string must return.
void IniFileTest::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("default_value");
    QTest::addColumn<QString>("expected");

    // Blanks around the value are trimmed but the inner blank stays: '  v 1 \t' gives 'v 1'. The
    // default is unused because the key exists.
    QTest::newRow("value without its surrounding blanks") << QByteArray("[s]\r\nk=  v 1 \t\r\n") << "s" << "k" << " " << "v 1";
    // Only trailing blanks leave a default: ' 0 ' comes back as ' 0' with its leading blank kept.
    QTest::newRow("absent key: default without trailing blanks") << QByteArray("[s]\r\nk=1\r\n") << "s" << "x" << " 0 " << " 0";
    QTest::newRow("no file: default without trailing blanks") << QByteArray() << "s" << "k" << " d  " << " d";
    // Of the control characters, only the tab, CR, VT and FF are blanks here.
    QTest::newRow("other control characters stay in a value") << QByteArray("[s]\r\nk=\x01v\x01\r\n") << "s" << "k" << "d" << "\x01v\x01";
    // Trailing tab, VT and FF are dropped but the \x01 before them is not, so 'd\x01\t\v\f' gives
    // 'd\x01'.
    QTest::newRow("other control characters stay in a default") << QByteArray() << "s" << "k" << "d\x01\t\v\f" << "d\x01";
    // The \x01 is not trimmed from the asked name, so it matches no [s] and the default comes
    // back.
    QTest::newRow("other control characters stay in a name") << QByteArray("[s]\r\nk=1\r\n") << "s\x01" << "k" << "d" << "d";
    // 'k=' exists with an empty value, so the empty string is returned rather than 'd'.
    QTest::newRow("empty value is not the default") << QByteArray("[s]\r\nk=\r\n") << "s" << "k" << "d" << "";
    QTest::newRow("names compared without regard to case") << QByteArray("[CoNtRoL]\r\nSE_BUY=7\r\n") << "control" << "se_buy" << "d" << "7";
    // The file holds single-byte Cyrillic names in another case than the QString names asked for,
    // so case folding must work on the decoded text, not only on ASCII.
    QTest::newRow("Cyrillic names without regard to case")
        << QByteArray("[\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8]\r\n\xCA\xEB\xFE\xF7=1\r\n")
        << QStringLiteral("настройки") << QStringLiteral("КЛЮЧ") << "d" << "1";
    QTest::newRow("blanks around names and equals sign") << QByteArray("  [ s ]  \r\n\t k  =  v\r\n") << "s" << "k" << "d" << "v";
    // The search stops at the first section matching s without regard to case; that [s] has no k,
    // so the later [S] with k=2 is never reached and the default comes back.
    QTest::newRow("only the first section counts") << QByteArray("[s]\r\na=1\r\n[S]\r\nk=2\r\n") << "s" << "k" << "d" << "d";
    // k and K are one key without regard to case, and the first line wins.
    QTest::newRow("only the first key counts") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s" << "k" << "d" << "1";
    // ';k=1' is a comment; the match is k=2, which also has no final line ending.
    QTest::newRow("comment line is not a key") << QByteArray("[s]\r\n;k=1\r\nk=2") << "s" << "k" << "d" << "2";
    QTest::newRow("line without equals sign is not a key") << QByteArray("[s]\r\nk\r\n") << "s" << "k" << "d" << "d";
    // k=1 comes before any header, so it belongs to no section.
    QTest::newRow("keys before any section are not read") << QByteArray("k=1\r\n[s]\r\n") << "s" << "k" << "d" << "d";
    // '[t' lacks its ], so it neither ends [s] nor opens a new section, and k=1 still belongs to
    // [s].
    QTest::newRow("a [ without ] starts no section") << QByteArray("[s]\r\n[t\r\nk=1\r\n") << "s" << "k" << "d" << "1";
    QTest::newRow("text after ] is ignored") << QByteArray("[s] ; note\r\nk=1") << "s" << "k" << "d" << "1";
    QTest::newRow("key of another section") << QByteArray("[t]\r\nk=1\r\n[s]\r\nj=2") << "s" << "k" << "d" << "d";
    QTest::newRow("value keeps equals signs, semicolons, quotes") << QByteArray("[s]\r\nk=\"a=b;c\"\r\n") << "s" << "k" << "d" << "\"a=b;c\"";
    QTest::newRow("code page 1251") << QByteArray("[s]\r\nk=\xEF\xF0\xE8\r\n") << "s" << "k" << "d" << QStringLiteral("при");
    QTest::newRow("UTF-8 byte order mark") << bom + QStringLiteral("[s]\r\nk=при\r\n").toUtf8() << "s" << "k" << "d" << QStringLiteral("при");
    QTest::newRow("LF and no final line ending") << QByteArray("[s]\nk=1\nj=2") << "s" << "j" << "d" << "2";
    // The first key name holds a NUL after k, so it is not k and the search goes on to k=2.
    // Cutting the line at the NUL would return 1 instead.
    QTest::newRow("NUL inside a key name") << with_nul("[s]\r\nk\0x=1\r\nk=2\r\n") << "s" << "k" << "d" << "2";
}

// Every row gets its own QTemporaryDir, so rows never see each other's files.
void IniFileTest::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, default_value);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    put_file(path, contents);
    QCOMPARE(IniFile(path).read_string(section, key, default_value), expected);
}

// Each row holds the starting bytes (null for none), the section, key and value to write, and the
// whole file expected afterwards. Untouched lines must keep their exact bytes.
void IniFileTest::write_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("creates the file") << QByteArray() << "s" << "k" << "v" << QByteArray("[s]\r\nk=v\r\n");
    // Only the text after '=' changes: the key's spelling, its leading blanks and the blank before
    // '=' stay, and the old value's trailing blanks go.
    QTest::newRow("replaces a value, keeping the key as spelt") << QByteArray("[S]\r\n  Key = old  \r\nx=1\r\n") << "s" << "key" << "new"
                                                                << QByteArray("[S]\r\n  Key =new\r\nx=1\r\n");
    // A new key goes after the last line of its section, before the blank line that precedes [b],
    // not at the end of the file.
    QTest::newRow("adds a key at the end of its section") << QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n") << "a" << "k" << "v"
                                                          << QByteArray("[a]\r\nx=1\r\nk=v\r\n\r\n[b]\r\ny=2\r\n");
    // With only LF in the file, the new header and key also end in LF.
    QTest::newRow("adds a section at the end, LF file") << QByteArray("[a]\nx=1\n") << "s" << "k" << "v" << QByteArray("[a]\nx=1\n[s]\nk=v\n");
    // Replacing the last line keeps its lack of a line ending.
    QTest::newRow("replaces on a last line without line ending") << QByteArray("[a]\nx=1") << "a" << "x" << "2" << QByteArray("[a]\nx=2");
    // Appending after an unterminated last line first ends that line with the file's line ending,
    // then writes the new key with one.
    QTest::newRow("adds a key after a last line without line ending") << QByteArray("[a]\nx=1") << "a" << "k" << "v" << QByteArray("[a]\nx=1\nk=v\n");
    QTest::newRow("adds a section after a last line without line ending") << QByteArray("[a]\nx=1") << "s" << "k" << "v"
                                                                          << QByteArray("[a]\nx=1\n[s]\nk=v\n");
    // A file with no line ending at all gets CRLF, so '[s]' becomes '[s]\r\nk=v\r\n'.
    QTest::newRow("section line alone") << QByteArray("[s]") << "s" << "k" << "v" << QByteArray("[s]\r\nk=v\r\n");
    QTest::newRow("first of duplicate sections") << QByteArray("[s]\nk=1\n[s]\nk=2\n") << "s" << "k" << "3" << QByteArray("[s]\nk=3\n[s]\nk=2\n");
    QTest::newRow("first of duplicate keys") << QByteArray("[s]\nk=1\nk=2\n") << "s" << "k" << "3" << QByteArray("[s]\nk=3\nk=2\n");
    // The key goes into the first [s] only, even though the second [s] already has k.
    QTest::newRow("key only in a later duplicate section") << QByteArray("[s]\na=1\n[s]\nk=2\n") << "s" << "k" << "3"
                                                           << QByteArray("[s]\na=1\nk=3\n[s]\nk=2\n");
    // Neither ';k=1' nor the bare 'k' is a key, so k=3 is appended after both.
    QTest::newRow("comments and bare lines stay") << QByteArray("[s]\n;k=1\nk\n") << "s" << "k" << "3" << QByteArray("[s]\n;k=1\nk\nk=3\n");
    QTest::newRow("lines before any section stay") << QByteArray("k=1\r\n") << "s" << "k" << "2" << QByteArray("k=1\r\n[s]\r\nk=2\r\n");
    // The file's first line ending is CRLF, so k=v gets CRLF even though the lines of [b] use LF.
    QTest::newRow("mixed line endings: new lines take the first one") << QByteArray("[a]\r\nx=1\n\n[b]\ny=2\r\n") << "b" << "k" << "v"
                                                                      << QByteArray("[a]\r\nx=1\n\n[b]\ny=2\r\nk=v\r\n");
    QTest::newRow("names matched without regard to case") << QByteArray("[CONTROL]\r\nSE_BUY=1\r\n") << "control" << "se_buy" << "2"
                                                           << QByteArray("[CONTROL]\r\nSE_BUY=2\r\n");
    QTest::newRow("value written untrimmed") << QByteArray() << "s" << "k" << "  150 " << QByteArray("[s]\r\nk=  150 \r\n");
    // Names are trimmed before writing: ' s ' and '\tk ' become [s] and k.
    QTest::newRow("names written without surrounding blanks") << QByteArray() << " s " << "\tk " << "v" << QByteArray("[s]\r\nk=v\r\n");
    QTest::newRow("code page 1251") << QByteArray("[s]\r\n") << "s" << "k" << QStringLiteral("при") << QByteArray("[s]\r\nk=\xEF\xF0\xE8\r\n");
    // A character with no byte in the code page is written as '?'.
    QTest::newRow("outside the code page") << QByteArray() << "s" << "k" << QStringLiteral("a中b") << QByteArray("[s]\r\nk=a?b\r\n");
    QTest::newRow("UTF-8 file stays UTF-8") << bom + "[s]\r\nk=1\r\n" << "s" << "k" << QStringLiteral("при")
                                            << bom + QStringLiteral("[s]\r\nk=при\r\n").toUtf8();
    QTest::newRow("byte order mark alone") << bom << "s" << "k" << "v" << bom + "[s]\r\nk=v\r\n";
    // Each CR and each LF becomes one blank, so CRLF becomes two: 'a\r\nb\nc\r' gives 'a  b c '.
    QTest::newRow("line breaks in a value become blanks") << QByteArray() << "s" << "k" << "a\r\nb\nc\r" << QByteArray("[s]\r\nk=a  b c \r\n");
}

// Each write_data row writes once and compares the whole file byte for byte.
void IniFileTest::write()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    put_file(path, contents);
    IniFile(path).write_string(section, key, value);
    QCOMPARE(read_bytes(path), expected);
}

// The old file is renamed over, never rewritten in place: a second name for the old file still
// shows the old contents, and nothing else is left in the folder.
void IniFileTest::write_replaces_the_file_instead_of_rewriting_it()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QString old_name = dir.filePath("old.ini");
    write_bytes(path, "[s]\r\nk=1\r\n");
    // The hard link gives the old file a second name. A write in place would change the bytes seen
    // under that name as well.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(old_name).constData()), 0);

    IniFile(path).write_string("s", "k", "2");

    QCOMPARE(read_bytes(path), QByteArray("[s]\r\nk=2\r\n"));
    QCOMPARE(read_bytes(old_name), QByteArray("[s]\r\nk=1\r\n"));
    // Hidden files are listed too, so no temporary or backup of the save may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.ini", "old.ini"}));
}

// Each row holds a name that would not read back as the same section or key: blank after trimming,
// containing ], = or a line break, or starting like a comment or a section line.
void IniFileTest::names_that_cannot_be_written_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // ' ' trims to an empty section name.
    QTest::newRow("empty section") << " " << "k";
    QTest::newRow("] in a section") << "s]" << "k";
    QTest::newRow("line break in a section") << "s\nt" << "k";
    QTest::newRow("empty key") << "s" << "";
    QTest::newRow("= in a key") << "s" << "a=b";
    QTest::newRow("key looking like a comment") << "s" << ";k";
    QTest::newRow("key looking like a section") << "s" << "[k]";
    QTest::newRow("line break in a key") << "s" << "k\rx";
}

// Every rejected name must throw HandlerError whose text holds the path, and the file must keep
// its bytes.
void IniFileTest::names_that_cannot_be_written()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    write_bytes(path, "[s]\r\nk=1\r\n");
    try {
        IniFile(path).write_string(section, key, "v");
        // Reached only if write_string returned without throwing.
        QFAIL("written");
    } catch (const HandlerError& e) {
        QCOMPARE(e.text(), "Unable to write to " + path);
    }
    QCOMPARE(read_bytes(path), QByteArray("[s]\r\nk=1\r\n"));
}

// The settings file is never left writable by the group or by others, whatever the umask and
// whatever an earlier program made of it; a stricter mode of its own is kept.
void IniFileTest::file_modes_whatever_the_umask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("old_mode");  // -1: no file yet
    QTest::addColumn<int>("mode");
    // Even with umask 000, a new file gets 0644, without group or other write.
    QTest::newRow("new file, umask 000") << 0 << -1 << 0644;
    QTest::newRow("new file, umask 022") << 022 << -1 << 0644;
    // A stricter umask still counts for a new file: 077 gives 0600.
    QTest::newRow("new file, umask 077") << 077 << -1 << 0600;
    // An existing file writable by all comes out 0644.
    QTest::newRow("file writable by all, umask 000") << 0 << 0666 << 0644;
    // Group read stays and group write goes: 0660 becomes 0640.
    QTest::newRow("group-writable file") << 022 << 0660 << 0640;
    // An existing mode stricter than 0644 is kept as it is.
    QTest::newRow("private file") << 0 << 0600 << 0600;
}

void IniFileTest::file_modes_whatever_the_umask()
{
    QFETCH(int, umask);
    QFETCH(int, old_mode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("rx42.ini");
    if (old_mode >= 0) {
        write_bytes(path, "[s]\r\nk=1\r\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(old_mode)), 0);
    }
    // umask is process-wide, so it is set back right after the write, before any QCOMPARE can
    // return early and leave it changed for later tests.
    const mode_t old_umask = ::umask(mode_t(umask));
    IniFile(path).write_string("s", "k", "2");
    ::umask(old_umask);
    struct stat written;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &written), 0);
    // The mask drops the file type bits, so all permission bits, including setuid, setgid and
    // sticky, must match exactly.
    QCOMPARE(int(written.st_mode & 07777), mode);
    QCOMPARE(IniFile(path).read_string("s", "k", ""), QStringLiteral("2"));
}

// Never returns. It rewrites k with ever larger numbers so that a kill can land at any point of a
// save. The test below starts it in a child run of this executable with --save-until-killed and
// the path.
int save_until_killed(const QString& path)
{
    for (int i = 1;; ++i)
        IniFile(path).write_string("s", "k", QString::number(i));
}

// Saves killed at random moments (a shutdown, an out-of-memory kill) leave their temporary file
// beside the settings file; the next save removes it, and nothing that is not certainly such a
// leftover: a file of the user's, or the temporary file of a save still under way.
void IniFileTest::leftovers_of_killed_saves_go_at_the_next_save()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rx42.ini");
    write_bytes(path, "[s]\r\nk=0\r\n");
    // The pattern for rx42.ini matches only names of save temporaries; leftovers() lists the files
    // in the folder that match it.
    const QRegularExpression ours(atomic_write_leftover_pattern(QStringLiteral("rx42.ini")));
    const auto leftovers = [&]() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(ours); };
    // A kill between two saves leaves nothing, so up to 500 children are started and killed until
    // one leaves a temporary behind.
    for (int i = 0; i < 500 && leftovers().isEmpty(); ++i) {
        QProcess saver;
        saver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-until-killed"), path});
        QVERIFY(saver.waitForStarted());
        QTest::qWait(int(QRandomGenerator::global()->bounded(20, 60)));  // a kill at a random point of a save
        saver.kill();
        QVERIFY(saver.waitForFinished());
    }
    QVERIFY2(!leftovers().isEmpty(), "no killed save left its temporary file behind");
    // The settings file itself is whole.
    QVERIFY(IniFile(path).read_string("s", "k", "").toInt() >= 0);
    // The file holds exactly one complete save: a single section with one key of digits, never a
    // partial or mixed write.
    QVERIFY(QRegularExpression(QStringLiteral("^\\[s\\]\r\nk=\\d+\r\n$")).match(QString::fromLatin1(read_bytes(path))).hasMatch());

    // These files sit beside the settings file but are not leftovers: a backup, a name with a
    // random-looking suffix, and a name with the temporary prefix that the pattern does not match.
    const QStringList users = {QStringLiteral("rx42.ini.backup"), QStringLiteral("rx42.ini.Ab12Cd"),
                               QStringLiteral("rx42.ini.rx42tmp-notours")};
    for (const QString& name : users)
        write_bytes(dir.filePath(name), "mine");
    const QString live = QStringLiteral("rx42.ini.rx42tmp-Live42");
    // A temporary held under an exclusive flock stands for a save still under way in another
    // process, so the save must leave it.
    const int live_fd = ::open(QFile::encodeName(dir.filePath(live)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(live_fd >= 0);
    QCOMPARE(::flock(live_fd, LOCK_EX), 0);

    IniFile(path).write_string("s", "k", "next");

    ::close(live_fd);
    // After the save, only the locked temporary matches the pattern: every leftover of a killed
    // save is gone, and so is the save's own temporary.
    QCOMPARE(leftovers(), QStringList{live});
    for (const QString& name : users)
        QCOMPARE(read_bytes(dir.filePath(name)), QByteArray("mine"));
    QCOMPARE(read_bytes(path), QByteArray("[s]\r\nk=next\r\n"));
}
