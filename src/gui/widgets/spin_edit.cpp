/*
 * Keeps its own range instead of QAbstractSpinBox's. The line edit's text is the only stored
 * value: value() parses it, and set_value, stepBy and focusOutEvent write a clamped number back.
 * validate accepts every text, and keyPressEvent filters the typed characters instead. The line
 * edit's textChanged is forwarded as text_changed, so stepping and setting from code raise it too.
 */
#include "gui/widgets/spin_edit.h"

#include "core/common/int_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace rx42 {

SpinEdit::SpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
    setAccelerated(true);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::text_changed);
}

void SpinEdit::set_range(int minimum, int maximum)
{
    minimum_ = minimum;
    // A maximum below the minimum collapses the range onto the minimum: set_range(10, 5) gives
    // 10..10.
    maximum_ = qMax(minimum, maximum);
}

int SpinEdit::value() const
{
    // A text that parse_int rejects, an empty one included, reads as the minimum.
    return parse_int(text()).value_or(minimum_);
}

void SpinEdit::set_value(int value)
{
    lineEdit()->setText(QString::number(qBound(minimum_, value, maximum_)));
}

void SpinEdit::stepBy(int steps)
{
    // The sum is formed in 64 bits so that a value near INT_MAX plus a step cannot overflow before
    // it is clamped.
    const qint64 next = qint64(value()) + steps;
    set_value(int(qBound(qint64(minimum_), next, qint64(maximum_))));
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    // Any text may stand while the user edits; only leaving the edit brings a number into range.
    return QValidator::Acceptable;
}

void SpinEdit::fixup(QString&) const {}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const int v = value();
    // Only an out-of-range number is rewritten. A text that is not a number reads as the minimum,
    // which is in range, so it stays unchanged.
    if (qBound(minimum_, v, maximum_) != v)
        set_value(v);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only single printable characters typed without Ctrl are filtered; editing keys and Ctrl
    // shortcuts such as pasting reach the base handler.
    if (typed.size() == 1 && typed.at(0).unicode() >= 0x20 && !(event->modifiers() & Qt::ControlModifier)) {
        const QChar c = typed.at(0);
        // The locale's decimal point can be typed although value() reads only whole numbers.
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || QLocale().decimalPoint() == typed;
        if (!allowed) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls the page the edit sits on; it never changes a delay by accident.
    event->ignore();
}

}  // namespace rx42
