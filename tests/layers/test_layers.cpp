// The layers' rules hold in the sources, and the check that says so does see a break of each.
#include "layer_rules.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the layer check two ways: on the repository's own src folder, where no violation may
// appear, and once per data row on a single small file in a temporary folder, where the expected
// rule must fire.
class LayersTest : public QObject {
    Q_OBJECT
private slots:
    void sources_keep_the_rules();
    void check_sees_each_break_data();
    void check_sees_each_break();
};

namespace {
// Qt's installed include folder, which the check needs to tell which module a header such as
// <QWidget> belongs to.
QString qt_headers() { return QLibraryInfo::path(QLibraryInfo::HeadersPath); }
}  // namespace

void LayersTest::sources_keep_the_rules()
{
    // RX42_SOURCE_DIR must be a string literal from the build, since it is pasted next to "/src"
    // to form one literal.
    const QStringList violations = layer_violations(QStringLiteral(RX42_SOURCE_DIR "/src"), qt_headers());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

void LayersTest::check_sees_each_break_data()
{
    // Each row is a path relative to the temporary root, the file's whole text, and a piece of the
    // text the one expected violation must contain.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rule");  // empty: allowed

    QTest::newRow("core includes the platform") << "core/automation/a.cpp"
        << "#include \"platform/browser/browser_component.h\"" << "from the layer above";
    QTest::newRow("platform includes the window") << "platform/browser/a.cpp"
        << "#include \"gui/main_window/velko_browser_frm.h\"" << "from the layer above";
    QTest::newRow("relative path around the roots") << "core/a.h" << "#include \"../platform/os/os.h\"" << "relative";
    QTest::newRow("window includes lower layers") << "gui/a.cpp"
        << "#include \"core/automation/price_check.h\"\n#include \"platform/os/os.h\"" << "";
    QTest::newRow("widgets in the core") << "core/a.h" << "#include <QWidget>" << "QtWidgets";
    QTest::newRow("widgets by module path") << "core/a.h" << "#include <QtWidgets/QLabel>" << "QtWidgets";
    QTest::newRow("core's own Qt") << "core/a.h" << "#include <QString>\n#include <QSqlQuery>\n#include <vector>" << "";
    QTest::newRow("web engine in the window") << "gui/a.cpp" << "#include <QWebEngineView>" << "Qt WebEngine";
    QTest::newRow("web engine in the platform") << "platform/browser/a.cpp" << "#include <QWebEnginePage>" << "";
    QTest::newRow("system header outside") << "platform/runtime/a.cpp" << "#include <unistd.h>" << "system header";
    QTest::newRow("X11 outside") << "gui/a.cpp" << "#include <xcb/xcb.h>" << "system header";
    QTest::newRow("system call outside") << "gui/a.cpp" << "void f() { ::kill(pid, 9); }" << "system call";
    // The three rows below are the files the rules name, which may use system headers and calls.
    QTest::newRow("system header in the OS file") << "platform/os/os_linux.cpp" << "#include <unistd.h>\n::write(2, p, n);" << "";
    QTest::newRow("atomic write's own calls") << "core/common/atomic_file.cpp" << "#include <fcntl.h>\n::fsync(fd);" << "";
    QTest::newRow("file identity's own call") << "core/common/file_identity.cpp" << "#include <sys/stat.h>\n::stat(p, &st);" << "";
    // Member calls that share a name with system calls, and a global call inside a comment, must
    // not count as system calls.
    QTest::newRow("members that share a name") << "gui/a.cpp"
        << "file.write(data);\nQFile::remove(p);\nsocket->close();\n// ::write( in a comment" << "";
}

void LayersTest::check_sees_each_break()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, rule);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary folder stands in as src_root, so `file` is the relative path a violation
    // reports.
    const QString path = dir.filePath(file);
    // Subfolders such as core/automation must exist before the file can be opened for writing.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8() + '\n');
    out.close();

    const QStringList violations = layer_violations(dir.path(), qt_headers());
    if (rule.isEmpty()) {
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
    } else {
        // Exactly one violation: the break is seen, and nothing else in the file is flagged.
        QCOMPARE(violations.size(), 1);
        // In every breaking row the offending text starts on the file's first line, so the
        // violation must begin "file:1: ".
        QVERIFY2(violations.first().startsWith(file + ":1: "), qPrintable(violations.first()));
        QVERIFY2(violations.first().contains(rule), qPrintable(violations.first()));
    }
}

QTEST_GUILESS_MAIN(LayersTest)
#include "test_layers.moc"
