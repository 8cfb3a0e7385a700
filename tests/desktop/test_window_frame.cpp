// The main window under a real window manager (openbox on Xvfb): its position and size, read from
// the settings file and saved to it, are those of the window with its frame, as the X server has
// it; the window appears at that size at once; a save and a restart change nothing.
//
// The settings file is this test executable's own: <folder of the executable>/<its name>.ini.

#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "desktop.h"
#include "main_window_fixture.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "core/settings/settings_file.h"
#include "test_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace rx42;
using rx42::testing::TestDialogs;
namespace desktop = rx42::testing::desktop;

namespace {

constexpr int browser_timeout_ms = 30000;
constexpr int close_timeout_ms = 15000;

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size of the window's surface each time it is exposed, and every resize after the first
// exposure: what the user sees of the window's size from its first appearance on.
class ExposureLog : public QObject {
public:
    explicit ExposureLog(QWindow* window)
        : window_(window)
    {
        window->installEventFilter(this);
    }
    QList<QSize> exposed;
    QList<QSize> resized_after_exposure;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && window_->isExposed())
            exposed.append(window_->size());
        else if (event->type() == QEvent::Resize && !exposed.isEmpty())
            resized_after_exposure.append(window_->size());
        return false;
    }

private:
    QWindow* window_;
};

QRect saved_geometry(const QString& path)
{
    const SettingsFile file(path);
    const auto value = [&](const char* key) {
        return file.read_setting(QStringLiteral("VelkoBrowserFrm"), QLatin1String(key), QStringLiteral(" ")).toInt();
    };
    return QRect(value("left"), value("top"), value("width"), value("height"));
}

}  // namespace

class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outer_geometry_round_trips_data();
    void outer_geometry_round_trips();

private:
    std::unique_ptr<MainWindow> make_form();
    // Shows the window and checks that it appears framed at `outer`, without a resize once seen.
    void show_at(MainWindow& form, const QRect& outer);
    void save_and_close(std::unique_ptr<MainWindow>& form);

    QString path_;
    TestDialogs dialogs_;
};

void WindowFrameTest::initTestCase()
{
    QVERIFY2(desktop::available(), "run through tests/support/with_openbox.sh");
    QApplication::setQuitOnLastWindowClosed(false);
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    path_ = exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

void WindowFrameTest::init()
{
    QFile::remove(path_);
    dialogs_.messages.clear();
    set_error_presenter([this](const QString& text) { dialogs_.message_box(text); });
}

void WindowFrameTest::cleanup()
{
    set_error_presenter({});
    QFile::remove(path_);
}

std::unique_ptr<MainWindow> WindowFrameTest::make_form()
{
    return rx42::testing::make_main_window(dialogs_, rx42::testing::WindowHooks::trading);
}

void WindowFrameTest::show_at(MainWindow& form, const QRect& outer)
{
    form.show();
    // Exposed later, from the event loop.
    ExposureLog log(form.windowHandle());
    QVERIFY(desktop::wait_until_framed(&form));
    QVERIFY(QTest::qWaitFor([&] { return form.browser_component.initialized(); }, browser_timeout_ms));
    // Late configure events of the window manager would show here: once it has answered a
    // request made after them, they have been delivered.
    QVERIFY(desktop::settle_window_manager());

    // Where the X server has the frame, and what the window reads as its geometry.
    QCOMPARE(desktop::frame_on_screen(&form), outer);
    QCOMPARE(QRect(form.left(), form.top(), form.width(), form.height()), outer);
    const QMargins frame = desktop::frame_extents(&form);
    QVERIFY(frame.top() > 0);
    QCOMPARE(form.size(), outer.size().shrunkBy(frame));
    // The window appeared at that size: no resize after it was first seen.
    QVERIFY(!log.exposed.isEmpty());
    QCOMPARE(log.exposed.first(), form.size());
    QCOMPARE(log.resized_after_exposure, QList<QSize>());
    // The browser panel is placed by the window's outer height.
    const QRect panel = form.ui.browser_panel->geometry();
    QCOMPARE(panel.height(), outer.height() - panel.top() - 100);
}

void WindowFrameTest::save_and_close(std::unique_ptr<MainWindow>& form)
{
    form->ui.tabs->setCurrentWidget(form->ui.options_page);
    QTest::mouseClick(form->ui.btn_write_settings, Qt::LeftButton);
    QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Записано!")});
    dialogs_.messages.clear();
    QSignalSpy closed(form.get(), &MainWindow::closed);
    form->close();
    QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }, close_timeout_ms));
    form.reset();
}

void WindowFrameTest::outer_geometry_round_trips_data()
{
    QTest::addColumn<QByteArray>("contents");  // of the settings file; empty: no file
    QTest::addColumn<QRect>("outer");          // left, top, width, height
    QTest::newRow("designed") << QByteArray() << QRect(192, 123, 1061, 804);
    QTest::newRow("saved") << QByteArray("[VelkoBrowserFrm]\r\ntop=150\r\nleft=300\r\nHeight=600\r\nWidth=900\r\n")
                           << QRect(300, 150, 900, 600);
}

// The window opens with its frame at the designed or saved place and size; "Записать" saves
// exactly that; a restart opens the window there again and a second save changes nothing.
void WindowFrameTest::outer_geometry_round_trips()
{
    QFETCH(QByteArray, contents);
    QFETCH(QRect, outer);
    if (!contents.isEmpty()) {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    // A failed check leaves a picture of the screen as it was then.
    const auto failed = [] {
        if (!QTest::currentTestFailed())
            return false;
        qWarning("screenshot: %s", qPrintable(desktop::save_screenshot(
                                       QStringLiteral("test_window_frame-%1").arg(QLatin1String(QTest::currentDataTag())))));
        return true;
    };

    auto form = make_form();
    show_at(*form, outer);
    if (failed())
        return;
    save_and_close(form);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(saved_geometry(path_), outer);
    const QByteArray saved = read_bytes(path_);

    form = make_form();
    show_at(*form, outer);
    if (failed())
        return;
    save_and_close(form);
    QCOMPARE(read_bytes(path_), saved);
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<WindowFrameTest>);
}

#include "test_window_frame.moc"
