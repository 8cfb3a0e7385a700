#pragma once

#include <QVector>

class QWidget;

namespace rx42 {

// A key event as the runtime takes it: Windows key codes, the runtime's kinds and modifier flags.
struct KeyEvent {
    enum Kind { RAWKEYDOWN = 0, KEYDOWN = 1, KEYUP = 2, CHAR = 3 };
    enum Modifier { SHIFT_DOWN = 1 << 1, CONTROL_DOWN = 1 << 2, ALT_DOWN = 1 << 3 };
    Kind kind = RAWKEYDOWN;
    quint32 modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    bool is_system_key = false;
    char16_t character = 0;              // of a character event; 0: the Windows key code is the character
    char16_t unmodified_character = 0;
    bool focus_on_editable_field = false;
};

// Sends key events to the page of a browser's view as the keyboard does, in order. A raw key down
// followed by the character event of the same key is delivered as one key press with its text,
// which the runtime splits into the same two events.
void send_key_events(QWidget& view, const QVector<KeyEvent>& events);

}  // namespace rx42
