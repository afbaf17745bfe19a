#include "reportrow.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

// The collation that QString::localeAwareCompare uses: the default locale's collation, which
// for the system locale is the user's collation setting (LC_ALL, LC_COLLATE, LANG), not the
// language of the texts on screen (LANGUAGE, LC_MESSAGES).
const QCollator &collator()
{
    static std::optional<QLocale> madeFor;
    static QCollator current;
    const QLocale locale;
    if (madeFor != locale) {
        madeFor = locale;
        current = QCollator(locale.collation());
    }
    return current;
}

} // namespace

ReportRow::ReportRow(const QStringList &texts)
    : QTreeWidgetItem(Type)
    , texts(texts)
{
}

QVariant ReportRow::data(int column, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return column >= 0 && column < texts.size() ? QVariant(texts.at(column)) : QVariant();
    return QTreeWidgetItem::data(column, role);
}

const QString &ReportRow::textOf(int column) const
{
    static const QString none;
    return column < texts.size() ? texts.at(column) : none;
}

const ReportRow::SortKey &ReportRow::sortKey(int column) const
{
    if (sortKeys.empty())
        sortKeys.resize(std::size_t(texts.size()));
    SortKey &key = sortKeys[std::size_t(column)];
    if (!key.made) {
        key.made = true;
        // The C locale's collator compares UTF-16 code units, but its keys are UTF-8 bytes,
        // which order characters beyond U+FFFF differently: there the texts themselves serve.
        const QCollator &current = collator();
        if (current.locale().language() != QLocale::C)
            key.key = current.sortKey(texts.at(column));
    }
    return key;
}

int ReportRow::compareColumn(const ReportRow &other, int column) const
{
    const QString &a = textOf(column);
    const QString &b = other.textOf(column);
    if (a.isEmpty() || b.isEmpty())
        return QString::compare(a, b);
    const SortKey &key = sortKey(column);
    const SortKey &otherKey = other.sortKey(column);
    if (!key.key || !otherKey.key)
        return QString::compare(a, b);
    return key.key->compare(*otherKey.key);
}

int ReportRow::compareColumns(const ReportRow &other, int from, int columns) const
{
    int order = compareColumn(other, from);
    for (int column = from + 1; order == 0 && column < columns; ++column)
        order = compareColumn(other, column);
    return order;
}

bool ReportRow::operator<(const QTreeWidgetItem &other) const
{
    if (other.type() != Type)
        return QTreeWidgetItem::operator<(other);
    const auto &row = static_cast<const ReportRow &>(other);

    const QTreeWidget *list = treeWidget();
    const int sortColumn = list ? qMax(0, list->sortColumn()) : 0;
    const int columns = list ? list->columnCount() : int(texts.size());

    if (placeGroup != 0 && placeGroup == row.placeGroup && sortColumn == 0
        && columns == placeColumns)
        return place < row.place;
    return compareColumns(row, sortColumn, columns) < 0;
}

void ReportRow::presort(QList<QTreeWidgetItem *> *rows, int columns)
{
    // The first column's keys stand side by side here, so that a comparison reaches into no row
    // unless the first texts compare equal; the sort moves plain indexes, not keys, whose copies
    // would count references in memory all over the heap.
    struct Entry
    {
        ReportRow *row;
        const QString *text;
        std::optional<QCollatorSortKey> key;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(rows->size()));
    for (QTreeWidgetItem *item : std::as_const(*rows)) {
        auto *row = static_cast<ReportRow *>(item);
        const QString &text = row->textOf(0);
        entries.push_back({row, &text, text.isEmpty() ? std::nullopt : row->sortKey(0).key});
    }
    const auto compareEntries = [&entries, columns](std::size_t i, std::size_t j) {
        const Entry &a = entries[i];
        const Entry &b = entries[j];
        int order;
        if (a.key && b.key)
            order = a.key->compare(*b.key);
        else
            order = QString::compare(*a.text, *b.text);
        if (order == 0 && columns > 1)
            order = a.row->compareColumns(*b.row, 1, columns);
        return order;
    };
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return compareEntries(i, j) < 0; });

    static unsigned lastGroup = 0;
    const unsigned group = ++lastGroup == 0 ? ++lastGroup : lastGroup;
    int place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compareEntries(order[i - 1], order[i]) != 0)
            ++place;
        ReportRow *row = entries[order[i]].row;
        row->place = place;
        row->placeColumns = columns;
        row->placeGroup = group;
        (*rows)[qsizetype(i)] = row;
    }
}
