/*
 * Raises clickCheck only for check marks the user changes. The delegate sets the owner's
 * user_edit_ flag for the length of the base editorEvent, and the itemChanged handler connected in
 * the constructor emits clickCheck only while that flag is set. set_checked runs outside
 * editorEvent, so its changes reach itemChanged with the flag false and raise nothing.
 */
#include "gui/widgets/check_list_box.h"

#include "core/common/controls.h"
#include "core/common/handler_guard.h"

#include <QStyledItemDelegate>

namespace rx42 {

// Every check mark the user changes goes through the delegate's editorEvent; a change made
// inside it is the user's.
class CheckListBoxDelegate : public QStyledItemDelegate {
public:
    explicit CheckListBoxDelegate(CheckListBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The previous value is saved and restored rather than reset to false, so a nested
        // editorEvent leaves the flag as the outer call set it.
        const bool outer = owner_->user_edit_;
        owner_->user_edit_ = true;
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        owner_->user_edit_ = outer;
        return handled;
    }

private:
    CheckListBox* owner_;
};

CheckListBox::CheckListBox(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new CheckListBoxDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // itemChanged fires for any change to an item, not only its check state; while the flag is
    // set, any such change raises clickCheck with the item's row.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (user_edit_)
            emit clickCheck(row(item));
    });
}

void CheckListBox::add_items(const QStringList& texts)
{
    for (const QString& text : texts) {
        auto* entry = new QListWidgetItem(text);
        // Without ItemIsEditable an entry can be ticked and selected but its text cannot be edited
        // in place.
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        addItem(entry);
    }
}

bool CheckListBox::checked(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An index outside the list reads as unticked instead of throwing, unlike set_checked.
    return entry && entry->checkState() == Qt::Checked;
}

void CheckListBox::set_checked(int index, bool checked)
{
    QListWidgetItem* entry = item(index);
    if (!entry)
        throw HandlerError(list_index_error_text(index));
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace rx42
