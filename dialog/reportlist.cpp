#include "reportlist.h"

#include <QHeaderView>
#include <QMouseEvent>

ReportList::ReportList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    // Rows of one line each: lets the view lay out a hundred thousand rows without measuring.
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(true);
}

void ReportList::addColumn(const QString &text, bool clickable)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, text);
    header()->resizeSection(column, header()->sectionSizeHint(column));
    if (!clickable)
        header()->setSectionsClickable(false);
}

QTreeWidgetItem *ReportList::rowAt(QMouseEvent *event) const
{
    return itemAt(event->position().toPoint());
}

void ReportList::mousePressEvent(QMouseEvent *event)
{
    pressedRow = rowAt(event);
    QTreeWidget::mousePressEvent(event);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click still counts as a press of its own.
    pressedRow = rowAt(event);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void ReportList::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidgetItem *row = rowAt(event);
    const bool click = row && row == pressedRow;
    pressedRow = nullptr;
    QTreeWidget::mouseReleaseEvent(event);
    if (click)
        emit rowClicked(row);
}
