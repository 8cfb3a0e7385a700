#pragma once

#include "platform/browser/browser_types.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QEventLoop;
class QWebEngineView;
class QWidget;

namespace rx42 {

// The modal loops a browser component runs on the window thread, with a page waiting below them:
// a page's JavaScript dialogs and the one print at a time. It counts them while they are on the
// stack, cancels those of a browser that begins to close, and runs what must wait until none is
// left (a closing browser is never destroyed under its own dialog).
class ModalLoops final : public QObject {
public:
    // `open_view`: the view of a browser that exists and is not closing, else nullptr.
    // `print_preview`: a print goes through the print preview rather than the print dialog.
    ModalLoops(std::function<QWebEngineView*(BrowserId browser)> open_view, std::function<bool()> print_preview);

    // Shows a page's dialog over `parent` as the runtime shows it, in plain text, until the user
    // answers it or it is cancelled. True when it was answered with OK (an alert always, once
    // seen); `answer` then gets a prompt's text.
    bool page_dialog(BrowserId browser, QWidget* parent, TCefJsDialogType type, const QString& origin,
                     const QString& message, const QString& default_text, QString* answer);

    // Prints the page of `browser`, from the event loop, through the print preview or the print
    // dialog. False, and nothing done, while a print is under way (its dialog open or its pages
    // being made).
    bool print(BrowserId browser);
    // The browser being printed, 0 when no print is under way.
    BrowserId printing() const { return printing_browser_; }

    // Cancels the page dialogs and the print of `browser`.
    void cancel(BrowserId browser);
    // Runs `action` now, or once no modal loop is on the stack.
    void when_settled(std::function<void()> action);

private:
    class Scope;
    void run_print(BrowserId browser);
    void left();

    std::function<QWebEngineView*(BrowserId)> open_view_;
    std::function<bool()> print_preview_;
    // Loops on the stack, the dialogs they show and what waits for them to end.
    int depth_ = 0;
    std::vector<std::pair<BrowserId, QPointer<QWidget>>> dialogs_;
    std::vector<std::function<void()>> after_;
    BrowserId printing_browser_ = 0;
    bool print_cancelled_ = false;
    QPointer<QEventLoop> print_wait_;
};

}  // namespace rx42
