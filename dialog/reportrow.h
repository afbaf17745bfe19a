// One row of a report list, ordered as the classic list view sorted its rows.
#ifndef DIALOG_REPORTROW_H
#define DIALOG_REPORTROW_H

#include <QTreeWidgetItem>

class ReportRow : public QTreeWidgetItem
{
public:
    explicit ReportRow(const QStringList &texts);

    // By the sort column with the locale-aware comparison (an empty text first), then by the
    // list's further columns in column order.
    bool operator<(const QTreeWidgetItem &other) const override;
};

// The classic list view's comparison of two cell texts.
int compareRowTexts(const QString &a, const QString &b);

#endif // DIALOG_REPORTROW_H
