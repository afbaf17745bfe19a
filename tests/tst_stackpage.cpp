// The Stack page: which frames become rows, their order and texts, and the list's columns.
#include <QEvent>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "dialog/reportlist.h"
#include "testsupport.h"

namespace {

// Expected "What's This" text of the stack list, compared word for word both after opening and
// after a language change.
const char stackHelp[] = "This is the stack trace that leads to the error. This is only useful for "
                         "technical people like programmers, this information aids in locating "
                         "the source of a bug.";

// Writes the four attributes in a fixed order and pastes each value in unescaped, so callers can
// pass entity or character references that the report parser must resolve, and empty values for
// attributes that are present but blank.
QByteArray frame(const QByteArray &module, const QByteArray &source, const QByteArray &line,
                 const QByteArray &function)
{
    return QByteArray("<stackframe module=\"") + module + "\" source=\"" + source + "\" line=\""
        + line + "\" function=\"" + function + "\"/>";
}

// A frame named by one letter: its four values are that letter followed by the column's number.
QByteArray frame(char name)
{
    // For example, frame('A') gives module "A0", source "A1", line "A2" and function "A3", which
    // row('A') expects to see as "A0|A1|A2|A3".
    const QByteArray n(1, name);
    return frame(n + "0", n + "1", n + "2", n + "3");
}

// Expected text of one row as the tests compare it: the four column texts joined by '|', matching
// the form of shownRows.
QString row(char name)
{
    const QString n = QString(QLatin1Char(name));
    return n + "0|" + n + "1|" + n + "2|" + n + "3";
}

// Keeps the given order, so callers list the expected rows from the top of the list down.
QStringList rows(std::initializer_list<char> names)
{
    QStringList result;
    for (char name : names)
        result.append(row(name));
    return result;
}

// Looks the list up by object name, so it yields null if no child has that name;
// columnTitlesAndHelp checks this before using it.
QTreeWidget *stackList(Form1 *dialog)
{
    return dialog->findChild<QTreeWidget *>(QStringLiteral("stacktrace"));
}

// The fixed size makes header widths comparable between two dialogs, and waiting for exposure lets
// the header lay out its sections before a test measures or clicks them.
void showStackPage(Form1 *dialog)
{
    dialog->resize(800, 600);
    dialog->show();
    dialog->TabWidget2->setCurrentWidget(dialog->tab_4);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

} // namespace

class StackPageTest : public QObject
{
    Q_OBJECT

private slots:
    void framesBecomeRows_data();
    void framesBecomeRows();
    void encodings_data();
    void encodings();
    void rowsHoldOnlyTheFourTexts();
    void manyFramesKeepTheirOrder();
    void columnTitlesAndHelp();
    void titleClickChangesNothing();
    void columnsKeepTheirTitleWidths();
    void languageChangeKeepsRowsAndWidths();
};

// Each row pairs a report document with the rows the list must show, top first; an empty list
// means the Stack page stays empty.
void StackPageTest::framesBecomeRows_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");

    // A report without a stacktrace element, one that is empty and one holding only blanks all
    // give no rows and no error.
    QTest::newRow("no stacktrace") << reportXml("<title>t</title>") << QStringList();
    QTest::newRow("empty stacktrace") << reportXml("<stacktrace/>") << QStringList();
    QTest::newRow("stacktrace of blanks")
        << reportXml("<stacktrace>\n  \n</stacktrace>") << QStringList();
    QTest::newRow("one frame") << reportXml("<stacktrace>" + frame('A') + "</stacktrace>")
                               << rows({'A'});
    // Frames appear in reverse document order: the last frame written is the top row.
    QTest::newRow("last frame on top")
        << reportXml("<stacktrace>" + frame('A') + frame('B') + frame('C') + "</stacktrace>")
        << rows({'C', 'B', 'A'});
    // Frames from every stacktrace are gathered in document order and the whole list is then
    // reversed, so C and D of the later stacktrace sit above B and A, even with another element in
    // between.
    QTest::newRow("later stacktrace above earlier")
        << reportXml("<stacktrace>" + frame('A') + frame('B') + "</stacktrace><key label=\"k\"/>"
                     + "<stacktrace>" + frame('C') + frame('D') + "</stacktrace>")
        << rows({'D', 'C', 'B', 'A'});
    // Identical frames are not merged: each one gives its own row.
    QTest::newRow("equal frames both listed")
        << reportXml("<stacktrace>" + frame('A') + frame('A') + "</stacktrace>")
        << rows({'A', 'A'});

    // A frame lacking any one of the four attributes gives no row; its neighbours do.
    const char *const partial[] = {
        "<stackframe source=\"x\" line=\"1\" function=\"f\"/>",
        "<stackframe module=\"m\" line=\"1\" function=\"f\"/>",
        "<stackframe module=\"m\" source=\"x\" function=\"f\"/>",
        "<stackframe module=\"m\" source=\"x\" line=\"1\"/>",
        "<stackframe/>",
    };
    // Labels for the row names; lacking[i] names what partial[i] leaves out, so the two arrays
    // must stay in the same order.
    const char *const lacking[] = {"module", "source", "line", "function", "all"};
    for (int i = 0; i < 5; ++i) {
        QTest::addRow("frame without %s between two", lacking[i])
            << reportXml("<stacktrace>" + frame('A') + partial[i] + frame('B') + "</stacktrace>")
            << rows({'B', 'A'});
    }

    // An attribute that is present but empty still counts, and gives an empty cell.
    QTest::newRow("empty attribute")
        << reportXml("<stacktrace>" + frame("m.dll", "", "7", "f") + "</stacktrace>")
        << QStringList {"m.dll||7|f"};
    QTest::newRow("all attributes empty")
        << reportXml("<stacktrace>" + frame("", "", "", "") + "</stacktrace>")
        << QStringList {"|||"};
    // The function text is shown as plain characters, so the escaped tags stay visible instead of
    // being rendered as markup.
    QTest::newRow("escaped angle brackets as plain characters") << reportXml(
        "<stacktrace>" + frame("m", "s", "1", "std::vector&lt;int&gt;::at(&lt;b&gt;x&lt;/b&gt;)")
        + "</stacktrace>") << QStringList {"m|s|1|std::vector<int>::at(<b>x</b>)"};
    // Both named entities and decimal or hexadecimal character references are resolved:
    // "&#52;&#x32;" becomes the line "42".
    QTest::newRow("entity and character references resolved")
        << reportXml("<stacktrace>" + frame("a&amp;b", "&quot;q&apos;", "&#52;&#x32;", "f&#xe9;")
                     + "</stacktrace>")
        << QStringList {QString::fromUtf8("a&b|\"q'|42|f\xc3\xa9")};
    // Line is kept as text exactly as written, with blanks, a tab, leading zeros or letters; here
    // the two frames still come out reversed.
    QTest::newRow("line neither parsed nor trimmed")
        << reportXml("<stacktrace>" + frame(" m ", "s&#9;", "007", "f")
                     + frame("m", "s", "n/a", "f") + "</stacktrace>")
        << QStringList {"m|s|n/a|f", " m |s\t|007|f"};
    // Only the frame's own four attributes count; extra attributes, a frame nested inside a frame
    // and text content are ignored, so "in" never appears.
    QTest::newRow("further attributes and children ignored")
        << reportXml("<stacktrace><stackframe extra=\"e\" module=\"m\" source=\"s\" line=\"1\" "
                     "function=\"f\" address=\"0x1\"><stackframe module=\"in\" source=\"in\" "
                     "line=\"in\" function=\"in\"/>text</stackframe></stacktrace>")
        << QStringList {"m|s|1|f"};
    // Text, a comment that holds frame X, a processing instruction and an element of another name
    // between frames are skipped without giving rows.
    QTest::newRow("other nodes between the frames passed over")
        << reportXml("<stacktrace>text" + frame('A') + "<!-- " + frame('X')
                     + " --><?stackframe module=\"p\"?><frame module=\"m\" source=\"s\" line=\"1\" "
                       "function=\"f\"/>"
                     + frame('B') + "</stacktrace>")
        << rows({'B', 'A'});
    // Element names are matched case-sensitively, so only frame A gives a row.
    QTest::newRow("capital letter in the name")
        << reportXml("<stacktrace><Stackframe module=\"m\" source=\"s\" line=\"1\" function=\"f\"/>"
                     "<stackFrame module=\"m\" source=\"s\" line=\"1\" function=\"f\"/>"
                     + frame('A') + "</stacktrace>")
        << rows({'A'});
    QTest::newRow("Stacktrace with a capital")
        << reportXml("<Stacktrace>" + frame('X') + "</Stacktrace>") << QStringList();
    // Frames are taken only from direct children of stacktrace; X inside another element is
    // dropped.
    QTest::newRow("stackframe not a direct child of stacktrace") << reportXml(
        "<stacktrace><thread>" + frame('X') + "</thread>" + frame('A') + "</stacktrace>")
                                                                 << rows({'A'});
    // Stacktrace elements count only as direct children of the root; nested ones give nothing.
    QTest::newRow("stacktrace not a direct child of the root")
        << reportXml("<key label=\"k\"><stacktrace>" + frame('X') + "</stacktrace></key><message>"
                     + "<stacktrace>" + frame('Y') + "</stacktrace></message>")
        << QStringList();
    QTest::newRow("stackframe directly under the root") << reportXml(frame('X')) << QStringList();
    // A document built without reportXml whose root has another name gives no rows at all.
    QTest::newRow("root of another name") << QByteArray(
        "<?xml version=\"1.0\"?><report><stacktrace>" + frame('X') + "</stacktrace></report>")
                                          << QStringList();
    // The default value declared in the document type is applied to the frame that lacks function,
    // so the row shows "unknown".
    QTest::newRow("attribute given by the document's default")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE torvink-exception [<!ATTLIST stackframe "
                      "function CDATA \"unknown\">]><torvink-exception><stacktrace>"
                      "<stackframe module=\"m\" source=\"s\" line=\"1\"/></stacktrace>"
                      "</torvink-exception>")
        << QStringList {"m|s|1|unknown"};
}

// Opens a dialog on each data row's report and compares the list's rows, top first, with the
// expected ones.
void StackPageTest::framesBecomeRows()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);

    const auto dialog = openDialog(xml);
    QCOMPARE(shownRows(stackList(dialog.get())), expected);
}

// The same expected text must come out of the document whatever encoding it declares.
void StackPageTest::encodings_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected");

    // "Übersicht.dll" with the umlaut, a Greek and a CJK function name, an emoji in the source.
    QTest::newRow("UTF-8")
        << reportXml("<stacktrace><stackframe module=\"\xc3\x9c"
                     "bersicht.dll\" source=\"\xf0\x9f\x98\x80.cpp\" line=\"1\" "
                     "function=\"\xce\xb1\xce\xb2::\xe5\x87\xbd\xe6\x95\xb0\"/></stacktrace>")
        << QString::fromUtf8(
               "\xc3\x9c"
               "bersicht.dll|\xf0\x9f\x98\x80.cpp|1|\xce\xb1\xce\xb2::\xe5\x87\xbd\xe6"
               "\x95\xb0");
    // The declared encoding is honoured: each single Latin-1 byte in the attributes, including the
    // line, must reach the list as the character that the UTF-8 expectation spells out.
    QTest::newRow("ISO-8859-1") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<torvink-exception>"
        "<stacktrace><stackframe module=\"\xdc"
        "bersicht.dll\" source=\"gr\xf6\xdf"
        "e.cpp\" line=\"\xb2\" function=\"caf\xe9\"/></stacktrace></torvink-exception>")
                                << QString::fromUtf8("\xc3\x9c"
                                                     "bersicht.dll|gr\xc3\xb6\xc3\x9f"
                                                     "e.cpp|\xc2\xb2|caf\xc3\xa9");
}

void StackPageTest::encodings()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);

    const auto dialog = openDialog(xml);
    // Each encoding row holds exactly one frame, so exactly one row is expected.
    QCOMPARE(shownRows(stackList(dialog.get())), QStringList {expected});
}

// A row is a plain top-level item: no children, no icons in any column, not editable, and no text
// beyond the fourth column (null, not merely empty).
void StackPageTest::rowsHoldOnlyTheFourTexts()
{
    const auto dialog = openDialog(reportXml("<stacktrace>" + frame('A') + "</stacktrace>"));
    const QTreeWidget *list = stackList(dialog.get());
    QCOMPARE(list->topLevelItemCount(), 1);
    const QTreeWidgetItem *item = list->topLevelItem(0);
    QCOMPARE(item->childCount(), 0);
    for (int column = 0; column < 4; ++column)
        QVERIFY(item->icon(column).isNull());
    QVERIFY(!(item->flags() & Qt::ItemIsEditable));
    QVERIFY(item->text(4).isNull());
}

// Expected rows are built with prepend because the list shows the last frame first; line numbers
// such as "10" and "9" would change places under a text sort, so any sorting shows up as a
// mismatch.
void StackPageTest::manyFramesKeepTheirOrder()
{
    // Not reordered by any sort: frame numbers that would sort otherwise as text.
    QByteArray frames;
    QStringList expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray n = QByteArray::number(i);
        frames += frame("m", "s", n, "f");
        expected.prepend(QLatin1String("m|s|") + QLatin1String(n) + QLatin1String("|f"));
    }
    const auto dialog = openDialog(reportXml("<stacktrace>" + frames + "</stacktrace>"));
    QCOMPARE(shownRows(stackList(dialog.get())), expected);
}

// An empty report still builds the list on tab_4 with four titled columns, a visible header, no
// root decoration and expanding size policies both ways.
void StackPageTest::columnTitlesAndHelp()
{
    const auto dialog = openDialog(reportXml(QByteArray()));
    QTreeWidget *list = stackList(dialog.get());
    QVERIFY(list);
    QCOMPARE(list->parentWidget(), dialog->tab_4);
    QCOMPARE(list->columnCount(), 4);
    const QStringList titles {"Module", "Source", "Line", "Function"};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(list->headerItem()->text(column), titles.at(column));
    QCOMPARE(list->whatsThis(), QLatin1String(stackHelp));
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!list->isHeaderHidden());
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(list->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
}

// The three frames are chosen so that sorting by any one column, ascending or descending, would
// give an order other than the shown one.
void StackPageTest::titleClickChangesNothing()
{
    const auto dialog =
        openDialog(reportXml("<stacktrace>" + frame("b", "b", "2", "b") + frame("c", "a", "3", "a")
                             + frame("a", "c", "1", "c") + "</stacktrace>"));
    showStackPage(dialog.get());
    QTreeWidget *list = stackList(dialog.get());
    QHeaderView *header = list->header();
    const QStringList before = shownRows(list);
    QCOMPARE(before, (QStringList {"a|c|1|c", "c|a|3|a", "b|b|2|b"}));

    QVERIFY(!list->isSortingEnabled());
    QVERIFY(!header->sectionsClickable());
    for (int column = 0; column < 4; ++column) {
        // Aims at the middle of each section: its viewport position plus half its width, at half
        // the header's height.
        const QPoint centre(header->sectionViewportPosition(column)
                                + header->sectionSize(column) / 2,
                            header->height() / 2);
        // Two clicks per column cover both sort directions; rows and the absent sort indicator
        // must survive both.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(shownRows(list), before);
        QVERIFY(!header->isSortIndicatorShown());
    }
}

// Compares a dialog with no rows against one whose first row is 400 characters wide in every
// column; both are shown at the same size by showStackPage.
void StackPageTest::columnsKeepTheirTitleWidths()
{
    // No rows, and rows whose every value is far wider than its title.
    const QByteArray wide(400, 'W');
    const auto empty = openDialog(reportXml(QByteArray()));
    const auto filled = openDialog(
        reportXml("<stacktrace>" + frame(wide, wide, wide, wide) + frame('A') + "</stacktrace>"));
    showStackPage(empty.get());
    showStackPage(filled.get());

    const QHeaderView *emptyHeader = stackList(empty.get())->header();
    const QHeaderView *header = stackList(filled.get())->header();
    // Equal widths prove that the contents never widen a column.
    QCOMPARE(sectionWidths(header), sectionWidths(emptyHeader));
    for (int column = 0; column < 3; ++column) {
        // Each of the first three columns stays at the width its title asks for.
        QCOMPARE(header->sectionSize(column), header->sectionSizeHint(column));
        // The user may still drag the borders.
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);
    }
    // Function fills the rest of the list's width, and no more.
    QVERIFY(header->stretchLastSection());
    const QTreeWidget *list = stackList(filled.get());
    QCOMPARE(header->length(), list->viewport()->width());
    QVERIFY(header->sectionSize(3) > header->sectionSizeHint(3));
}

// A language change must retranslate the texts without rebuilding the rows or resetting the
// widths.
void StackPageTest::languageChangeKeepsRowsAndWidths()
{
    const auto dialog =
        openDialog(reportXml("<stacktrace>" + frame('A') + frame('B') + "</stacktrace>"));
    showStackPage(dialog.get());
    QTreeWidget *list = stackList(dialog.get());
    QHeaderView *header = list->header();
    // Widens Module by 37 pixels as a user's drag would, so the width check can tell a kept layout
    // from a reset one.
    header->resizeSection(0, header->sectionSize(0) + 37);
    const QList<int> widths = sectionWidths(header);

    QEvent change(QEvent::LanguageChange);
    // Sends the event straight to the dialog, as the application does when the language changes.
    QCoreApplication::sendEvent(dialog.get(), &change);

    QCOMPARE(shownRows(list), rows({'B', 'A'}));
    // The widened Module column is still 37 pixels wider, and the other widths are unchanged.
    QCOMPARE(sectionWidths(header), widths);
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Function"));
    QCOMPARE(list->whatsThis(), QLatin1String(stackHelp));
}

HARNWICK_TEST_MAIN(StackPageTest)
#include "tst_stackpage.moc"
