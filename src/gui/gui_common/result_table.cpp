/*
 * Builds a read-only results table with whole rows selected, no row numbers and columns as wide as
 * their content; the caller adds the rows.
 */
#include "gui/gui_common/result_table.h"

#include <QHeaderView>
#include <QTableWidget>

namespace rx42 {

QTableWidget* result_table(QWidget* parent, const char* name, const QStringList& headers)
{
    // It starts with no rows, and the column count follows the header list.
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

}  // namespace rx42
