/*
 * Defers laying out text while the memo is hidden. set_text stores the text and empties the
 * document, showEvent lays the pending text out once before the base handling, and text() returns
 * the pending text until then.
 */
#include "gui/widgets/text_buffer_memo.h"

#include <utility>

namespace rx42 {

TextBufferMemo::TextBufferMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

QString TextBufferMemo::text() const
{
    return has_pending_ ? pending_ : toPlainText();
}

void TextBufferMemo::set_text(const QString& text)
{
    if (isVisible()) {
        setPlainText(text);
        return;
    }
    pending_ = text;
    has_pending_ = true;
    // Emptying the document drops the old text's layout, so the hidden memo does not hold two
    // texts; an empty document is left alone.
    if (!document()->isEmpty())
        clear();
}

void TextBufferMemo::showEvent(QShowEvent* event)
{
    if (has_pending_) {
        has_pending_ = false;
        setPlainText(std::exchange(pending_, QString()));
    }
    QPlainTextEdit::showEvent(event);
}

}  // namespace rx42
