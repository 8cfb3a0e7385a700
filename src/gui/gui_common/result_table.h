#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;

namespace rx42 {

// A table of results for reading, not editing: named `name`, with these column headers, rows
// selected whole, no row numbers, every column as wide as its content. The caller decides how the
// table takes the rest of its width.
QTableWidget* result_table(QWidget* parent, const char* name, const QStringList& headers);

}  // namespace rx42
