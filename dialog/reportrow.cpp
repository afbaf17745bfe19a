#include "reportrow.h"

#include <QTreeWidget>

int compareRowTexts(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return QString::compare(a, b);
    return QString::localeAwareCompare(a, b);
}

ReportRow::ReportRow(const QStringList &texts)
    : QTreeWidgetItem(texts)
{
}

bool ReportRow::operator<(const QTreeWidgetItem &other) const
{
    const QTreeWidget *list = treeWidget();
    const int sortColumn = list ? qMax(0, list->sortColumn()) : 0;
    const int columns = list ? list->columnCount() : columnCount();

    int order = compareRowTexts(text(sortColumn), other.text(sortColumn));
    for (int column = sortColumn + 1; order == 0 && column < columns; ++column)
        order = compareRowTexts(text(column), other.text(column));
    return order < 0;
}
