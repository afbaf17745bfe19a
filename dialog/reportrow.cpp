#include "reportrow.h"

#include <QCollator>
#include <QTreeWidget>

namespace {

// The collation that QString::localeAwareCompare uses: the default locale's.
const QCollator &collator()
{
    static const QCollator defaultCollator;
    return defaultCollator;
}

} // namespace

int compareRowTexts(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return QString::compare(a, b);
    return QString::localeAwareCompare(a, b);
}

ReportRow::ReportRow(const QStringList &texts)
    : QTreeWidgetItem(texts)
    , texts(texts)
    , sortKeys(std::size_t(texts.size()))
{
}

const QCollatorSortKey &ReportRow::sortKey(int column) const
{
    std::optional<QCollatorSortKey> &key = sortKeys[std::size_t(column)];
    if (!key)
        key = collator().sortKey(texts.at(column));
    return *key;
}

int ReportRow::compareColumn(const ReportRow &other, int column) const
{
    const QString a = column < texts.size() ? texts.at(column) : QString();
    const QString b = column < other.texts.size() ? other.texts.at(column) : QString();
    if (a.isEmpty() || b.isEmpty())
        return QString::compare(a, b);
    return sortKey(column).compare(other.sortKey(column));
}

bool ReportRow::operator<(const QTreeWidgetItem &other) const
{
    const auto *row = dynamic_cast<const ReportRow *>(&other);
    if (!row)
        return QTreeWidgetItem::operator<(other);

    const QTreeWidget *list = treeWidget();
    const int sortColumn = list ? qMax(0, list->sortColumn()) : 0;
    const int columns = list ? list->columnCount() : columnCount();

    int order = compareColumn(*row, sortColumn);
    for (int column = sortColumn + 1; order == 0 && column < columns; ++column)
        order = compareColumn(*row, column);
    return order < 0;
}
