// The lists of the report's rows: a tree widget without tree decoration that reports a click
// of any mouse button on a row, as the classic list view did, and has no context menu.
#ifndef DIALOG_REPORTLIST_H
#define DIALOG_REPORTLIST_H

#include <QPointer>
#include <QTreeWidget>

class ReportList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ReportList(QWidget *parent = nullptr);

    // Adds a column titled text, as wide as its title.
    void addColumn(const QString &text);

    // Sets the titles of the first columns, leaving their widths as they are.
    void setColumnTitles(const QStringList &titles);

    // Widens the last column to the widest of its texts over all rows, measured now, once. The
    // column keeps at least that width, still takes the width the list has to spare, and the
    // list asks for the room to show it.
    void fitLastColumnToTexts();

    // As the classic list view: its columns side by side, ten rows high under the titles (140
    // pixels while it has no rows).
    // Qt 6 asks for a fixed 256 by 192 pixels instead, which with the pages' size policies
    // would make the dialog open wider than its 464 by 334.
    QSize sizeHint() const override;

signals:
    // A mouse button, of any kind, was pressed and released over the same row.
    void rowClicked(QTreeWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTreeWidgetItem *rowAt(QMouseEvent *event) const;

    QTreeWidgetItem *pressedRow = nullptr;
    int lastColumnTextsWidth = 0;
};

// A list in the page with the given columns, as the Stack and Modules pages show them: it grows
// with the page, scrolls as needed, and its titles do not sort it.
ReportList *newColumnList(QWidget *page, const char *name, const QStringList &titles);

#endif // DIALOG_REPORTLIST_H
