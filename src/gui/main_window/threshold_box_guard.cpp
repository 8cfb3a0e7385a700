/*
 * Keeps the last accepted threshold text. Text set from code, with the box not modified, becomes
 * the accepted value. When typing ends, the typed text is accepted unless threshold_below_zero
 * refuses it; then the box is reset to the accepted text and a message says why.
 */
#include "gui/main_window/threshold_box_guard.h"

#include "core/automation/price_check.h"
#include "core/common/handler_guard.h"

#include <QLineEdit>

namespace rx42 {

ThresholdBoxGuard::ThresholdBoxGuard(QLineEdit& box, Dialogs& dialogs)
    : QObject(&box)
    , box_(box)
    , dialogs_(dialogs)
    , accepted_(box.text())
{
    // The reset by setText in check_typed_threshold also fires textChanged, with the modified flag
    // cleared, so accepted_ is simply set to itself.
    connect(&box, &QLineEdit::textChanged, this, &ThresholdBoxGuard::remember_text_set_from_code);
    connect(&box, &QLineEdit::editingFinished, this, &ThresholdBoxGuard::check_typed_threshold);
}

void ThresholdBoxGuard::remember_text_set_from_code(const QString& text)
{
    // setText clears the box's modified flag; typing sets it.
    if (!box_.isModified())
        accepted_ = text;
}

void ThresholdBoxGuard::check_typed_threshold()
{
    run_handler([this]() {
        const QString typed = box_.text();
        if (!threshold_below_zero(typed)) {
            accepted_ = typed;
            return;
        }
        // The robot reads the box: it holds the earlier threshold again before the message shows.
        box_.setText(accepted_);
        // A blank earlier threshold gets its own wording: no purchases until one is entered.
        const QString kept = accepted_.trimmed().isEmpty()
                                 ? QStringLiteral("Порог не задан: покупок нет, пока он не введён.")
                                 : QStringLiteral("Оставлен прежний порог: %1").arg(accepted_.trimmed());
        dialogs_.message_box(QStringLiteral("Порог покупки не может быть ниже нуля: %1 - покупка была бы в убыток. %2")
                                 .arg(typed.trimmed(), kept));
    });
}

}  // namespace rx42
