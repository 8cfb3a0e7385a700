#include "platform/browser/modal_loops.h"

#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QMetaObject>
#include <QWebEngineView>

#include <algorithm>

namespace rx42 {

// Counts a modal loop while it is on the stack.
class ModalLoops::Scope {
public:
    explicit Scope(ModalLoops& owner)
        : owner_(&owner)
    {
        ++owner.depth_;
    }
    ~Scope()
    {
        if (owner_)
            owner_->left();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QPointer<ModalLoops> owner_;
};

ModalLoops::ModalLoops(std::function<QWebEngineView*(BrowserId)> open_view, std::function<bool()> print_preview)
    : open_view_(std::move(open_view))
    , print_preview_(std::move(print_preview))
{
}

bool ModalLoops::page_dialog(BrowserId browser, QWidget* parent, TCefJsDialogType type, const QString& origin,
                             const QString& message, const QString& default_text, QString* answer)
{
    // Shown as the runtime shows it, but as plain text.
    static const char* const titles[] = {"Javascript Alert - %1", "Javascript Confirm - %1", "Javascript Prompt - %1"};
    const QString title = QString::fromLatin1(titles[type]).arg(origin);
    QPointer<QInputDialog> input;
    QPointer<QDialog> dialog;
    if (type == JSDIALOGTYPE_PROMPT) {
        input = new QInputDialog(parent);
        input->setWindowTitle(title);
        input->setLabelText(message);
        input->setTextValue(default_text);
        for (QLabel* label : input->findChildren<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        dialog = input.data();
    } else {
        const QMessageBox::StandardButtons buttons =
            type == JSDIALOGTYPE_CONFIRM ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
        auto* box = new QMessageBox(QMessageBox::Information, title, message, buttons, parent);
        box->setTextFormat(Qt::PlainText);
        dialog = box;
    }
    dialogs_.emplace_back(browser, dialog.data());
    int result = QDialog::Rejected;
    {
        Scope scope(*this);
        result = dialog->exec();
    }
    // Gone with its view, or cancelled by the browser's closing: not answered.
    bool accepted = false;
    if (dialog) {
        if (type == JSDIALOGTYPE_PROMPT)
            accepted = result == QDialog::Accepted;
        else
            accepted = type == JSDIALOGTYPE_ALERT || result == QMessageBox::Ok;
        if (accepted && input && answer)
            *answer = input->textValue();
        delete dialog;
    }
    return accepted;
}

bool ModalLoops::print(BrowserId browser)
{
    if (printing_browser_ != 0)
        return false;
    printing_browser_ = browser;
    // Shown from the event loop, not from inside the runtime's request.
    QMetaObject::invokeMethod(
        this, [this, browser]() { run_print(browser); }, Qt::QueuedConnection);
    return true;
}

void ModalLoops::run_print(BrowserId id)
{
    Scope scope(*this);
    QPointer<QWebEngineView> view = open_view_(id);
    if (!view) {
        printing_browser_ = 0;
        return;
    }
    print_cancelled_ = false;
    // The view paints into the printer on a thread of its own until printFinished: the printer
    // must outlive that, whatever happens to the dialog meanwhile.
    auto* printer = new QPrinter;
    // Rasterised pages: enough for paper, and far less memory than the printer's high resolution.
    printer->setResolution(300);
    bool unfinished = false;
    QPointer<QDialog> dialog;
    const auto paint = [this, &view, &unfinished, &dialog](QPrinter* target) {
        if (!view || print_cancelled_)
            return;
        QEventLoop wait;
        bool finished = false;
        QObject::connect(view, &QWebEngineView::printFinished, &wait, [&]() {
            finished = true;
            wait.quit();
        });
        QObject::connect(view, &QObject::destroyed, &wait, &QEventLoop::quit);
        print_wait_ = &wait;
        view->print(target);
        // A page may keep its pages from ever being made (asking to print again and again):
        // closing the browser ends the wait too.
        wait.exec();
        print_wait_ = nullptr;
        unfinished = unfinished || !finished;
        // Cancelled while the preview was being made, before its dialog runs: it goes as soon
        // as it runs.
        if (print_cancelled_ && dialog)
            QMetaObject::invokeMethod(dialog.data(), &QDialog::reject, Qt::QueuedConnection);
    };
    QWidget* parent = view->window();
    if (print_preview_()) {
        auto* preview = new QPrintPreviewDialog(printer, parent);
        QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, paint);
        dialog = preview;
        dialogs_.emplace_back(id, dialog.data());
        dialog->exec();
    } else {
        dialog = new QPrintDialog(printer, parent);
        dialogs_.emplace_back(id, dialog.data());
        if (dialog->exec() == QDialog::Accepted && dialog)
            paint(printer);
    }
    delete dialog.data();
    // A print cut short (its view gone, the browser closing, the application ending) may still
    // be painting into the printer.
    if (!unfinished)
        delete printer;
    printing_browser_ = 0;
}

void ModalLoops::cancel(BrowserId id)
{
    // Rejecting a dialog only asks its loop to end; the list is tidied when a loop is left. A
    // print preview still being made is not shown yet: the print takes the cancel from the flag.
    for (const auto& [browser, dialog] : dialogs_) {
        if (browser == id && dialog)
            QMetaObject::invokeMethod(dialog.data(), "reject");
    }
    if (printing_browser_ == id) {
        print_cancelled_ = true;
        if (print_wait_)
            print_wait_->quit();
    }
}

void ModalLoops::when_settled(std::function<void()> action)
{
    if (depth_ == 0) {
        action();
        return;
    }
    after_.push_back(std::move(action));
}

void ModalLoops::left()
{
    // Each dialog is deleted once its loop has returned.
    dialogs_.erase(std::remove_if(dialogs_.begin(), dialogs_.end(), [](const auto& entry) { return entry.second.isNull(); }),
                   dialogs_.end());
    if (--depth_ > 0 || after_.empty())
        return;
    // Run from the event loop, once the frames below the loop (the page waiting for its
    // answer) have returned too.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (depth_ > 0)
                return;  // another loop began meanwhile; its end runs them
            std::vector<std::function<void()>> actions;
            actions.swap(after_);
            for (auto& action : actions)
                action();
        },
        Qt::QueuedConnection);
}

}  // namespace rx42
