#include "platform/browser/key_events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace rx42 {

namespace {

Qt::Key qt_key(int windows_key_code)
{
    // Letters and digits have the same codes in both.
    if ((windows_key_code >= 0x30 && windows_key_code <= 0x39) || (windows_key_code >= 0x41 && windows_key_code <= 0x5A))
        return Qt::Key(windows_key_code);
    switch (windows_key_code) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2E: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers qt_modifiers(quint32 modifiers)
{
    Qt::KeyboardModifiers result;
    if (modifiers & KeyEvent::SHIFT_DOWN)
        result |= Qt::ShiftModifier;
    if (modifiers & KeyEvent::CONTROL_DOWN)
        result |= Qt::ControlModifier;
    if (modifiers & KeyEvent::ALT_DOWN)
        result |= Qt::AltModifier;
    return result;
}

// The text of a character event: its character, or (as the runtime on Windows reads a character
// event) its Windows key code.
QString event_text(const KeyEvent& event)
{
    const char16_t character = event.character ? event.character : char16_t(event.windows_key_code);
    return character ? QString(QChar(character)) : QString();
}

}  // namespace

void send_key_events(QWidget& view, const QVector<KeyEvent>& events)
{
    // Key events reach the page through the view's focus proxy, the widget the runtime renders
    // into; the page takes them whether or not the view has the keyboard focus, which stays where
    // it is.
    QPointer<QWidget> target = view.focusProxy() ? view.focusProxy() : &view;
    const auto send = [&target](QEvent::Type type, const KeyEvent& event, const QString& text) {
        if (!target)
            return;
        // The native key code is the platform's scan code; the key itself is told by its Qt code.
        QKeyEvent key(type, qt_key(event.windows_key_code), qt_modifiers(event.modifiers), quint32(event.native_key_code), 0, 0,
                      text);
        QCoreApplication::sendEvent(target, &key);
    };
    for (qsizetype i = 0; i < events.size(); ++i) {
        const KeyEvent& event = events.at(i);
        switch (event.kind) {
        case KeyEvent::RAWKEYDOWN:
            if (i + 1 < events.size() && events.at(i + 1).kind == KeyEvent::CHAR
                && events.at(i + 1).windows_key_code == event.windows_key_code) {
                send(QEvent::KeyPress, event, event_text(events.at(i + 1)));
                ++i;
            } else {
                send(QEvent::KeyPress, event, QString());
            }
            break;
        case KeyEvent::KEYDOWN:
        case KeyEvent::CHAR:
            send(QEvent::KeyPress, event, event_text(event));
            break;
        case KeyEvent::KEYUP:
            send(QEvent::KeyRelease, event, QString());
            break;
        }
    }
}

}  // namespace rx42
