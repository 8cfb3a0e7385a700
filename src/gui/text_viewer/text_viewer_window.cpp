/*
 * Builds the fixed-size text viewer: one read-only, non-wrapping memo filling the whole dialog
 * with both scroll bars always shown, re-centred each time the dialog is shown.
 */
#include "gui/text_viewer/text_viewer_window.h"

#include "gui/gui_common/centre_on_screen.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace rx42 {

// CustomizeWindowHint drops the default title-bar buttons, so only the title, system menu and
// close button are kept: no minimise or maximise.
TextViewerWindow::TextViewerWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SimpleTextViewerFrm"));
    setWindowTitle(QStringLiteral("Simple text viewer"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(694, 572);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Zero margins let the memo fill the dialog edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

void TextViewerWindow::showEvent(QShowEvent* event)
{
    // Centring runs before the base showEvent on every show, so the position is chosen again each
    // time.
    centre_on_screen(this);
    QDialog::showEvent(event);
}

}  // namespace rx42
