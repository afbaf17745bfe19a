#include "reportlist.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "sizepolicy.h"

ReportList::ReportList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    // Rows of one line each: lets the view lay out a hundred thousand rows without measuring.
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    // No context menu, and none offered on their behalf: the dialog would answer a right click
    // with a "What's This?" menu that takes the release, so the click would show nothing.
    setContextMenuPolicy(Qt::PreventContextMenu);
    header()->setContextMenuPolicy(Qt::PreventContextMenu);
}

void ReportList::addColumn(const QString &text)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, text);
    header()->resizeSection(column, header()->sectionSizeHint(column));
}

void ReportList::setColumnTitles(const QStringList &titles)
{
    for (int column = 0; column < titles.size(); ++column)
        headerItem()->setText(column, titles.at(column));
}

ReportList *newColumnList(QWidget *page, const char *name, const QStringList &titles)
{
    auto *list = new ReportList(page);
    list->setObjectName(QLatin1String(name));
    for (const QString &title : titles)
        list->addColumn(title);
    list->header()->setSectionsClickable(false);
    applySizePolicy(list, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

QSize ReportList::sizeHint() const
{
    const QHeaderView *titles = header();
    int width = 0;
    for (int column = 0; column < columnCount(); ++column) {
        int columnWidth = titles->sectionSizeHint(column);
        if (widthFitsTexts)
            columnWidth = qMax(columnWidth, sizeHintForColumn(column));
        width += columnWidth;
    }
    // A label of a thousand characters must not make the dialog wider than the screen.
    const int line = fontMetrics().height();
    width = qMin(width, 36 * line);
    const int rowHeight = topLevelItemCount() > 0 ? sizeHintForRow(0) : titles->sizeHint().height();
    const int frame = 2 * frameWidth();
    return QSize(width + frame, titles->sizeHint().height() + 10 * rowHeight + frame);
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
