// The browser process: the runtime started, the main window and its message loop. Loaded by the
// program's entry (main.cpp) when the user, not the runtime, started the executable.

#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/network/connection_handover.h"
#include "platform/runtime/global_runtime.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/program_icon.h"
#include "platform/os/os.h"
#include "gui/practice/practice_run.h"
#include "core/journal/replay_command.h"
#include "gui/notify/notify_bindings.h"
#include "platform/notify/token_command.h"
#include "gui/preferences_dialog/preferences_window.h"
#include "platform/shell/qt_dialogs.h"
#include "core/settings/file_locations.h"
#include "gui/text_viewer/text_viewer_window.h"
#include "gui/tools/browser_tools.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// The practice options of the command line, taken out before Qt and the runtime see it.
std::optional<rx42::PracticeOptions> take_practice_options(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    auto options = rx42::take_practice_options(arguments, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        std::exit(2);
    }
    // Keep the arguments that are not ours, in order.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!arguments.isEmpty() && arguments.constFirst() == argument) {
            arguments.removeFirst();
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    return options;
}

// The window needs a display: Qt's platform plugin would otherwise end the process with an
// abort. A platform chosen in QT_QPA_PLATFORM (offscreen, vnc, ...) is taken at its word, except
// X11 without DISPLAY.
bool display_available()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith("xcb") || !qEnvironmentVariableIsEmpty("DISPLAY");
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

// At global scope: Q_INIT_RESOURCE declares the resources' initialiser where it is used.
static int run_browser_process(int argc, char** argv)
{
    // Qt's diagnostics go into the runtime's log once it has begun, not onto the terminal.
    rx42::BrowserRuntime::route_qt_messages();
    // Nothing on the command line may open the runtime's remote debugging endpoint.
    rx42::BrowserRuntime::remove_remote_debugging_switches(argc, argv);
    // The connection preferences handed over by a restart of the program (connection_handover.h),
    // and the command line a restart starts the program with again.
    QString handover_error;
    const std::optional<rx42::ConnectionSettings> handed_over = rx42::take_connection_handover(argc, argv, handover_error);
    if (!handover_error.isEmpty())
        std::fprintf(stderr, "rx42: %s\n", handover_error.toLocal8Bit().constData());
    QStringList restart_arguments;
    for (int i = 1; i < argc; ++i)
        restart_arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<rx42::PracticeOptions> practice = take_practice_options(argc, argv);
    // A practice run works without a display.
    if (practice && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!practice && !display_available()) {
        std::fprintf(stderr, "rx42 needs a display for its window, and none is set (DISPLAY is empty). Start it on "
                             "a desktop, or run the robot unattended on the built-in practice page, which needs no "
                             "display: rx42 --practice\n");
        return 1;
    }
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(practice);
    app.setApplicationName(QStringLiteral("rx42"));

    // Every message box and file dialog goes through one seam; the application error handler
    // shows the text of an error raised in any handler.
    // In a practice run no one is there to answer: message boxes go to standard error.
    rx42::QtDialogs window_dialogs;
    rx42::ConsoleDialogs console_dialogs;
    rx42::Dialogs& dialogs = practice ? static_cast<rx42::Dialogs&>(console_dialogs) : window_dialogs;
    rx42::set_error_presenter([&dialogs](const QString& text) { dialogs.message_box(text); });

    // Where the files live, decided once: beside the program when its folder is writable (and not
    // one of the system's), else in the user's own folders. A practice run without a settings file takes the built-in practice
    // settings (read only; nothing is written to them).
    rx42::FileLocations locations = rx42::FileLocations::choose(rx42::os::executable_path());
    const bool settings_file_missing = !QFileInfo(locations.settings_path()).isFile();
    if (practice && settings_file_missing) {
        std::fprintf(stderr, "rx42: no settings file at %s; the practice run uses the built-in practice settings\n",
                     locations.settings_path().toLocal8Bit().constData());
        locations.use_settings(QStringLiteral(":/practice/rx42.ini"));
    }
    QString failed_folder;
    if (!locations.make_folders(failed_folder)) {
        dialogs.message_box(QStringLiteral("The folder %1 cannot be created.").arg(failed_folder));
        return 1;
    }
    rx42::set_file_locations(locations);

    // One copy per folder: a second would share the settings file and the trade journal, and buy
    // past the limits of the first. A lock that cannot be taken (the file is a folder or a link,
    // the file system has no locks) proves nothing: the program does not trade on it.
    QString lock_error;
    switch (rx42::os::lock_for_process_life(locations.lock_path(), lock_error)) {
    case rx42::os::FolderLock::taken:
        break;
    case rx42::os::FolderLock::held_elsewhere:
        dialogs.message_box(QStringLiteral("Программа уже запущена в этой папке: %1")
                                .arg(QDir::toNativeSeparators(locations.data_folder())));
        rx42::set_error_presenter({});
        return 1;
    case rx42::os::FolderLock::failed:
        dialogs.message_box(QStringLiteral("Не удалось проверить, не запущена ли программа в этой папке уже (%1). "
                                           "Программа не запущена: две копии в одной папке покупали бы обе. "
                                           "Уберите то, что стоит на месте файла блокировки, или запустите "
                                           "программу из папки на диске, который поддерживает блокировки файлов.")
                                .arg(lock_error));
        rx42::set_error_presenter({});
        return 1;
    }

    rx42::create_runtime(&dialogs, &locations);
    if (handed_over)
        rx42::GlobalCEFApp->set_connection_settings(*handed_over);
    // The window asks every browser for WebRTC without non-proxied UDP; the runtime can take
    // that policy only at its start.
    rx42::GlobalCEFApp->set_webrtc_ip_handling_policy(QStringLiteral("disable_non_proxied_udp"));
    int status = 1;
    if (rx42::GlobalCEFApp->start_main_process()) {
        app.setWindowIcon(rx42::program_icon());
        // The message loop ends when the main window has closed through its closing protocol
        // (which may keep it hidden a while), not when the last visible window goes.
        app.setQuitOnLastWindowClosed(false);

        rx42::MainWindow::Startup startup;
        startup.bind_and_read_settings = &rx42::bind_trading_and_read_settings;
        startup.bind_browser_tools = &rx42::bind_browser_tools;
        rx42::set_notify_practice(practice.has_value());
        auto* form = new rx42::MainWindow(*rx42::GlobalCEFApp, dialogs, startup);
        window_dialogs.set_owner(form);
        // exit, not quit: quit asks every window to close and gives up when one refuses (a page's
        // pop-up on its way out), and the process would never end.
        QObject::connect(form, &rx42::MainWindow::closed, &app, []() { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        form->text_viewer = new rx42::TextViewerWindow(form);
        form->preferences_window = new rx42::PreferencesWindow(form);
        // Asked to end (a shutdown, kill): the window closes through its closing protocol, from
        // the event loop. Set once the runtime runs (starting, it resets the process's signal
        // handling) and before the first show, which may wait for the window manager a while.
        rx42::os::on_termination_request([form]() { form->close(); });
        form->show();
        // Someone who ran a copy from a folder of its own is told where the settings are now,
        // until a settings file exists there.
        const QString notice = practice ? QString() : locations.moved_settings_notice();
        if (!notice.isEmpty() && settings_file_missing) {
            rx42::GlobalCEFApp->write_log(rx42::BrowserRuntime::LOGSEVERITY_INFO, notice);
            QMetaObject::invokeMethod(
                form, [&dialogs, notice]() { rx42::run_handler([&]() { dialogs.message_box(notice); }); },
                Qt::QueuedConnection);
        }
        rx42::PracticeRun* practice_run = nullptr;
        if (practice) {
            practice_run = new rx42::PracticeRun(*form, *practice);
            practice_run->start();
        }
        status = app.exec();
        if (practice_run)
            status = practice_run->exit_status();
        // "Program stopped" and what is still queued, before the window goes.
        rx42::finish_notifications(*form);

        // Pages go before the runtime's profile, everything before the application object.
        delete form;
        rx42::set_error_presenter({});
    }
    rx42::destroy_runtime();
    // The connection preferences chose a proxy the runtime takes only at its start.
    if (rx42::restart_requested()) {
        const QString error = rx42::restart_program(rx42::os::executable_path(), restart_arguments);
        std::fprintf(stderr, "rx42: the program could not be started again: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return status;
}

// The module's entry, looked up by name by the program's entry.
extern "C" Q_DECL_EXPORT int rx42_window_main(int argc, char** argv)
{
    // The replay needs no display, no page and no runtime: Qt Core alone, before anything else.
    if (rx42::replay_requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        const rx42::FileLocations locations = rx42::FileLocations::choose(rx42::os::executable_path());
        QStringList arguments = app.arguments();
        arguments.removeFirst();
        return rx42::run_replay_command(arguments, locations.journal_path(), locations.settings_path(), stdout, stderr);
    }
    // The bot token from standard input into the secret store or its own file: no display either.
    if (rx42::telegram_token_requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        const rx42::FileLocations locations = rx42::FileLocations::choose(rx42::os::executable_path());
        QString failed_folder;
        if (!locations.make_folders(failed_folder)) {
            std::fprintf(stderr, "rx42: the folder %s cannot be created\n", failed_folder.toLocal8Bit().constData());
            return 1;
        }
        return rx42::run_telegram_token_command(locations.settings_path(), stdin, stdout, stderr);
    }
    return run_browser_process(argc, argv);
}
