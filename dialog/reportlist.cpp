#include "reportlist.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "singlelinedelegate.h"
#include "sizepolicy.h"

ReportList::ReportList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    // Rows of one line each: lets the view lay out a hundred thousand rows without measuring.
    // The first row gives the height of all, so no cell may break into lines.
    setUniformRowHeights(true);
    setItemDelegate(new SingleLineDelegate(this));
    // The titles keep their order, as the classic header's did: Qt 6 lets a tree view's titles
    // be dragged into another order, and then another column would stretch.
    header()->setSectionsMovable(false);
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

void ReportList::fitLastColumnToTexts()
{
    const int column = columnCount() - 1;
    if (column < 0)
        return;
    // One advance per text finds the widest; only that row's cell is asked for its size,
    // margins and all. A view measures about a thousand rows by itself, not all of them.
    const QFontMetrics metrics = fontMetrics();
    QTreeWidgetItem *widest = nullptr;
    int widestAdvance = -1;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = topLevelItem(row);
        const int advance =
            metrics.horizontalAdvance(SingleLineDelegate::singleLine(item->text(column)));
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = item;
        }
    }
    lastColumnTextsWidth = widest ? sizeHintForIndex(indexFromItem(widest, column)).width() : 0;
    // The stretched last section keeps the width it is given as its least: wider than the
    // list, it scrolls.
    QHeaderView *titles = header();
    titles->resizeSection(column, qMax(titles->sectionSizeHint(column), lastColumnTextsWidth));
    updateGeometry();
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
    const int last = columnCount() - 1;
    for (int column = 0; column <= last; ++column) {
        int columnWidth = titles->sectionSizeHint(column);
        if (column == last)
            columnWidth = qMax(columnWidth, lastColumnTextsWidth);
        width += columnWidth;
    }
    // At that height more rows than ten bring the vertical scroll bar, which takes its width
    // from the columns.
    if (topLevelItemCount() > 10)
        width += verticalScrollBar()->sizeHint().width();
    // A label of a thousand characters must not make the dialog wider than the screen.
    const int line = fontMetrics().height();
    width = qMin(width, 36 * line);
    // Ten rows, or for a list without rows the classic 140 pixels; the dialog takes its first
    // size while the lists are still empty.
    const int rows = topLevelItemCount() > 0 ? 10 * sizeHintForRow(0) : 140;
    const int frame = 2 * frameWidth();
    return QSize(width + frame, titles->sizeHint().height() + rows + frame);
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
