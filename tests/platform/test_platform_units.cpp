// The platform layer's parts that need no browser: sentinel, window messages, dialogs' filters,
// panel, runtime settings and roles, the runtime's log, the process count, the window thread's
// event queue.

#include "barrier.h"
#include "platform/browser/browser_panel.h"
#include "platform/browser/window_thread_queue.h"
#include "core/common/handler_guard.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/simulated_scheduler.h"
#include "platform/os/os.h"
#include "platform/shell/qt_dialogs.h"
#include "run_test_classes.h"
#include "platform/runtime/sentinel.h"
#include "test_dialogs.h"
#include "platform/shell/handler_connection.h"
#include "platform/shell/run_later.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rx42;
using rx42::testing::settle_events;

// Unit tests for platform pieces that need no browser, grouped into QObject classes whose private
// slots QtTest runs; each `*_data` slot supplies rows that its test fetches with QFETCH.
// Timing-based parts (Sentinel) run against a SimulatedScheduler, so waits are simulated
// milliseconds advanced by hand. Queued work (run_later, WindowThreadQueue) is checked only after
// the event queue is flushed with sendPostedEvents or settle_events. Log tests point descriptor 2
// at a file. main also acts as a child log writer when given --write-log-entries, so one
// executable is both the test and its helper processes. This macro lets QVector<int> serve as a
// QFETCH column.
Q_DECLARE_METATYPE(QVector<int>)

class SentinelTest : public QObject {
    Q_OBJECT
private slots:
    void closes_when_the_sub_processes_are_gone_data();
    void closes_when_the_sub_processes_are_gone();
    void a_second_start_is_ignored();
    void start_from_another_thread_runs_on_the_window_thread();
};

// Sub-process counts over time: `steps` holds pairs (from this moment in ms, this many run).
static int count_at(const QVector<int>& steps, qint64 now)
{
    // Before the first step's time has come, no sub-process is counted.
    int count = 0;
    // Steps are read pairwise and a later pair overrides an earlier one, so times must ascend; a
    // trailing odd element is ignored. Example: {0, 4, 1750, 2} gives 4 at 1000 ms and 2 at 1800
    // ms.
    for (int i = 0; i + 1 < steps.size(); i += 2) {
        if (now >= steps.at(i))
            count = steps.at(i + 1);
    }
    return count;
}

void SentinelTest::closes_when_the_sub_processes_are_gone_data()
{
    QTest::addColumn<QVector<int>>("steps");
    QTest::addColumn<qint64>("closed_at");
    // closed_at is the simulated time at which the single closed signal is expected.
    QTest::newRow("none running: the initial delay") << QVector<int>{0, 0} << qint64(1500);
    QTest::newRow("two may remain") << QVector<int>{0, 2} << qint64(1500);
    QTest::newRow("many at start lengthen the first wait") << QVector<int>{0, 10, 100, 1} << qint64(2000);
    // The count falls to two at 1750 ms, and the close is expected 50 ms later, at 1800.
    QTest::newRow("they end a little later") << QVector<int>{0, 4, 1750, 2} << qint64(1800);
    QTest::newRow("they never end: ten more checks") << QVector<int>{0, 5} << qint64(2500);
}

void SentinelTest::closes_when_the_sub_processes_are_gone()
{
    QFETCH(QVector<int>, steps);
    QFETCH(qint64, closed_at);
    SimulatedScheduler clock;
    // The count function reads the same simulated clock, so the process count changes as `advance`
    // moves time.
    Sentinel sentinel(clock, [&]() { return count_at(steps, clock.now_ms()); });
    QVector<qint64> closes;
    QObject::connect(&sentinel, &Sentinel::closed, [&]() { closes.append(clock.now_ms()); });
    sentinel.Start();
    // 10000 ms is well past every expected close, so the comparison also proves that closed fired
    // exactly once.
    clock.advance(10000);
    QCOMPARE(closes, QVector<qint64>{closed_at});
}

void SentinelTest::a_second_start_is_ignored()
{
    SimulatedScheduler clock;
    Sentinel sentinel(clock, []() { return 0; });
    int closes = 0;
    QObject::connect(&sentinel, &Sentinel::closed, [&]() { ++closes; });
    sentinel.Start();
    clock.advance(1000);
    // The second Start comes after the sentinel has already closed at 1500 ms in simulated time.
    sentinel.Start();
    clock.advance(5000);
    QCOMPARE(closes, 1);
    // No timer is left scheduled, so the ignored Start did not arm a new check.
    QCOMPARE(clock.pending(), std::size_t(0));
}

void SentinelTest::start_from_another_thread_runs_on_the_window_thread()
{
    SimulatedScheduler clock;
    Sentinel sentinel(clock, []() { return 0; });
    QThread* closed_on = nullptr;
    QObject::connect(&sentinel, &Sentinel::closed, [&]() { closed_on = QThread::currentThread(); });
    // The thread is joined before any check, so Start has returned by the time pending() is read.
    std::thread([&]() { sentinel.Start(); }).join();
    QCOMPARE(clock.pending(), std::size_t(0));  // the start is queued to the window thread
    // Delivering the posted events to the sentinel runs the queued Start on this thread; only then
    // does the clock receive the first timer.
    QCoreApplication::sendPostedEvents(&sentinel);
    // 1500 ms matches the initial delay in the "none running" data row.
    clock.advance(1500);
    QCOMPARE(closed_on, QThread::currentThread());
}

class RunLaterTest : public QObject {
    Q_OBJECT
private slots:
    void runs_in_posting_order_with_typed_arguments();
    void an_error_is_shown_and_the_next_call_runs();
    void nothing_runs_once_its_context_is_gone();
};

namespace {

// A widget that logs its close event into `seen`, so the test can check where post_close falls
// among the run_later calls.
class Recorder : public QWidget {
public:
    QStringList seen;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        seen << QStringLiteral("close");
        // The base handler still runs, so the close is handled as usual.
        QWidget::closeEvent(event);
    }
};

}  // namespace

void RunLaterTest::runs_in_posting_order_with_typed_arguments()
{
    Recorder window;
    // From another thread too; a point far outside 16 bits, negative, arrives as it was.
    std::thread([&]() {
        run_later(&window, [&window]() { window.seen << QStringLiteral("created"); });
        const QPoint point(-5, 70000);
        run_later(&window, [&window, point]() {
            QVERIFY(QThread::currentThread() == window.thread());
            window.seen << QStringLiteral("devtools %1 %2").arg(point.x()).arg(point.y());
        });
    }).join();
    const bool ok = true;
    run_later(&window, [&window, ok]() { window.seen << QStringLiteral("pdf %1").arg(int(ok)); });
    // The close is posted between two run_later calls, and the expected list shows that it keeps
    // that place.
    post_close(&window);
    run_later(&window, [&window]() { window.seen << QStringLiteral("destroy panel"); });
    QVERIFY(window.seen.isEmpty());  // nothing happens before the loop runs
    // With no receiver given, every event posted for this thread is delivered, including those
    // posted from the joined thread.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.seen, (QStringList{"created", "devtools -5 70000", "pdf 1", "close", "destroy panel"}));
}

void RunLaterTest::an_error_is_shown_and_the_next_call_runs()
{
    QStringList errors;
    // The presenter collects error text instead of showing it; it captures a local list, so it is
    // reset before the test returns.
    set_error_presenter([&errors](const QString& text) { errors << text; });
    QObject context;
    QStringList log;
    // The first call throws a HandlerError; the test expects its text to reach the presenter and
    // the second call to run anyway.
    run_later(&context, []() { throw HandlerError(QStringLiteral("'x' is not a valid integer value")); });
    run_later(&context, [&log]() { log << QStringLiteral("B"); });
    settle_events();
    set_error_presenter({});
    QCOMPARE(errors, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(log, QStringList{"B"});
}

void RunLaterTest::nothing_runs_once_its_context_is_gone()
{
    QStringList log;
    auto* context = new QObject;
    run_later(context, [&log]() { log << QStringLiteral("A"); });
    // The context is deleted while its call is still queued, so that call must be dropped.
    delete context;
    QObject other;
    run_later(&other, [&log]() { log << QStringLiteral("B"); });
    // A second call on a live context shows that the queue was really processed, not merely left
    // unflushed.
    settle_events();
    QCOMPARE(log, QStringList{"B"});
}

// A sender of a notification and of a request answered through a reference.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void happened(int value);
    // The answer is a non-const reference, so a handler can write back into the emitter's
    // variable.
    void asked(const QString& question, bool& answer);
};

class HandlerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void an_error_skips_only_its_own_handler();
    void a_reference_is_answered_in_place();

public:
    // A member-function receiver, used to check that the member form of connect_handler also
    // survives an earlier handler's error.
    void record(int value) { log << QStringLiteral("member %1").arg(value); }
    // Shared by the lambda and the member handler; it is cleared at the start of each test that
    // uses it.
    QStringList log;
};

void HandlerConnectionTest::an_error_skips_only_its_own_handler()
{
    QStringList errors;
    set_error_presenter([&errors](const QString& text) { errors << text; });
    log.clear();
    Emitter emitter;
    QObject context;
    // This handler logs before it throws, so the log shows that it did run before its error was
    // reported.
    connect_handler(&emitter, &Emitter::happened, &context, [this](int value) {
        log << QStringLiteral("first %1").arg(value);
        throw HandlerError(QStringLiteral("'x' is not a valid integer value"));
    });
    // Connected after the throwing handler, so it runs second and must still receive the value 7.
    connect_handler(&emitter, &Emitter::happened, this, &HandlerConnectionTest::record);
    emit emitter.happened(7);
    set_error_presenter({});
    QCOMPARE(errors, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(log, (QStringList{"first 7", "member 7"}));
}

void HandlerConnectionTest::a_reference_is_answered_in_place()
{
    Emitter emitter;
    QObject context;
    connect_handler(&emitter, &Emitter::asked, &context,
                    [](const QString& question, bool& answer) { answer = question == QLatin1String("go on?"); });
    bool answer = false;
    emit emitter.asked(QStringLiteral("go on?"), answer);
    QVERIFY(answer);
}

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void filters_data();
    void filters();
    void the_save_dialog_keeps_what_a_use_left();
    void a_name_without_extension_takes_the_chosen_filters();
    void typing_into_proc_leaves_the_window_thread_free();
};

// Checks that the save dialog shows the filters, default suffix and selected file left by the
// previous use of the same QtDialogs object.
void DialogsTest::the_save_dialog_keeps_what_a_use_left()
{
    // Answers the next file dialog: records what it shows, then chooses `file` or cancels.
    struct Shown {
        // The name filters, default suffix and selected files that the dialog showed when it
        // opened.
        QStringList filters;
        QString suffix;
        QStringList selected;
    };
    // save_file_name blocks inside the modal dialog's loop, so the answer is queued as a
    // zero-delay timer that fires inside that loop. `shown` is captured by reference and must
    // outlive the dialog.
    const auto answer = [](Shown& shown, const QString& file) {
        QTimer::singleShot(0, [&shown, file]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The shown state is recorded before the dialog is accepted or rejected, so it
            // reflects what the dialog opened with.
            shown = {dialog->nameFilters(), dialog->defaultSuffix(), dialog->selectedFiles()};
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
    };
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("prefs.txt"));
    QtDialogs dialogs;
    Shown first;
    answer(first, chosen);
    // The request gives a "description|patterns" filter and the default suffix "txt"; the third
    // field is left empty.
    QCOMPARE(dialogs.save_file_name({QStringLiteral("Text files (*.txt)|*.TXT"), QStringLiteral("txt"), {}}), chosen);
    QCOMPARE(first.suffix, QStringLiteral("txt"));

    // A use that sets nothing (the page capture) shows what the last use left, file name included.
    Shown second;
    answer(second, {});
    // An empty request is cancelled, and the test expects an empty result.
    QCOMPARE(dialogs.save_file_name({}), QString());
    QCOMPARE(second.filters, first.filters);
    QCOMPARE(second.suffix, QStringLiteral("txt"));
    // The file chosen in the first use is preselected in the second.
    QCOMPARE(second.selected, QStringList{chosen});
}

// The user picks the second filter and types a name without an extension.
void DialogsTest::a_name_without_extension_takes_the_chosen_filters()
{
    QTemporaryDir folder;
    QTimer::singleShot(0, [&folder]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The combo is found by object name, which assumes Qt's own widget-based file dialog; a
        // native dialog has no such child.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        types->setCurrentIndex(1);
        // setCurrentIndex alone emits neither activated signal, so both are emitted by hand, as a
        // user's pick would emit them.
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        // The name has no extension; the expected result takes ".csv" from the picked filter, not
        // the default suffix "txt".
        dialog->selectFile(folder.filePath(QStringLiteral("report")));
        static_cast<QDialog*>(dialog)->accept();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.save_file_name({QStringLiteral("Text (*.txt)|*.TXT|CSV (*.csv)|*.CSV"), QStringLiteral("txt"), {}}),
             folder.filePath(QStringLiteral("report.csv")));
}

// /proc/kmsg looks like a plain file but a read of it waits for the next kernel message. A
// dialog that looks into file contents (to tell a file's type or icon) blocks there for good,
// on the window thread or in its file-system thread, which the dialog waits for when it closes.
// A watchdog ends the test when the window thread stops answering, so a fault cannot hang it.
void DialogsTest::typing_into_proc_leaves_the_window_thread_free()
{
    // What is pending is read first (without waiting), so that the next read waits, as on a
    // machine where the system logger keeps the file empty.
    const int kmsg = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    // The test is skipped where the file cannot be opened, for example without the needed
    // privileges.
    if (kmsg < 0)
        QSKIP("/proc/kmsg cannot be read here");
    char pending[4096];
    // The non-blocking read is repeated until nothing is left, so a later blocking read by the
    // dialog would wait.
    while (::read(kmsg, pending, sizeof pending) > 0) {
    }
    ::close(kmsg);
    // `beats` rises every 50 ms while the window thread handles events; the watchdog thread reads
    // it every 200 ms.
    std::atomic<long> beats{0};
    std::atomic<bool> done{false};
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&beats]() { ++beats; });
    heart.start(50);
    std::thread watchdog([&beats, &done]() {
        long last = beats;
        auto last_change = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (beats != last) {
                last = beats;
                last_change = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last_change > std::chrono::seconds(20)) {
                std::fprintf(stderr, "FAIL! : the window thread has not answered for 20 s in a file dialog\n");
                std::fflush(stderr);
                // _Exit ends the process at once, without exit handlers or destructors, which
                // could otherwise wait on the stuck window thread. The exit code is 3.
                std::_Exit(3);
            }
        }
    });
    // Set only after all typing and waiting finished inside the dialog; checked afterwards to
    // prove the timer ran.
    bool typed = false;
    QTimer::singleShot(0, [&typed]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Slowly, as a user types, so that the completer lists each folder on the way, then time
        // for the dialog to look at the file: the delays are the point (what a file dialog that
        // blocks would do takes real time, and the watchdog measures it).
        for (const QChar c : QStringLiteral("/proc/kmsg")) {
            // Ten characters with 150 ms each come to about 1.5 s of typing, then 1.5 s more for
            // the dialog to inspect the file.
            QTest::keyClicks(edit, QString(c));
            QTest::qWait(150);
        }
        QTest::qWait(1500);
        typed = true;
        dialog->reject();
    });
    QtDialogs dialogs;
    // Blocks in the modal dialog until the timer's code rejects it.
    const Dialogs::OpenAnswer answer = dialogs.open_file({});
    QTest::qWait(200);  // the watchdog keeps watching while the closed dialog lets go of its threads
    // The watchdog is stopped only after the dialog closed, so a hang while the dialog lets go of
    // its threads is still caught.
    done = true;
    watchdog.join();
    QVERIFY(typed);
    // The dialog was rejected, so no path is returned.
    QVERIFY(answer.path.isEmpty());
}

void DialogsTest::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The description's own "(*.txt)" is dropped and rebuilt from the patterns, with a lower-case
    // copy added: "*.TXT" becomes "*.TXT *.txt".
    QTest::newRow("text") << "Text files (*.txt)|*.TXT" << QStringList{"Text files (*.TXT *.txt)"};
    QTest::newRow("bitmap") << "Bitmap files (*.bmp)|*.BMP" << QStringList{"Bitmap files (*.BMP *.bmp)"};
    // ';' separates patterns within one pair; a pattern already in lower case gets no second copy.
    QTest::newRow("two pairs, several patterns")
        << "PDF files|*.pdf;*.PDF|All files|*.*" << QStringList{"PDF files (*.pdf *.PDF)", "All files (*.*)"};
    QTest::newRow("none") << "" << QStringList{};
    // A description with no pattern part yields no filter at all.
    QTest::newRow("description only") << "Text files" << QStringList{};
}

void DialogsTest::filters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtDialogs::name_filters(filter), expected);
}

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    void child_fills_the_panel_and_dies_with_it();
};

void PanelTest::child_fills_the_panel_and_dies_with_it()
{
    // The panel is deleted by hand at the end, and deleting it must also delete the child.
    auto* panel = new BrowserPanel;
    panel->resize(300, 200);
    panel->show();
    QPointer<QWidget> child = new QWidget;
    // The test expects the child to be reparented into the panel and sized to fill it.
    panel->set_child_window(child);
    QCOMPARE(child->parentWidget(), panel);
    QCOMPARE(child->geometry(), QRect(0, 0, 300, 200));
    panel->resize(640, 480);
    // A resize of the panel is expected to carry the child along at once.
    QCOMPARE(child->geometry(), QRect(0, 0, 640, 480));
    delete panel;
    // The QPointer becomes null, which shows that the child was deleted with its parent.
    QVERIFY(child.isNull());
}

class RuntimeSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void paths_lie_beside_the_executable_data();
    void paths_lie_beside_the_executable();
    void switches_data();
    void switches();
    void sub_process_role_data();
    void sub_process_role();
    void remote_debugging_switches_are_removed_data();
    void remote_debugging_switches_are_removed();
    void log_lines_data();
    void log_lines();
    void missing_runtime_files_give_one_error_box();
};

void RuntimeSettingsTest::paths_lie_beside_the_executable_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    const QString exe_dir = QFileInfo(os::executable_path()).absolutePath();
    // Relative settings resolve against the executable's folder, not the current directory;
    // "./a/../cache" folds to the same "cache" path.
    QTest::newRow("relative") << "cache" << exe_dir + "/cache";
    QTest::newRow("dot segments folded") << "./a/../cache" << exe_dir + "/cache";
    QTest::newRow("absolute as is") << "/var/tmp/rx42-cache" << "/var/tmp/rx42-cache";
    // An empty setting stays empty rather than becoming the executable's folder.
    QTest::newRow("empty") << "" << "";
}

void RuntimeSettingsTest::paths_lie_beside_the_executable()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    // The current directory is saved so it can be restored after the runtime has resolved its
    // paths elsewhere.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());  // whatever the current directory is
    BrowserRuntime runtime;
    runtime.set_cache(setting);
    runtime.set_log_file(setting);
    QCOMPARE(runtime.cache_path(), expected);
    QCOMPARE(runtime.log_file_path(), expected);
    QDir::setCurrent(before);
}

void RuntimeSettingsTest::switches_data()
{
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("webrtc");
    QTest::addColumn<QStringList>("expected");
    // Both GPU switches appear in every row, whatever the other settings.
    const QStringList gpu{"--disable-gpu", "--disable-gpu-compositing"};
    QTest::newRow("logging off") << int(BrowserRuntime::LOGSEVERITY_DISABLE) << "" << gpu;
    QTest::newRow("information") << int(BrowserRuntime::LOGSEVERITY_INFO) << ""
                                 << gpu + QStringList{"--enable-logging", "--log-level=0"};
    QTest::newRow("errors only") << int(BrowserRuntime::LOGSEVERITY_ERROR) << ""
                                 << gpu + QStringList{"--enable-logging", "--log-level=2"};
    QTest::newRow("webrtc policy") << int(BrowserRuntime::LOGSEVERITY_DISABLE) << "disable_non_proxied_udp"
                                   << gpu + QStringList{"--force-webrtc-ip-handling-policy=disable_non_proxied_udp"};
}

void RuntimeSettingsTest::switches()
{
    QFETCH(int, severity);
    QFETCH(QString, webrtc);
    QFETCH(QStringList, expected);
    BrowserRuntime runtime;
    // Every row sets the same log file, so only the severity and the policy differ between rows.
    runtime.set_log_file(QStringLiteral("debug.log"));
    runtime.set_log_severity(BrowserRuntime::LogSeverity(severity));
    runtime.set_webrtc_ip_handling_policy(webrtc);
    QCOMPARE(runtime.runtime_switches(), expected);
}

void RuntimeSettingsTest::sub_process_role_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("sub_process");
    QTest::newRow("started by the user") << QStringList{"rx42"} << false;
    QTest::newRow("renderer") << QStringList{"rx42", "--type=renderer", "--lang=en"} << true;
    // A --type= switch counts wherever it stands among the arguments.
    QTest::newRow("any type, anywhere") << QStringList{"rx42", "--no-sandbox", "--type=zygote"} << true;
    // Only an argument starting with exactly "--type=" marks a sub-process; "--typed=" and a bare
    // "type=" do not.
    QTest::newRow("similar switch") << QStringList{"rx42", "--typed=renderer", "type=renderer"} << false;
}

void RuntimeSettingsTest::sub_process_role()
{
    QFETCH(QStringList, args);
    QFETCH(bool, sub_process);
    // The byte arrays are kept alive in `bytes` so that the char pointers in argv stay valid
    // during the call.
    QVector<QByteArray> bytes;
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    QVector<char*> argv;
    for (QByteArray& b : bytes)
        argv << b.data();
    QCOMPARE(BrowserRuntime::is_sub_process(int(argv.size()), argv.data()), sub_process);
}

// Every spelling the runtime would take, on the command line and in QTWEBENGINE_CHROMIUM_FLAGS.
void RuntimeSettingsTest::remote_debugging_switches_are_removed_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");
    const QString lang = QStringLiteral("--lang=ru");
    QTest::newRow("two dashes") << QStringList{"--remote-debugging-port=9222", lang} << QStringList{lang};
    QTest::newRow("one dash") << QStringList{"-remote-debugging-port=9222", lang} << QStringList{lang};
    // A switch without '=' also removes the argument after it, taken as its value.
    QTest::newRow("value apart") << QStringList{"--remote-debugging-port", "9222", lang} << QStringList{lang};
    QTest::newRow("one dash, value apart") << QStringList{"-remote-debugging-port", "9222"} << QStringList{};
    // The match ignores letter case.
    QTest::newRow("upper case") << QStringList{lang, "--Remote-Debugging-Port=9222"} << QStringList{lang};
    QTest::newRow("address") << QStringList{"-remote-debugging-address=0.0.0.0", "--remote-debugging-port=1"} << QStringList{};
    // --remote-debugging-pipe takes no value, so the argument after it is kept.
    QTest::newRow("pipe, next switch kept") << QStringList{"--remote-debugging-pipe", lang} << QStringList{lang};
    QTest::newRow("other switches stay") << QStringList{"--disable-gpu", "-v=1", lang} << QStringList{"--disable-gpu", "-v=1", lang};
}

void RuntimeSettingsTest::remote_debugging_switches_are_removed()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);
    QVector<QByteArray> bytes{"rx42"};
    for (const QString& arg : given)
        bytes << arg.toLocal8Bit();
    QVector<char*> argv;
    for (QByteArray& arg : bytes)
        argv << arg.data();
    // A null element ends argv, as in a real argument vector; the test checks that it is still in
    // place at the new end.
    argv << nullptr;
    int argc = int(bytes.size());
    // argc and argv are changed in place: removed arguments are dropped and the rest move down.
    BrowserRuntime::remove_remote_debugging_switches(argc, argv.data());
    QStringList left;
    for (int i = 1; i < argc; ++i)
        left << QString::fromLocal8Bit(argv[i]);
    QCOMPARE(QByteArray(argv[0]), QByteArray("rx42"));
    QCOMPARE(left, kept);
    // After the arguments were compacted, the entry at the new argc must still be null.
    QVERIFY(argv[argc] == nullptr);

    // The same arguments are joined with double spaces and padded, as in a flags string, and must
    // give the same list. Example: " --remote-debugging-port  9222  --lang=ru " gives
    // {"--lang=ru"}.
    QCOMPARE(BrowserRuntime::without_remote_debugging(u' ' + given.join(QStringLiteral("  ")) + u' '), kept);
}

void RuntimeSettingsTest::log_lines_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("line_severity");
    QTest::addColumn<QString>("expected_tag");  // empty: nothing written
    QTest::newRow("information at information") << int(BrowserRuntime::LOGSEVERITY_INFO) << int(BrowserRuntime::LOGSEVERITY_INFO) << "INFO";
    QTest::newRow("error at information") << int(BrowserRuntime::LOGSEVERITY_INFO) << int(BrowserRuntime::LOGSEVERITY_ERROR) << "ERROR";
    // A line below the configured severity is not written.
    QTest::newRow("verbose below information") << int(BrowserRuntime::LOGSEVERITY_INFO) << int(BrowserRuntime::LOGSEVERITY_VERBOSE) << "";
    QTest::newRow("logging off") << int(BrowserRuntime::LOGSEVERITY_DISABLE) << int(BrowserRuntime::LOGSEVERITY_ERROR) << "";
    // The default setting writes information lines, as the information setting does.
    QTest::newRow("default is information") << int(BrowserRuntime::LOGSEVERITY_DEFAULT) << int(BrowserRuntime::LOGSEVERITY_INFO) << "INFO";
}

void RuntimeSettingsTest::log_lines()
{
    QFETCH(int, setting);
    QFETCH(int, line_severity);
    QFETCH(QString, expected_tag);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("debug.log"));
    BrowserRuntime runtime;
    runtime.set_log_file(path);
    runtime.set_log_severity(BrowserRuntime::LogSeverity(setting));
    runtime.write_log(BrowserRuntime::LogSeverity(line_severity), QStringLiteral("Certificate error code:-202 - URL:https://x/"));
    QFile file(path);
    if (expected_tag.isEmpty()) {
        // A missing file and an empty file both count as "nothing written".
        QVERIFY(!file.exists() || file.size() == 0);
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The whole file must be this single line: the process id, a number, a four-digit field, a
    // six-digit.six-digit field, the severity tag, then the message and one line break.
    const QRegularExpression line(QStringLiteral("^\\[%1:\\d+:\\d{4}/\\d{6}\\.\\d{6}:%2:rx42\\] Certificate error code:-202 - URL:https://x/\\n$")
                                      .arg(::getpid())
                                      .arg(expected_tag));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

void RuntimeSettingsTest::missing_runtime_files_give_one_error_box()
{
    // The previous value is saved so the environment can be restored before the checks, which
    // return early on failure.
    const QByteArray before = qgetenv("QTWEBENGINE_RESOURCES_PATH");
    qputenv("QTWEBENGINE_RESOURCES_PATH", "/nonexistent/rx42-resources");
    testing::TestDialogs dialogs;
    BrowserRuntime runtime(&dialogs);
    // The call runs with the variable pointing at a folder that does not exist.
    const bool started = runtime.start_main_process();
    if (before.isEmpty())
        qunsetenv("QTWEBENGINE_RESOURCES_PATH");
    else
        qputenv("QTWEBENGINE_RESOURCES_PATH", before);
    QVERIFY(!started);
    QVERIFY(!runtime.global_context_initialized());
    // Exactly one message is shown, and it must name the missing folder.
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().contains("/nonexistent/rx42-resources"), qPrintable(dialogs.messages.first()));
}

class ProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void counts_descendants_running_an_executable();
    void standard_error_goes_into_the_log_and_own_lines_to_the_terminal();
    void a_full_log_is_set_aside_and_a_new_one_begun();
    void entries_of_several_processes_stay_whole();
    void local_time_still_follows_the_time_zone();
};

void ProcessesTest::counts_descendants_running_an_executable()
{
    // Canonical paths are used because /bin may be a link; the count is compared against the
    // resolved executable path.
    const QString sleep = QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath();
    const QString shell = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
    QCOMPARE(os::child_process_count(sleep), 0);
    QProcess child;  // a shell that runs sleep as its own child: a grandchild of ours
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 30; true")});
    QVERIFY(child.waitForStarted());
    // QTRY retries until the shell has started sleep, which a single check just after
    // waitForStarted could miss.
    QTRY_COMPARE(os::child_process_count(sleep), 1);
    QCOMPARE(os::child_process_count(shell), 1);
    // No descendant runs this test executable itself.
    QCOMPARE(os::child_process_count(os::executable_path()), 0);
    child.kill();
    child.waitForFinished();
    // Only the shell's disappearance is checked; the sleep it started is not.
    QTRY_COMPARE(os::child_process_count(shell), 0);
}

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so "missing" and "empty" compare the same.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log entry over three lines, as the runtime writes a console message holding line breaks.
QByteArray entry(const QByteArray& tag, int number)
{
    // The tag runs up to the first colon, which the interleaving test relies on to tell writers
    // apart. Example: entry("r", 1) begins "[r:1:INFO:".
    return "[" + tag + ":" + QByteArray::number(number) + ":INFO:CONSOLE(1)] \"<head>\n<body>\n</body>\", source: x (1)\n";
}

// Writes it to descriptor 2 in one call, as the runtime does.
bool write_entry(const QByteArray& text)
{
    // True only if the whole entry went out in one write call.
    return ::write(STDERR_FILENO, text.constData(), size_t(text.size())) == ssize_t(text.size());
}

// Standard error of this process goes to a file while it lives: a stand-in for the terminal.
class StandInTerminal {
public:
    // The original descriptor 2 is duplicated into real_ before it is replaced. stderr is flushed
    // first, so text buffered earlier goes to the old target. The file is created with mode 0600
    // and truncated.
    explicit StandInTerminal(const QString& path)
        : real_(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // The runtime log is released before descriptor 2 is restored, so a test that returns early on
    // a failed check does not leave a capture behind.
    ~StandInTerminal()
    {
        os::release_runtime_log();
        std::fflush(stderr);
        ::dup2(real_, STDERR_FILENO);
        ::close(real_);
    }
    StandInTerminal(const StandInTerminal&) = delete;
    StandInTerminal& operator=(const StandInTerminal&) = delete;

private:
    // A duplicate of the original standard error; this object owns it and closes it after
    // restoring it.
    int real_;
};

// The file's permission bits: 0600 is readable and writable by its owner only.
int mode(const QString& path)
{
    struct stat status = {};
    // Returns -1 if stat fails; the mask keeps the permission, set-id and sticky bits and drops
    // the file-type bits.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

}  // namespace

void ProcessesTest::standard_error_goes_into_the_log_and_own_lines_to_the_terminal()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("debug.log"));
    const QString terminal = folder.filePath(QStringLiteral("terminal"));
    {
        StandInTerminal stand_in(terminal);
        QVERIFY(os::capture_runtime_log(path));
        // Raw writes to descriptor 2 are expected in the log file.
        QVERIFY(write_entry(entry("runtime", 1)));              // the runtime: descriptor 2
        // Lines written through the stdio stream are expected in the terminal file, not in the
        // log.
        std::fprintf(stderr, "practice run: own line\n");      // the program's own lines
        QProcess child;                                         // a process started now inherits the log
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // ForwardedErrorChannel lets the child write straight to the descriptor it inherited,
        // which is the log while the capture is on.
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo child line >&2")});
        QVERIFY(child.waitForFinished(10000));
        os::release_runtime_log();
        QVERIFY(write_entry("after release\n"));                // standard error is given back
    }
    // The log holds the runtime entry and the child's line, and nothing from the program's own
    // fprintf.
    QCOMPARE(contents(path), entry("runtime", 1) + "child line\n");
    QCOMPARE(contents(terminal), QByteArray("practice run: own line\nafter release\n"));
    QCOMPARE(mode(path), 0600);
}

void ProcessesTest::a_full_log_is_set_aside_and_a_new_one_begun()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("debug.log"));
    const QString older = path + QStringLiteral(".1");
    StandInTerminal stand_in(folder.filePath(QStringLiteral("terminal")));
    const qint64 entry_size = entry("r", 1).size();
    // The limit is exactly two entries, so every second entry fills the file; the last argument
    // gives a 10 ms interval.
    QVERIFY(os::capture_runtime_log(path, 2 * entry_size, std::chrono::milliseconds(10)));
    // Two entries fill the file: it is set aside whole and a new one begun; the next time, the
    // new one replaces the older.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(write_entry(entry("r", 2 * round)));
        QVERIFY(write_entry(entry("r", 2 * round + 1)));
        // Rotation happens after the writes return, so QTRY waits for it. Round 0 leaves entries 0
        // and 1 in ".1", and round 1 replaces them with 2 and 3.
        QTRY_COMPARE(contents(older), entry("r", 2 * round) + entry("r", 2 * round + 1));
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(mode(path), 0600);
    }
    QVERIFY(write_entry(entry("r", 4)));
    os::release_runtime_log();
    // The entry written after the last rotation stays in the current file, and release does not
    // rotate it.
    QCOMPARE(contents(path), entry("r", 4));
    QCOMPARE(contents(older), entry("r", 2) + entry("r", 3));
    QCOMPARE(mode(older), 0600);
}

// Two processes started after the capture and this one write multi-line entries at the same
// time: every entry lands whole, none is lost.
void ProcessesTest::entries_of_several_processes_stay_whole()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("debug.log"));
    StandInTerminal stand_in(folder.filePath(QStringLiteral("terminal")));
    QVERIFY(os::capture_runtime_log(path));
    // Each of the three writers writes 2000 entries, and all three run at once.
    constexpr int kCount = 2000;
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        children[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The children run this same executable in its writer mode (see main) and inherit the
        // captured descriptor 2.
        children[i].start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--write-log-entries"), QStringLiteral("child%1").arg(i), QString::number(kCount)});
    }
    for (int n = 0; n < kCount; ++n)
        QVERIFY(write_entry(entry("self", n)));
    for (QProcess& child : children) {
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
    os::release_runtime_log();
    QByteArray log = contents(path);
    // next[tag] counts entries seen per writer, so each writer's entries must appear whole and in
    // their own order.
    QHash<QByteArray, int> next;  // per writer, the number of its next entry
    while (!log.isEmpty()) {
        // The tag runs up to the first colon. Example: "[child0:0:INFO..." gives "child0" and
        // expects entry 0 from that writer next.
        const qsizetype colon = log.indexOf(':');
        QVERIFY2(log.startsWith('[') && colon > 0, log.left(200).constData());
        const QByteArray tag = log.mid(1, colon - 1);
        const QByteArray expected = entry(tag, next[tag]++);
        // Fails if an entry was cut, mixed with another, or left out.
        QVERIFY2(log.startsWith(expected), log.left(200).constData());
        log.remove(0, expected.size());
    }
    // Each writer must reach exactly kCount, so no entry was lost.
    QCOMPARE(next.value("self"), kCount);
    QCOMPARE(next.value("child0"), kCount);
    QCOMPARE(next.value("child1"), kCount);
}

// The executable routes localtime() through the runtime (for its sandboxed sub-processes); the
// program's own local times must not change by that.
void ProcessesTest::local_time_still_follows_the_time_zone()
{
    const QByteArray before = qgetenv("TZ");
    // Tokyo is UTC+9, so the epoch (00:00 UTC) is 09:00 local time.
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    const time_t epoch = 0;
    struct tm result = {};
    // Both the reentrant and the plain localtime are checked, since a program may call either.
    QVERIFY(::localtime_r(&epoch, &result));
    const int hour_r = result.tm_hour;
    const int hour = ::localtime(&epoch)->tm_hour;
    // TZ is restored, and tzset called again, before the checks, which return early on failure.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    ::tzset();
    QCOMPARE(hour_r, 9);
    QCOMPARE(hour, 9);
}

class WindowThreadQueueTest : public QObject {
    Q_OBJECT
private slots:
    void a_handler_in_a_modal_loop_holds_back_the_later_items();
    void an_error_skips_only_its_own_item();
    void a_handler_that_destroys_the_queue_drops_the_rest();
};

void WindowThreadQueueTest::a_handler_in_a_modal_loop_holds_back_the_later_items()
{
    WindowThreadQueue queue;
    QStringList log;
    // Item A posts C, then runs a nested event loop, as a modal box would.
    queue.post([&]() {
        log << "A begins";
        queue.post([&]() { log << "C"; });
        // A modal box's loop: it delivers the events below it, B's and C's among them.
        QEventLoop loop;
        // The queued quit lets the nested loop deliver the events already posted, and then stop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        loop.exec();
        log << "A ends";
    });
    queue.post([&]() { log << "B"; });
    settle_events();
    // B and C run only after A returns, although A's nested loop delivered their events; the queue
    // holds later items back while one is still running.
    QCOMPARE(log, (QStringList{"A begins", "A ends", "B", "C"}));
}

void WindowThreadQueueTest::an_error_skips_only_its_own_item()
{
    QStringList errors;
    set_error_presenter([&errors](const QString& text) { errors << text; });
    WindowThreadQueue queue;
    QStringList log;
    // The first item throws; its error goes to the presenter, and the second item still runs.
    queue.post([]() { throw HandlerError(QStringLiteral("'x' is not a valid integer value")); });
    queue.post([&]() { log << "B"; });
    settle_events();
    set_error_presenter({});
    QCOMPARE(errors, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(log, QStringList{"B"});
}

void WindowThreadQueueTest::a_handler_that_destroys_the_queue_drops_the_rest()
{
    auto* queue = new WindowThreadQueue;
    QPointer<WindowThreadQueue> alive(queue);
    QStringList log;
    queue->post([&]() {
        log << "A";
        // The item deletes the queue that is running it; B is still waiting in that queue.
        delete queue;
    });
    queue->post([&]() { log << "B"; });
    settle_events();
    // The queue is gone, and B never ran.
    QVERIFY(!alive);
    QCOMPARE(log, QStringList{"A"});
}

int main(int argc, char** argv)
{
    // A writer of log entries for entries_of_several_processes_stay_whole: TAG COUNT.
    if (argc == 4 && std::strcmp(argv[1], "--write-log-entries") == 0) {
        // atoi turns text that is not a number into 0, which writes nothing.
        for (int n = 0, count = std::atoi(argv[3]); n < count; ++n) {
            const QByteArray text = entry(argv[2], n);
            // A short or failed write returns exit code 1, which the parent test treats as a
            // failure.
            if (::write(STDERR_FILENO, text.constData(), size_t(text.size())) != ssize_t(text.size()))
                return 1;
        }
        return 0;
    }
    // A QApplication is needed because the dialog, panel and widget tests create widgets.
    QApplication app(argc, argv);
    // Each listed class is handed to run_test_classes along with the command-line arguments.
    return run_test_classes<SentinelTest, RunLaterTest, HandlerConnectionTest, DialogsTest, PanelTest, RuntimeSettingsTest, ProcessesTest,
                            WindowThreadQueueTest>(argc, argv);
}

#include "test_platform_units.moc"
