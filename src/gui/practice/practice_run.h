#pragma once

#include "core/common/dialogs.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace rx42 {

class MainWindow;

// The unattended practice run, `rx42 --practice [URL] [--practice-timeout SECONDS]`: the robot
// runs as a user would run it, on the built-in practice page (or on URL, a page with the same
// page contract), with the delays, threshold, bounds and currencies of the settings file; every
// protocol line goes to standard output; it ends with status 0 after the confirming purchase
// click, or with status 1 when the time is up without one.
//
// The safety limits come from the settings file too; these options replace them for the run:
// `--dry-run`, `--max-session N`, `--max-hour N` (0: no limit) and `--max-price CODE=PRICE` (one
// per currency, e.g. ETH=96.50). Each of them, like --practice-timeout, makes a practice run.
//
// A dry run clicks nothing of the purchase chain and goes on checking, so that it can run all
// night: it ends at --practice-timeout, with status 0 when it wrote at least one line saying what
// it would have bought and 1 when it wrote none, or with status 0 after `--dry-purchases N` such
// lines (N from 1; the option makes a dry run by itself).
struct PracticeOptions {
    QString url;
    int timeout_seconds = 300;
    bool dry_run = false;
    std::optional<int> dry_purchases;  // a dry run ends after this many dry purchases
    std::optional<int> max_session;
    std::optional<int> max_hour;
    QMap<QString, QString> max_price;  // currency code -> price as typed
};

// The practice page with a spread that widens by itself: the first checks find it too narrow,
// then the robot buys within a minute with the practice settings (threshold 50,00).
extern const char* const kPracticeDefaultUrl;

// The longest timeout: its milliseconds must fit a timer's signed 32-bit interval.
inline constexpr int kMaxPracticeTimeoutSeconds = 2147483;

// Takes the practice options out of the arguments. No "--practice": nullopt. A bad value, or a
// page the practice run may not open: `error` is set.
std::optional<PracticeOptions> take_practice_options(QStringList& arguments, QString& error);

// The practice run ticks "автопокупка" with nobody watching, in the program's own cookie store: it
// may open only pages that cannot be a real exchange. Those are the built-in practice page
// (qrc:/practice/p2p.html with any query), a local file (a file: address on this machine, or the
// path of an existing file) and http or https addresses of a loopback host (127.0.0.0/8, ::1,
// localhost) without a user name. Returns the address to load, in the form that was checked; an
// empty text when `given` may not be opened, with `why` set.
QString practice_address(const QString& given, QString& why);

// Message boxes as lines on standard error (no one is there to press OK); questions are answered
// No; file and input dialogs answer as if cancelled; the clipboard is left alone.
class ConsoleDialogs final : public Dialogs {
public:
    void message_box(const QString& text) override;
    void information_box(const QString& text) override { message_box(text); }
    bool question_box(const QString& text) override
    {
        message_box(text);
        return false;
    }
    QString save_file_name(const SaveRequest&) override { return {}; }
    OpenAnswer open_file(const QString&) override { return {}; }
    QString input_box(const QString&, const QString&, const QString&) override { return {}; }
    void set_clipboard_text(const QString&) override {}
};

class PracticeRun final : public QObject {
    Q_OBJECT
public:
    PracticeRun(MainWindow& form, PracticeOptions options);

    // Starts the run: waits for the browser and its first (empty) page, then presses start and, after the start delay,
    // search. The window is closed (through its closing protocol) when the run ends.
    void start();
    int exit_status() const { return exit_status_; }

private:
    void wait_for_browser();
    void press_start();
    void finish(int status, const QString& why);

    QPointer<MainWindow> form_;
    PracticeOptions options_;
    int exit_status_ = 1;
    int dry_purchases_ = 0;
    bool finished_ = false;
};

}  // namespace rx42
