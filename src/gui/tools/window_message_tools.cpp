// The context menu's deferred commands, carried out on the window thread by queued calls:
// the HTML to the clipboard, the header report, the frame lists, the preferences file, a frame's
// text, the snapshot, the navigation history and the preferences file's result.

#include "gui/tools/context_menu_tools.h"

#include "core/common/atomic_file.h"
#include "core/common/cp1251.h"
#include "core/common/dialogs.h"
#include "gui/main_window/main_window.h"
#include "gui/text_viewer/text_viewer_window.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>

namespace rx42 {

// Without a viewer window, nothing is shown. The lines are joined with LF and shown through exec.
void ContextMenuTools::show_in_viewer(const QStringList& lines)
{
    TextViewerWindow* viewer = form_.text_viewer;
    if (!viewer)
        return;
    viewer->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    viewer->exec();
}

void ContextMenuTools::CopyHtmlMsg()
{
    Dialogs* dialogs = &form_.dialogs();
    // Only the dialogs pointer is captured; the HTML is copied when it arrives in the callback.
    form_.browser_component.retrieve_html(QString(), [dialogs](const QString& html) { dialogs->set_clipboard_text(html); });
}

void ContextMenuTools::ShowHeadersMsg()
{
    show_in_viewer(header_report(request_headers, response_headers));
}

void ContextMenuTools::CopyFrameIdsMsg()
{
    // Without the frames (no browser, no inspection channel) the clipboard stays as it was.
    Dialogs* dialogs = &form_.dialogs();
    // The identifiers go one per line, each followed by CR LF, including the last.
    form_.browser_component.request_frames([dialogs](bool ok, const QVector<FrameInfo>& frames) {
        if (!ok || frames.isEmpty())
            return;
        QString text;
        for (const FrameInfo& frame : frames)
            text += QString::number(frame.identifier) + QStringLiteral("\r\n");
        dialogs->set_clipboard_text(text);
    });
}

void ContextMenuTools::CopyFrameNamesMsg()
{
    Dialogs* dialogs = &form_.dialogs();
    form_.browser_component.request_frames([dialogs](bool ok, const QVector<FrameInfo>& frames) {
        // Unlike the identifier list, an empty frame list still replaces the clipboard, with empty
        // text.
        if (!ok)
            return;
        QString text;
        for (const FrameInfo& frame : frames)
            text += through_cp1251(frame.name) + QStringLiteral("\r\n");
        dialogs->set_clipboard_text(text);
    });
}

void ContextMenuTools::SavePreferencesMsg()
{
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("Text files (*.txt)|*.TXT"), QStringLiteral("txt"), QString()});
    if (!path.isEmpty())
        form_.browser_component.save_preferences(path);
}

void ContextMenuTools::CopyFrameTextMsg()
{
    const QString name = form_.dialogs().input_box(
        QStringLiteral("Frame name"), QStringLiteral("Type the fame name or leave it blank to select the main frame :"), QString());
    // If the tools object is destroyed before the text arrives, the QPointer is null and the
    // callback does nothing.
    QPointer<ContextMenuTools> self(this);
    // The name is passed as typed; per the prompt, a blank name selects the main frame.
    form_.browser_component.retrieve_text(name, [self](const QString& text) {
        if (self)
            self->show_in_viewer(QStringList{text});
    });
}

void ContextMenuTools::TakeSnapshotMsg()
{
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("Bitmap files (*.bmp)|*.BMP"), QStringLiteral("bmp"), QString()});
    if (path.isEmpty())
        return;
    QImage bitmap;
    if (!form_.browser_component.take_snapshot(bitmap))
        return;
    // A Windows bitmap of the view's pixels, 24 bits per pixel.
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB888 drops any alpha channel. A failure to encode or to write gives the same
    // single message.
    if (!bitmap.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP") || !write_file_atomically(path, contents))
        form_.dialogs().message_box(QStringLiteral("Unable to write to %1").arg(path));
}

void ContextMenuTools::ShowNavigationMsg()
{
    show_in_viewer(navigation_entries);
}

void ContextMenuTools::PreferencesSavedMsg(bool ok)
{
    if (ok)
        form_.dialogs().message_box(QStringLiteral("The preferences file was generated successfully"));
    else
        form_.dialogs().message_box(QStringLiteral("There was a problem generating the preferences file."));
}

}  // namespace rx42
