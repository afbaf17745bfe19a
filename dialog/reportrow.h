// One row of a report list, ordered as the classic list view sorted its rows.
#ifndef DIALOG_REPORTROW_H
#define DIALOG_REPORTROW_H

#include <QCollatorSortKey>
#include <QStringList>
#include <QTreeWidgetItem>

#include <optional>
#include <vector>

class ReportRow : public QTreeWidgetItem
{
public:
    explicit ReportRow(const QStringList &texts);

    // By the sort column with the locale-aware comparison (an empty text first), then by the
    // list's further columns in column order.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    int compareColumn(const ReportRow &other, int column) const;
    const QCollatorSortKey &sortKey(int column) const;

    // The rows never change their texts: keep them, and each column's collation key once it
    // is first needed, so that sorting many rows costs one key per text, not one per comparison.
    const QStringList texts;
    mutable std::vector<std::optional<QCollatorSortKey>> sortKeys;
};

// The classic list view's comparison of two cell texts: QString::localeAwareCompare, where an
// empty text comes before any other.
int compareRowTexts(const QString &a, const QString &b);

#endif // DIALOG_REPORTROW_H
