// One row of a report list, ordered as the classic list view sorted its rows.
#ifndef DIALOG_REPORTROW_H
#define DIALOG_REPORTROW_H

#include <QCollatorSortKey>
#include <QList>
#include <QStringList>
#include <QTreeWidgetItem>

#include <optional>
#include <vector>

class ReportRow : public QTreeWidgetItem
{
public:
    enum { Type = QTreeWidgetItem::UserType + 1 };

    explicit ReportRow(const QStringList &texts);

    // The texts are the row's own, not the item's column data: a list of many rows then holds
    // each text once, and making a row takes no per-column storage.
    QVariant data(int column, int role) const override;

    // By the sort column with the locale-aware comparison (an empty text first), then by the
    // list's further columns in column order.
    bool operator<(const QTreeWidgetItem &other) const override;

    // Puts the rows, all of them ReportRows, in the order of sort column 0 over a list of the
    // given number of columns, and notes each row's place among them: when the list sorts them
    // again that way, two rows compare by their places, not by their texts.
    static void presort(QList<QTreeWidgetItem *> *rows, int columns);

private:
    struct SortKey
    {
        bool made = false;
        // None where the locale orders texts by their character codes.
        std::optional<QCollatorSortKey> key;
    };

    const QString &textOf(int column) const;
    int compareColumn(const ReportRow &other, int column) const;
    int compareColumns(const ReportRow &other, int from, int columns) const;
    const SortKey &sortKey(int column) const;

    // The rows never change their texts: keep them, and each column's collation key once it
    // is first needed, so that sorting many rows costs one key per text, not one per comparison;
    // a row that is never sorted makes no keys.
    const QStringList texts;
    mutable std::vector<SortKey> sortKeys;

    // The row's place after presort(): rows of one presort() with equal places compare equal.
    int place = 0;
    int placeColumns = 0;
    unsigned placeGroup = 0;
};

#endif // DIALOG_REPORTROW_H
