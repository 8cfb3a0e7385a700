#pragma once

#include "core/common/dialogs.h"

#include <QStringList>
#include <QVector>

#include <functional>

namespace rx42::testing {

// Dialogs that a test answers: message and information boxes, questions and clipboard texts are
// recorded (questions are answered by `answer_question`, No without it); a file dialog calls the test's
// function, which may let simulated time pass (the window's event loop keeps running while a
// modal dialog is open) before it returns the chosen path, or an empty text for cancel.
class TestDialogs final : public Dialogs {
public:
    QStringList messages;
    QStringList information;
    QStringList questions;
    QStringList clipboard;  // every text put on the clipboard, in order
    QVector<SaveRequest> save_requests;
    std::function<QString(const SaveRequest&)> answer_save;
    std::function<OpenAnswer(const QString& filter)> answer_open;
    std::function<QString(const QString& caption, const QString& prompt, const QString& default_text)> answer_input;
    std::function<bool(const QString& text)> answer_question;

    void message_box(const QString& text) override { messages.append(text); }
    void information_box(const QString& text) override { information.append(text); }
    bool question_box(const QString& text) override
    {
        questions.append(text);
        return answer_question ? answer_question(text) : false;
    }
    void set_clipboard_text(const QString& text) override { clipboard.append(text); }
    QString save_file_name(const SaveRequest& request) override
    {
        save_requests.append(request);
        return answer_save ? answer_save(request) : QString();
    }
    OpenAnswer open_file(const QString& filter) override { return answer_open ? answer_open(filter) : OpenAnswer{}; }
    QString input_box(const QString& caption, const QString& prompt, const QString& default_text) override
    {
        return answer_input ? answer_input(caption, prompt, default_text) : QString();
    }
};

}  // namespace rx42::testing
