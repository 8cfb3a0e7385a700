#include "platform/shell/qt_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace rx42 {

QWidget* QtDialogs::owner() const
{
    if (owner_)
        return owner_;
    return QApplication::activeWindow();
}

namespace {

// One OK button, the application title as caption; the text as plain text (a path or a settings
// value holding markup is shown as typed).
int show_box(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

// Icons and type names for the file dialogs from the name alone. Qt's own provider tells a
// file's type by its contents, on the window thread and in the dialog's file-system thread;
// a kernel file such as /proc/kmsg looks like a plain file and a read of it waits for ever.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase mimes_;
};

// Every file dialog of the program is Qt's own (a system dialog could look into files itself)
// and reads names and sizes only, never contents.
void make_content_free(QFileDialog& dialog)
{
    static NameOnlyIconProvider icons;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
}

}  // namespace

void QtDialogs::message_box(const QString& text)
{
    show_box(owner(), QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void QtDialogs::information_box(const QString& text)
{
    show_box(owner(), QMessageBox::Information, text, QMessageBox::Ok);
}

bool QtDialogs::question_box(const QString& text)
{
    return show_box(owner(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::set_clipboard_text(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QStringList QtDialogs::name_filters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // "Text files (*.txt)": the description's own pattern list goes; the patterns given
        // after the bar are the ones that count.
        static const QRegularExpression trailing_patterns(QStringLiteral("\\s*\\([^()]*\\)$"));
        description.remove(trailing_patterns);
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& variant : {pattern.trimmed(), pattern.trimmed().toLower(), pattern.trimmed().toUpper()}) {
                if (!variant.isEmpty() && !patterns.contains(variant))
                    patterns << variant;
            }
        }
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QString QtDialogs::save_file_name(const SaveRequest& request)
{
    // One save dialog shared by every tool: what a use sets (filter, default extension, file
    // name) stays for the next use; an empty field of the request leaves it as it was.
    if (!request.filter.isEmpty())
        save_state_.filter = request.filter;
    if (!request.default_suffix.isEmpty())
        save_state_.default_suffix = request.default_suffix;
    if (!request.file_name.isEmpty())
        save_state_.file_name = request.file_name;

    QFileDialog dialog(owner());
    make_content_free(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = name_filters(save_state_.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(save_state_.default_suffix);
    // Where the user chooses another filter, a name typed without an extension takes that
    // filter's (the protocol export tells text from CSV by the extension).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        static const QRegularExpression first_pattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)[ )]"));
        const QRegularExpressionMatch m = first_pattern.match(filter);
        if (m.hasMatch())
            dialog.setDefaultSuffix(m.captured(1).toLower());
    });
    if (!save_state_.file_name.isEmpty())
        dialog.selectFile(save_state_.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    save_state_.file_name = dialog.selectedFiles().constFirst();
    return save_state_.file_name;
}

Dialogs::OpenAnswer QtDialogs::open_file(const QString& filter)
{
    QFileDialog dialog(owner());
    make_content_free(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = name_filters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return OpenAnswer{dialog.selectedFiles().constFirst(), qMax(0, int(filters.indexOf(dialog.selectedNameFilter())))};
}

QString QtDialogs::input_box(const QString& caption, const QString& prompt, const QString& default_text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(owner(), caption, prompt, QLineEdit::Normal, default_text, &ok);
    return ok ? answer : QString();
}

}  // namespace rx42
