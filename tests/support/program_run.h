#pragma once

// The built program as a new user runs it: copied into a folder of its own with the example
// practice settings beside it as rx42.ini, started without anything this test's environment sets
// for the browser. Waiting keeps this process's event loop running, so that a fixture server of
// the test goes on serving the program.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace rx42::testing {

class ProgramRun {
public:
    // Copies the program and the practice settings into a new folder; false when that fails.
    bool prepare(const QString& executable, const QString& settings)
    {
        program_ = folder_.filePath(QStringLiteral("rx42"));
        return folder_.isValid() && QFile::copy(executable, program_)
            && QFile::copy(settings, folder_.filePath(QStringLiteral("rx42.ini")));
    }
    // A second copy: the program `first` prepared, started in its folder.
    void prepare_beside(const ProgramRun& first)
    {
        program_ = first.program_;
        beside_ = first.folder();
    }
    QString folder() const { return beside_.isEmpty() ? folder_.path() : beside_; }
    QString program() const { return program_; }

    // Variables set for the program (or removed, with a null value) besides the usual removals.
    void set_environment(const QString& name, const QString& value) { environment_[name] = value; }
    // Runs in the child before the program starts (e.g. a umask).
    void set_child_setup(std::function<void()> setup) { child_setup_ = std::move(setup); }

    void start(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QTWEBENGINE_DISABLE_SANDBOX",
                                 "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_REMOTE_DEBUGGING", "RX42_TEST_BROWSER"})
            environment.remove(QString::fromLatin1(name));
        for (auto it = environment_.cbegin(); it != environment_.cend(); ++it) {
            if (it.value().isNull())
                environment.remove(it.key());
            else
                environment.insert(it.key(), it.value());
        }
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(folder());
        if (child_setup_)
            process_.setChildProcessModifier(child_setup_);
        clock_.start();
        process_.start(program_, arguments);
        process_.waitForStarted(30000);
    }

    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Runs this process's event loop for `ms`.
    static void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Waits until the program has printed `text` on standard output (true), at or after the
    // character `from` of what it has printed, or has ended. `limit_ms` counts from its start.
    bool wait_for_output(const QString& text, int limit_ms, qsizetype from = 0)
    {
        const auto found = [&]() { return output_.indexOf(text, from) >= 0; };
        while (!found() && running() && clock_.elapsed() < limit_ms) {
            wait(20);
            collect();
        }
        collect();
        return found();
    }

    // Waits until the program ends, at most `limit_ms` after its start; past that it is killed.
    // True when it ended by itself.
    bool wait_for_end(qint64 limit_ms)
    {
        while (running() && clock_.elapsed() < limit_ms) {
            wait(50);
            collect();
        }
        const bool ended = process_.state() == QProcess::NotRunning;
        if (!ended) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        elapsed_ms_ = clock_.elapsed();
        collect();
        exit_code_ = !ended ? -1 : process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
        return ended;
    }

    qint64 pid() const { return process_.processId(); }
    // Milliseconds since the program was started.
    qint64 elapsed_since_start() const { return clock_.elapsed(); }
    // -1: killed after its time, -2: crashed, else its exit status.
    int exit_code() const { return exit_code_; }
    qint64 elapsed_ms() const { return elapsed_ms_; }
    QStringList lines() const { return output_.split(u'\n', Qt::SkipEmptyParts); }
    const QString& output() const { return output_; }
    const QString& errors() const { return errors_; }
    // What to show when a check fails.
    QString report() const
    {
        return QStringLiteral("exit %1 after %2 ms\n%3\n%4").arg(exit_code_).arg(elapsed_ms_).arg(output_.right(3000), errors_.right(3000));
    }

private:
    void collect()
    {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        errors_ += QString::fromUtf8(process_.readAllStandardError());
    }

    QTemporaryDir folder_;
    QString beside_;
    QString program_;
    QHash<QString, QString> environment_;
    std::function<void()> child_setup_;
    QProcess process_;
    QElapsedTimer clock_;
    QString output_;
    QString errors_;
    int exit_code_ = -1;
    qint64 elapsed_ms_ = 0;
};

}  // namespace rx42::testing
