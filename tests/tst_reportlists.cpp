// What the three report lists share: titles that keep their order under a drag, and rows one
// line tall whose line breaks show as blanks, whatever the first row holds.
#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "testsupport.h"

namespace {

// Three rows in the named list, one of them showing value (written as XML text, references
// allowed) in the list's last column; the others show short one-line texts. The value's row
// is the list's first or its last.
QByteArray threeRows(const QString &name, const QByteArray &value, bool valueFirst)
{
    if (name == QLatin1String("stacktrace")) {
        // The last frame of the report is the top row.
        const QByteArray special =
            "<stackframe module=\"m\" source=\"s\" line=\"1\" function=\"" + value + "\"/>";
        const QByteArray others =
            "<stackframe module=\"m\" source=\"s\" line=\"2\" function=\"f\"/>"
            "<stackframe module=\"m\" source=\"s\" line=\"3\" function=\"g\"/>";
        return reportXml("<stacktrace>" + (valueFirst ? others + special : special + others)
                         + "</stacktrace>");
    }
    if (name == QLatin1String("informations")) {
        // Sorted by label, the value itself, which begins with "two".
        const QByteArray others = valueFirst ? "<key label=\"x1\">1</key><key label=\"x2\">2</key>"
                                             : "<key label=\"a1\">1</key><key label=\"a2\">2</key>";
        return reportXml(others + "<key label=\"" + value + "\">text</key>");
    }
    // Sorted by name.
    return reportXml("<module><name>" + QByteArray(valueFirst ? "a" : "z") + "</name><path>" + value
                     + "</path></module><module><name>m1</name><path>p</path></module>"
                     + "<module><name>m2</name><path>q</path></module>");
}

// The row showing the value in threeRows.
int valueRow(bool valueFirst)
{
    return valueFirst ? 0 : 2;
}

void listsAndLineBreaks()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("lineBreak");
    const struct
    {
        const char *name;
        QByteArray written;
        QString lineBreak;
    } breaks[] = {
        {"line feed", "&#10;", QStringLiteral("\n")},
        {"carriage return", "&#13;", QStringLiteral("\r")},
        {"carriage return and line feed", "&#13;&#10;", QStringLiteral("\r\n")},
        {"line separator", "&#x2028;", QString(QChar(0x2028))},
        {"paragraph separator", "&#x2029;", QString(QChar(0x2029))},
    };
    for (const char *list : {"stacktrace", "informations", "loadedmodules"}) {
        for (const auto &lineBreak : breaks)
            QTest::addRow("%s, %s", list, lineBreak.name)
                << QString::fromLatin1(list) << lineBreak.written << lineBreak.lineBreak;
    }
}

// The heights of every row as the list lays them out.
QList<int> rowHeights(const QTreeWidget *list)
{
    QList<int> heights;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        heights.append(list->visualItemRect(list->topLevelItem(row)).height());
    return heights;
}

// The pixels of one cell as the list paints them.
QImage cellPixels(QTreeWidget *list, int row, int column)
{
    const QRect cell = list->visualRect(list->model()->index(row, column));
    return list->viewport()->grab(cell).toImage();
}

} // namespace

class ReportListsTest : public QObject
{
    Q_OBJECT

private slots:
    void titlesKeepTheirOrderUnderADrag_data();
    void titlesKeepTheirOrderUnderADrag();
    void rowsAreOneLineTall_data();
    void rowsAreOneLineTall();
    void lineBreaksPaintAsBlanks_data();
    void lineBreaksPaintAsBlanks();
    void keyColumnFitsLabelOnOneLine();
};

void ReportListsTest::titlesKeepTheirOrderUnderADrag_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("Stack: Function onto Module") << "stacktrace" << 3 << 0;
    QTest::newRow("Stack: Source onto Function") << "stacktrace" << 1 << 3;
    QTest::newRow("Stack: Line onto Source") << "stacktrace" << 2 << 1;
    QTest::newRow("Stack: Module onto Line") << "stacktrace" << 0 << 2;
    QTest::newRow("Modules: Path onto Name") << "loadedmodules" << 3 << 0;
    QTest::newRow("Modules: Description onto Version") << "loadedmodules" << 2 << 1;
    QTest::newRow("Details: Key to the right") << "informations" << 0 << 0;
}

void ReportListsTest::titlesKeepTheirOrderUnderADrag()
{
    QFETCH(QString, list);
    QFETCH(int, from);
    QFETCH(int, to);
    const auto dialog = openDialog(threeRows(list, "v", true));
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    QHeaderView *header = view->header();
    QVERIFY(!header->sectionsMovable());
    const QStringList rowsBefore = shownRows(view);
    const int last = header->count() - 1;
    const int lastWidth = header->sectionSize(last);

    // Pressed in the middle of one title, moved over the other in steps, and released beyond
    // its middle: far enough for a movable header to take it as a move.
    const int y = header->height() / 2;
    const auto middle = [header](int section) {
        return header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    };
    const int start = middle(from);
    const int end =
        to == from ? start + 3 * header->sectionSize(from) / 4 : middle(to) + (to < from ? -8 : 8);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(start, y));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(header->viewport(), QPoint(start + (end - start) * step / 8, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(end, y));

    for (int visual = 0; visual <= last; ++visual)
        QCOMPARE(header->logicalIndex(visual), visual);
    QCOMPARE(shownRows(view), rowsBefore);
    // The last column still takes the width to spare.
    QCOMPARE(header->sectionSize(last), lastWidth);
    QCOMPARE(header->sectionViewportPosition(last) + lastWidth, view->viewport()->width());
}

void ReportListsTest::rowsAreOneLineTall_data()
{
    listsAndLineBreaks();
}

void ReportListsTest::rowsAreOneLineTall()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, written);
    QFETCH(QString, lineBreak);
    // The height of a row of one line: the same rows with a blank where the line break goes.
    QList<int> oneLine;
    {
        const auto plain = openDialog(threeRows(list, "two lines", true));
        QTreeWidget *view = showList(plain.get(), list);
        QVERIFY(view);
        oneLine = rowHeights(view);
        QCOMPARE(oneLine.size(), 3);
        QCOMPARE(oneLine.count(oneLine.first()), 3);
        QVERIFY(oneLine.first() < 2 * view->fontMetrics().height());
    }
    const auto dialog = openDialog(threeRows(list, "two" + written + "lines", true));
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    QCOMPARE(rowHeights(view), oneLine);
    // The row's own text keeps its line break; only the drawing puts it on one line.
    QCOMPARE(view->topLevelItem(0)->text(view->columnCount() - 1),
             QStringLiteral("two") + lineBreak + QStringLiteral("lines"));
}

void ReportListsTest::lineBreaksPaintAsBlanks_data()
{
    listsAndLineBreaks();
}

void ReportListsTest::lineBreaksPaintAsBlanks()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, written);
    // Further down, under one-line rows, the value is painted whole on its row's one line:
    // exactly as the same words with a blank between them.
    QImage expected;
    {
        const auto plain = openDialog(threeRows(list, "two lines", false));
        QTreeWidget *view = showList(plain.get(), list);
        QVERIFY(view);
        expected = cellPixels(view, valueRow(false), view->columnCount() - 1);
        QVERIFY(!expected.isNull());
    }
    const auto dialog = openDialog(threeRows(list, "two" + written + "lines", false));
    QTreeWidget *view = showList(dialog.get(), list);
    QVERIFY(view);
    const QImage shown = cellPixels(view, valueRow(false), view->columnCount() - 1);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY2(shown == expected, "the cell is not painted as \"two lines\" on one line");
}

void ReportListsTest::keyColumnFitsLabelOnOneLine()
{
    // On one line the label with blanks is the widest; its letters alone are narrower than
    // the other label, and each of its lines far narrower.
    const QString oneLine = QStringLiteral("alpha beta gamma delta epsilon zeta");
    const QByteArray other = "<key label=\"alphabetagammadeltaepsilonzetax\">1</key>";
    int oneLineWidth = 0;
    {
        const auto plain =
            openDialog(reportXml(other + "<key label=\"" + oneLine.toLatin1() + "\">2</key>"));
        QTreeWidget *view = showList(plain.get(), QStringLiteral("informations"));
        QVERIFY(view);
        const QFontMetrics metrics = view->fontMetrics();
        QVERIFY(metrics.horizontalAdvance(oneLine)
                > metrics.horizontalAdvance("alphabetagammadeltaepsilonzetax"));
        oneLineWidth = view->header()->sectionSize(0);
        // The label, not the title, decides the width.
        QVERIFY(oneLineWidth > view->header()->sectionSizeHint(0));
        QVERIFY(oneLineWidth >= metrics.horizontalAdvance(oneLine));
    }
    const auto dialog = openDialog(reportXml(
        other + "<key label=\"alpha&#10;beta&#13;&#10;gamma&#x2028;delta&#x2029;epsilon&#13;zeta\">"
        + "2</key>"));
    QTreeWidget *view = showList(dialog.get(), QStringLiteral("informations"));
    QVERIFY(view);
    QCOMPARE(view->header()->sectionSize(0), oneLineWidth);
}

HARNWICK_TEST_MAIN(ReportListsTest)
#include "tst_reportlists.moc"
