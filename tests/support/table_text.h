#pragma once

#include <QStringList>
#include <QTableWidget>

// What a table shows, one line per row, its cells joined by tabs (an empty cell for no item).
inline QStringList rows_of(const QTableWidget* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << cells.join(u'\t');
    }
    return rows;
}
