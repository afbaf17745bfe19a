// The Details page: the keys listed by label, their order, and the text a click shows.
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include "images/key.xpm"
#include "testsupport.h"

namespace {

// The whatsThis text the key list must carry, checked both at start-up and after a language
// change.
const char keysHelp[] =
    "This is a list of various keys, their contents are displayed in the right text browser.";

// The label and content are inserted verbatim, so a caller's content may be escaped markup, CDATA
// or real child elements, and each is parsed differently.
QByteArray key(const QByteArray &label, const QByteArray &content)
{
    return "<key label=\"" + label + "\">" + content + "</key>";
}

// The lookup is by object name, so it returns null if no QTreeWidget has that name; headerAndHelp
// checks for that.
QTreeWidget *keyList(Form1 *dialog)
{
    return dialog->findChild<QTreeWidget *>(QStringLiteral("informations"));
}

QTextBrowser *browser(Form1 *dialog)
{
    return dialog->findChild<QTextBrowser *>(QStringLiteral("detailsBrowser"));
}

// Reads the first-column texts in display order, that is, after the list has sorted them.
QStringList labels(const QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result.append(list->topLevelItem(i)->text(0));
    return result;
}

// A failing QVERIFY here returns only from this helper; the calling test then goes on.
void showDetailsPage(Form1 *dialog)
{
    dialog->resize(800, 600);
    dialog->show();
    dialog->TabWidget2->setCurrentWidget(dialog->tab_3);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

// A press and a release of button on the list's viewport, at the given points.
void click(QTreeWidget *list, Qt::MouseButton button, QPoint press, QPoint release)
{
    // Separate press and release let a test begin and end a click on different points, as
    // clicksOnNoRowChangeNothing does.
    QTest::mousePress(list->viewport(), button, {}, press);
    QTest::mouseRelease(list->viewport(), button, {}, release);
}

QPoint rowCentre(QTreeWidget *list, int row)
{
    // The centre is in viewport coordinates, which is where click() sends its events.
    return list->visualItemRect(list->topLevelItem(row)).center();
}

void clickRow(QTreeWidget *list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint centre = rowCentre(list, row);
    click(list, button, centre, centre);
}

void clickHeader(QTreeWidget *list)
{
    // A click in the middle of section 0 toggles the sort order, as headerClicksReverseTheOrder
    // shows.
    QHeaderView *header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                             header->height() / 2));
}

// Whether the words stand in bold in the browser's document.
bool shownInBold(const QTextBrowser *shown, const QString &words)
{
    // The first fragment whose text contains the whole phrase decides. If the phrase is split
    // across fragments, or appears nowhere, the result is false. Example: from escaped "<b>two
    // words</b>" the phrase forms one fragment whose weight is Bold.
    for (QTextBlock block = shown->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().contains(words))
                return fragment.charFormat().fontWeight() >= QFont::Bold;
        }
    }
    return false;
}

} // namespace

// QTest runs each slot ending in _data first and then runs the slot of the same name once per row
// it adds.
class DetailsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keysBecomeRows_data();
    void keysBecomeRows();
    void clickShowsText_data();
    void clickShowsText();
    void headerClicksReverseTheOrder();
    void headerAndHelp();
    void keyWithoutContentEmptiesBrowser();
    void sameLabelsShowTheirOwnTexts();
    void rightClickShowsText();
    void clicksOnNoRowChangeNothing_data();
    void clicksOnNoRowChangeNothing();
    void arrowKeysLeaveBrowser();
    void sameRowAgainKeepsScrollPosition();
    void sameRowAfterFollowedLink_data();
    void sameRowAfterFollowedLink();
    void sameRowAfterAnchorInItsText();
    void browserTakesSpareWidth();
    void keyColumnFitsWidestLabel_data();
    void keyColumnFitsWidestLabel();
    void languageChangeKeepsRowsAndText();
};

// The orders below are those of an English locale, whatever the environment says.
void DetailsPageTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void DetailsPageTest::keysBecomeRows_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");

    // A report with no key elements gives an empty list.
    QTest::newRow("no keys") << reportXml("<title>t</title>") << QStringList();
    QTest::newRow("one key") << reportXml(key("OS", "Windows")) << QStringList {"OS"};
    // Key elements without a label attribute, including one whose attribute is spelled "lable",
    // produce no row; only a and b remain.
    QTest::newRow("key without label between two") << reportXml(
        key("b", "1") + "<key>no label</key><key lable=\"x\">typo</key>" + key("a", "2"))
                                                   << QStringList {"a", "b"};
    // An empty label still makes a row, and it sorts before any letter.
    QTest::newRow("empty label first")
        << reportXml(key("b", "1") + key("", "2") + key("a", "3")) << QStringList {"", "a", "b"};
    QTest::newRow("label without content") << reportXml("<key label=\"k\"/>") << QStringList {"k"};
    // Rows with duplicate labels are both kept.
    QTest::newRow("two with one label")
        << reportXml(key("x", "1") + key("a", "2") + key("x", "3") + key("z", "4"))
        << QStringList {"a", "x", "x", "z"};
    // By character codes "Banana" would come first, since 'B' is 0x42 and 'a' is 0x61; the locale
    // puts it between apple and cherry.
    QTest::newRow("locale order, not character codes")
        << reportXml(key("cherry", "1") + key("apple", "2") + key("Banana", "3"))
        << QStringList {"apple", "Banana", "cherry"};
    // Äpfel comes before apple because at the third letter f sorts before p, with the accent
    // ignored at that level. été sorts among the e words, before Zebra.
    QTest::newRow("accents by the locale")
        << reportXml(key("apple", "1") + key("\xc3\x84pfel", "2") + key("Zebra", "3")
                     + key("\xc3\xa9t\xc3\xa9", "4"))
        << QStringList {QString::fromUtf8("\xc3\x84pfel"), "apple",
                        QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "Zebra"};
    // The leading space puts " b" before "a ", which happens only if labels are left untrimmed.
    QTest::newRow("labels not trimmed")
        << reportXml(key(" b", "1") + key("a ", "2")) << QStringList {" b", "a "};
    // Element names are case-sensitive, so <Key> gives no row.
    QTest::newRow("Key with a capital")
        << reportXml("<Key label=\"x\">1</Key>" + key("a", "2")) << QStringList {"a"};
    // A key inside another element, here stacktrace, gives no row.
    QTest::newRow("key inside stacktrace")
        << reportXml("<stacktrace>" + key("x", "1") + "</stacktrace>" + key("a", "2"))
        << QStringList {"a"};
    QTest::newRow("key inside key")
        << reportXml("<key label=\"outer\">" + key("inner", "1") + "</key>")
        << QStringList {"outer"};
    // The same key under a root named report gives no rows at all.
    QTest::newRow("root of another name")
        << QByteArray("<?xml version=\"1.0\"?><report>" + key("x", "1") + "</report>")
        << QStringList();
    // The internal DTD gives <key>1</key> the default label "unnamed", which then sorts after b.
    QTest::newRow("label given by the document's default")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE torvink-exception [<!ATTLIST key label "
                      "CDATA \"unnamed\">]><torvink-exception><key>1</key>"
                      + key("b", "2") + "</torvink-exception>")
        << QStringList {"b", "unnamed"};
}

void DetailsPageTest::keysBecomeRows()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);

    // Every row must carry no icon and no children, and the browser stays empty until a row is
    // clicked.
    const auto dialog = openDialog(xml);
    QTreeWidget *list = keyList(dialog.get());
    QCOMPARE(labels(list), expected);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QVERIFY(list->topLevelItem(i)->icon(0).isNull());
        QCOMPARE(list->topLevelItem(i)->childCount(), 0);
    }
    QVERIFY(browser(dialog.get())->toPlainText().isEmpty());
}

void DetailsPageTest::clickShowsText_data()
{
    // Each row gives the raw XML content of one key, its expected plain text, whether "two words"
    // is bold, and the block count.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("blocks");

    QTest::newRow("plain") << QByteArray("Windows 10") << "Windows 10" << false << 1;
    // Escaped markup and CDATA both arrive as the text "<b>two words</b>", which is shown
    // formatted. A real <b> child adds only its text, not bold.
    QTest::newRow("escaped markup formatted")
        << QByteArray("&lt;b&gt;two words&lt;/b&gt;") << "two words" << true << 1;
    QTest::newRow("CDATA markup formatted")
        << QByteArray("<![CDATA[<b>two words</b>]]>") << "two words" << true << 1;
    QTest::newRow("real child element plain")
        << QByteArray("<b>two words</b>") << "two words" << false << 1;
    // A '<' with no tag after it, or a lone '>' and '&', is shown as written.
    QTest::newRow("less-than without greater-than plain")
        << QByteArray("one &lt; two") << "one < two" << false << 1;
    QTest::newRow("lone greater-than and ampersand plain")
        << QByteArray("a &gt; b &amp;&amp; c") << "a > b && c" << false << 1;
    // Four lines make four blocks, including the empty third one, so line breaks are kept as they
    // are.
    QTest::newRow("several lines plain") << QByteArray("line one\nline two\n\nline four")
                                         << "line one\nline two\n\nline four" << false << 4;
    // Text in nested elements is joined in document order, and the comment adds nothing.
    QTest::newRow("text of nested elements joined")
        << QByteArray("a<x>b<y>c</y></x><!-- no -->d") << "abcd" << false << 1;
    QTest::newRow("non-ASCII") << QByteArray("\xc3\x9c"
                                             "bersicht \xe2\x82\xac \xf0\x9f\x98\x80")
                               << QString::fromUtf8("\xc3\x9c"
                                                    "bersicht \xe2\x82\xac \xf0\x9f\x98\x80")
                               << false << 1;
    // Leading and trailing blanks are kept.
    QTest::newRow("blanks kept") << QByteArray("  x  ") << "  x  " << false << 1;
}

void DetailsPageTest::clickShowsText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, plainText);
    QFETCH(bool, bold);
    QFETCH(int, blocks);

    // The label contains é, so the row must show non-ASCII labels decoded.
    const auto dialog = openDialog(reportXml(key("k\xc3\xa9y", content)));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QCOMPARE(labels(list), QStringList {QString::fromUtf8("k\xc3\xa9y")});
    clickRow(list, 0);

    const QTextBrowser *shown = browser(dialog.get());
    QCOMPARE(shown->toPlainText(), plainText);
    QCOMPARE(shownInBold(shown, QStringLiteral("two words")), bold);
    QCOMPARE(shown->document()->blockCount(), blocks);
}

void DetailsPageTest::headerClicksReverseTheOrder()
{
    const auto dialog =
        openDialog(reportXml(key("cherry", "c") + key("apple", "a") + key("Banana", "b")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QHeaderView *header = list->header();

    const QStringList ascending {"apple", "Banana", "cherry"};
    const QStringList descending {"cherry", "Banana", "apple"};
    QCOMPARE(labels(list), ascending);
    // Before any click, the sort indicator is already shown on section 0 in ascending order.
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(list);
    QCOMPARE(labels(list), descending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(header->isSortIndicatorShown());

    clickHeader(list);
    QCOMPARE(labels(list), ascending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The rows keep their own texts whatever the order.
    clickHeader(list);
    // After the third header click the order is descending, so row 0 is cherry, whose text is "c".
    clickRow(list, 0);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("c"));
}

void DetailsPageTest::headerAndHelp()
{
    const auto dialog = openDialog(reportXml(key("a", "1")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QVERIFY(list);
    // The list must sit directly on tab_3, the page showDetailsPage makes current.
    QCOMPARE(list->parentWidget(), dialog->tab_3);
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Key"));
    QCOMPARE(list->whatsThis(), QLatin1String(keysHelp));
    QVERIFY(browser(dialog.get())->whatsThis().isEmpty());
    QVERIFY(!list->rootIsDecorated());
    QVERIFY(list->allColumnsShowFocus());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);

    // The header shows the key icon beside the title.
    const QIcon icon = list->headerItem()->icon(0);
    QVERIFY(!icon.isNull());
    const QPixmap keyPixmap(key_xpm);
    // Rendering the icon at the XPM's own size keeps scaling out of the image comparison.
    QCOMPARE(icon.pixmap(keyPixmap.size()).toImage(), keyPixmap.toImage());

    // The user cannot drag the section's border.
    QHeaderView *header = list->header();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
    const int width = header->sectionSize(0);
    // Presses on the last pixel of section 0, where a resize handle would be, and drags 30 px
    // left. In Fixed mode the width must not change.
    const QPoint border(header->sectionViewportPosition(0) + width - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), border - QPoint(30, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border - QPoint(30, 0));
    QCOMPARE(header->sectionSize(0), width);
}

void DetailsPageTest::keyWithoutContentEmptiesBrowser()
{
    // A key with no content must empty the browser rather than leave b's text shown.
    const auto dialog = openDialog(reportXml("<key label=\"a\"/>" + key("b", "text of b")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QCOMPARE(labels(list), (QStringList {"a", "b"}));

    clickRow(list, 1);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of b"));
    clickRow(list, 0);
    QVERIFY(browser(dialog.get())->toPlainText().isEmpty());
    clickRow(list, 1);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of b"));
}

void DetailsPageTest::sameLabelsShowTheirOwnTexts()
{
    const auto dialog =
        openDialog(reportXml(key("same", "first") + key("", "no label") + key("same", "second")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    // The empty label sorts first, while the two "same" rows may come in either order.
    QCOMPARE(labels(list), (QStringList {"", "same", "same"}));

    QStringList seen;
    for (int row = 0; row < 3; ++row) {
        clickRow(list, row);
        seen.append(browser(dialog.get())->toPlainText());
    }
    QCOMPARE(seen.at(0), QStringLiteral("no label"));
    // Since the "same" rows may come in either order, only the set of their texts is compared,
    // after sorting.
    seen.removeFirst();
    seen.sort();
    QCOMPARE(seen, (QStringList {"first", "second"}));
}

void DetailsPageTest::rightClickShowsText()
{
    const auto dialog = openDialog(reportXml(key("a", "text of a") + key("b", "text of b")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());

    // Right and middle buttons show a row's text just as the left button does.
    clickRow(list, 1, Qt::RightButton);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of b"));
    clickRow(list, 0, Qt::MiddleButton);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of a"));
    clickRow(list, 1, Qt::LeftButton);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of b"));
}

void DetailsPageTest::clicksOnNoRowChangeNothing_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("pressRow"); // -1: below the rows
    QTest::addColumn<int>("releaseRow");

    const QByteArray twoKeys = key("a", "text of a") + key("b", "text of b");
    // With an empty list there is nothing clicked first, so the browser must stay empty.
    QTest::newRow("empty list") << QByteArray() << -1 << -1;
    QTest::newRow("below the rows") << twoKeys << -1 << -1;
    QTest::newRow("pressed on a row, released below") << twoKeys << 0 << -1;
    QTest::newRow("pressed below, released on a row") << twoKeys << -1 << 0;
    // Released on the row that the setup did not click: showing the release row's text shows.
    QTest::newRow("pressed on one row, released on another") << twoKeys << 1 << 0;
}

void DetailsPageTest::clicksOnNoRowChangeNothing()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, pressRow);
    QFETCH(int, releaseRow);

    const auto dialog = openDialog(reportXml(keys));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QTextBrowser *shown = browser(dialog.get());
    QString before;
    // With two rows, b's text is shown first so that any change made by the clicks below would be
    // seen.
    if (list->topLevelItemCount() > 1) {
        clickRow(list, 1);
        before = shown->toPlainText();
        QCOMPARE(before, QStringLiteral("text of b"));
    }

    // A point 5 px above the viewport's bottom lies below both rows in the 800 by 600 dialog.
    const QPoint belowRows(10, list->viewport()->height() - 5);
    // Both buttons are tried in turn, and neither may change the shown text.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        click(list, button, pressRow < 0 ? belowRows : rowCentre(list, pressRow),
              releaseRow < 0 ? belowRows : rowCentre(list, releaseRow));
        QCOMPARE(shown->toPlainText(), before);
    }
}

void DetailsPageTest::arrowKeysLeaveBrowser()
{
    const auto dialog = openDialog(
        reportXml(key("a", "text of a") + key("b", "text of b") + key("c", "text of c")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    clickRow(list, 0);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of a"));
    list->setFocus();

    // The arrow keys move the current item, but the browser keeps a's text. Space and Return do
    // not show the current row's text either.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of a"));
}

void DetailsPageTest::sameRowAgainKeepsScrollPosition()
{
    QByteArray longText;
    // Three hundred lines give the browser a vertical scroll range at this dialog size, which the
    // QVERIFY after it checks.
    for (int i = 0; i < 300; ++i)
        longText += "line " + QByteArray::number(i) + '\n';
    const auto dialog = openDialog(reportXml(key("long", longText) + key("short", "s")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QTextBrowser *shown = browser(dialog.get());

    clickRow(list, 0);
    QCOMPARE(shown->toPlainText(), QString::fromLatin1(longText));
    QScrollBar *bar = shown->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);

    // Clicking the shown row again, with either button, must not reset the scroll position.
    clickRow(list, 0);
    QCOMPARE(shown->toPlainText(), QString::fromLatin1(longText));
    QCOMPARE(bar->value(), scrolled);
    clickRow(list, 0, Qt::RightButton);
    QCOMPARE(bar->value(), scrolled);

    // Another key and back shows the text from its top.
    clickRow(list, 1);
    clickRow(list, 0);
    QCOMPARE(bar->value(), 0);
}

void DetailsPageTest::sameRowAfterFollowedLink_data()
{
    QTest::addColumn<QByteArray>("linkedPage"); // empty: no such file
    QTest::addColumn<QString>("shownByLink");

    QTest::newRow("document not found") << QByteArray() << "";
    QTest::newRow("document found") << QByteArray("<p>the other page</p>") << "the other page";
}

void DetailsPageTest::sameRowAfterFollowedLink()
{
    QFETCH(QByteArray, linkedPage);
    QFETCH(QString, shownByLink);

    // The browser looks for the linked page in the working directory.
    ReportFolder folder(reportXml(
        key("linked", "see &lt;a href=\"elsewhere.html\"&gt;more&lt;/a&gt;") + key("other", "o")));
    // Without linkedPage, no elsewhere.html exists, and the browser finds no document.
    if (!linkedPage.isEmpty())
        folder.write(QStringLiteral("elsewhere.html"), linkedPage);
    Form1 dialog;
    showDetailsPage(&dialog);
    QTreeWidget *list = keyList(&dialog);
    QTextBrowser *shown = browser(&dialog);
    clickRow(list, 0);
    QCOMPARE(shown->toPlainText(), QStringLiteral("see more"));

    QTextCursor link = shown->document()->find(QStringLiteral("more"));
    QVERIFY(!link.isNull());
    // Moves the cursor one character into "more" so that its rectangle lies on the link text and
    // the click follows the link.
    link.setPosition(link.selectionStart() + 1);
    if (linkedPage.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "QTextBrowser: No document for elsewhere.html");
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(link).center());
    // The source becomes the link's target even when no file exists; the shown text is then empty.
    QCOMPARE(shown->source(), QUrl(QStringLiteral("elsewhere.html")));
    QCOMPARE(shown->toPlainText(), shownByLink);

    // The browser no longer holds the key's text, so the same key shows it again.
    clickRow(list, 0);
    QCOMPARE(shown->toPlainText(), QStringLiteral("see more"));
    clickRow(list, 0, Qt::RightButton);
    QCOMPARE(shown->toPlainText(), QStringLiteral("see more"));
}

void DetailsPageTest::sameRowAfterAnchorInItsText()
{
    // The escaped HTML holds a link to #end, then 150 lines each ending in a break, then the
    // anchor "end" followed by END MARK.
    QByteArray text = "&lt;a href=\"#end\"&gt;jump to end&lt;/a&gt;&lt;br&gt;";
    for (int i = 1; i <= 150; ++i)
        text += "line " + QByteArray::number(i) + "&lt;br&gt;";
    text += "&lt;a name=\"end\"&gt;&lt;/a&gt;END MARK";
    const auto dialog = openDialog(reportXml(key("anchored", text) + key("other", "o")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QTextBrowser *shown = browser(dialog.get());
    clickRow(list, 0);
    QVERIFY(shown->toPlainText().endsWith(QLatin1String("END MARK")));
    QScrollBar *bar = shown->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    QTextCursor link = shown->document()->find(QStringLiteral("jump to end"));
    QVERIFY(!link.isNull());
    link.setPosition(link.selectionStart() + 1);
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(link).center());
    // The anchor's line stands at the top, or the text is scrolled as far as it goes.
    QTRY_VERIFY(bar->value() > 0);
    const int scrolled = bar->value();
    QVERIFY(scrolled > bar->maximum() / 2);
    // Following an in-page anchor keeps the same document, so the text still starts with the link.
    QVERIFY(shown->toPlainText().startsWith(QLatin1String("jump to end")));

    // The browser still holds the key's text: the same key leaves it where it is.
    clickRow(list, 0);
    QCOMPARE(bar->value(), scrolled);
    clickRow(list, 0, Qt::RightButton);
    QCOMPARE(bar->value(), scrolled);
    QVERIFY(shown->toPlainText().endsWith(QLatin1String("END MARK")));
}

void DetailsPageTest::browserTakesSpareWidth()
{
    const auto dialog = openDialog(reportXml(key("Operating system", "Windows")));
    showDetailsPage(dialog.get());
    const QTreeWidget *list = keyList(dialog.get());
    const QTextBrowser *shown = browser(dialog.get());
    QCOMPARE(shown->parentWidget(), dialog->tab_3);
    QVERIFY2(
        shown->width() > list->width(),
        qPrintable(QStringLiteral("browser %1, list %2").arg(shown->width()).arg(list->width())));
    QVERIFY(shown->x() > list->x());
    // The key column fills the list's width.
    QCOMPARE(list->header()->length(), list->viewport()->width());
}

void DetailsPageTest::keyColumnFitsWidestLabel_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("widest");
    QTest::addColumn<bool>("scrolls");

    // More rows than a view measures by itself, the widest one sorting last.
    QByteArray many;
    // The labels run from k0000 to k1099; padding to four digits keeps their locale order numeric.
    for (int i = 0; i < 1100; ++i)
        many += key("k" + QByteArray::number(i).rightJustified(4, '0'), "t");
    // The prefix k9999 sorts after k1099, so the widest label is the last row.
    const QString wideLast = QStringLiteral(
        "k9999 the widest label of all, which sorts last, after eleven hundred others");
    QTest::newRow("1,101 keys, the widest last")
        << many + key(wideLast.toUtf8(), "t") << wideLast << false;

    // Wider than the list may ask to be.
    const QString long210 =
        QStringLiteral("A label of two hundred and ten characters ").repeated(5);
    QCOMPARE(long210.size(), 210);
    QTest::newRow("one label of 210 characters")
        << key("a", "t") + key(long210.toUtf8(), "t") << long210 << true;
}

void DetailsPageTest::keyColumnFitsWidestLabel()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, widest);
    QFETCH(bool, scrolls);

    const auto dialog = openDialog(reportXml(keys));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    QHeaderView *header = list->header();
    QScrollBar *bar = list->horizontalScrollBar();
    // The widest label is last in both cases; in the second, "a" is a prefix of nothing longer and
    // sorts before "A label…".
    QTreeWidgetItem *row = list->topLevelItem(list->topLevelItemCount() - 1);
    QCOMPARE(row->text(0), widest);

    // Wide enough that the label is not cut: its advance, and the room the row's cell asks for.
    const int advance = list->fontMetrics().horizontalAdvance(widest);
    const int width = header->sectionSize(0);
    QVERIFY2(width >= advance,
             qPrintable(QStringLiteral("column %1, label %2").arg(width).arg(advance)));
    QVERIFY(width >= list->sizeHintForIndex(list->indexFromItem(row)).width());
    QVERIFY(width >= header->sectionSizeHint(0));
    QVERIFY(width >= list->viewport()->width());

    // The list asks for room up to 36 lines, not more.
    const int line = list->fontMetrics().height();
    // The width the list asks for is capped at 36 line heights plus a frame on each side. Whether
    // the 210-character label makes the list scroll is given by the row's scrolls value.
    QVERIFY(list->sizeHint().width() <= 36 * line + 2 * list->frameWidth());
    QTRY_COMPARE(bar->isVisible(), scrolls);
    if (!scrolls) {
        // The list itself is as wide as the label, and the column fills it.
        QCOMPARE(width, list->viewport()->width());
        return;
    }

    // The label's end comes into sight at the end of the scroll bar.
    QVERIFY(bar->maximum() > 0);
    // With the bar at zero the row starts at the left edge. At the bar's maximum, the label's and
    // the section's right ends meet the viewport's right edge.
    QCOMPARE(list->visualItemRect(row).left(), 0);
    bar->setValue(bar->maximum());
    QCOMPARE(list->visualItemRect(row).right(), list->viewport()->width() - 1);
    QCOMPARE(header->sectionViewportPosition(0) + width, list->viewport()->width());

    // Given more room than the label needs, the column takes it all; given less again, it
    // keeps the label's width.
    dialog->resize(advance + 1000, 600);
    list->setMinimumWidth(advance + 400);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(header->sectionSize(0), list->viewport()->width());
    list->setMinimumWidth(0);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(header->sectionSize(0), width);
}

void DetailsPageTest::languageChangeKeepsRowsAndText()
{
    const auto dialog = openDialog(reportXml(key("b", "text of b") + key("a", "text of a")));
    showDetailsPage(dialog.get());
    QTreeWidget *list = keyList(dialog.get());
    // The rows sort to a, b, so row 1 shows b's text.
    clickRow(list, 1);

    QEvent change(QEvent::LanguageChange);
    // The LanguageChange event goes straight to the dialog. Rows, the shown text, the header
    // title, the icon and the help text must all survive it.
    QCoreApplication::sendEvent(dialog.get(), &change);

    QCOMPARE(labels(list), (QStringList {"a", "b"}));
    QCOMPARE(browser(dialog.get())->toPlainText(), QStringLiteral("text of b"));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Key"));
    QVERIFY(!list->headerItem()->icon(0).isNull());
    QCOMPARE(list->whatsThis(), QLatin1String(keysHelp));
}

HARNWICK_TEST_MAIN(DetailsPageTest)
#include "tst_detailspage.moc"
