// The Modules page: which module elements become rows, their texts and order, the list's
// columns; and the row comparison that orders the report lists.
#include <QApplication>
#include <QCollator>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "dialog/reportrow.h"
#include "testsupport.h"

namespace {

// The What's This text the module list must have, the same as the stack list's, as
// columnTitlesAndHelp checks.
const char modulesHelp[] = "This is the stack trace that leads to the error. This is only useful "
                           "for technical people like programmers, this information aids in "
                           "locating the source of a bug.";

// Builds one module element whose four children are always present, in the order name, version,
// description, path; module("a") has an empty version, description and path and shows as the row
// "a|||".
QByteArray module(const QByteArray &name, const QByteArray &version = {},
                  const QByteArray &description = {}, const QByteArray &path = {})
{
    return "<module><name>" + name + "</name><version>" + version + "</version><description>"
        + description + "</description><path>" + path + "</path></module>";
}

// Found by object name; it is null if the dialog has no such list.
QTreeWidget *moduleList(Form1 *dialog)
{
    return dialog->findChild<QTreeWidget *>(QStringLiteral("loadedmodules"));
}

// The dialog is shown at a fixed size on the modules tab so that header geometry and clicks work
// on laid-out widgets.
void showModulesPage(Form1 *dialog)
{
    dialog->resize(800, 600);
    dialog->show();
    dialog->TabWidget2->setCurrentWidget(dialog->tab_5);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

int sign(int value)
{
    // Reduces any compare result to -1, 0 or 1, since localeAwareCompare may give any negative or
    // positive number.
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Texts that collate differently from their character codes, or alike though they differ.
QStringList collationSamples()
{
    // "same" appears twice so equal texts are compared too, and "same " differs from them only by
    // a trailing blank.
    QStringList samples {"",
                         "a",
                         "A",
                         "b",
                         "B",
                         "c",
                         "C",
                         "z",
                         "Z",
                         "ab",
                         "aB",
                         "Ab",
                         "abc",
                         "abd",
                         "a b",
                         "a-b",
                         "a_b",
                         "a.b",
                         "a,b",
                         " a",
                         "a ",
                         "  ",
                         "\t",
                         "-",
                         "_",
                         ".",
                         "!",
                         "~",
                         "#",
                         "@",
                         "1",
                         "2",
                         "9",
                         "10",
                         "010",
                         "1.10",
                         "1.9",
                         "2.0.0.1",
                         "kernel32.dll",
                         "Kernel32.dll",
                         "KERNEL32.DLL",
                         "ntdll.dll",
                         "Qt5Core.dll",
                         "qt5core.dll",
                         "QtCore4.dll",
                         "C:\\Windows\\System32",
                         "c:\\windows\\system32",
                         "C:/Windows",
                         "same",
                         "same",
                         "same "};
    const char *const utf8[] = {
        "\xc3\xa9",  // é
        "e\xcc\x81", // e + combining acute: the same letter, decomposed
        "e",
        "E",
        "\xc3\x89",     // É
        "\xc3\xa4pfel", // äpfel
        "\xc3\x84pfel", // Äpfel
        "apfel",
        "Apfel",
        "\xc3\x9f", // ß
        "ss",
        "SS",
        "\xc3\xb8", // ø
        "o",
        "\xc3\xb6", // ö
        "\xc5\x93", // œ
        "oe",
        "\xce\xb1\xce\xb2",         // αβ
        "\xce\x91",                 // Α
        "\xd0\x96",                 // Ж
        "\xe5\x87\xbd\xe6\x95\xb0", // 函数
        "\xe3\x82\xa2",             // ア
        "\xef\xbd\xb1",             // half-width ｱ
        "\xef\xbc\xa1",             // full-width Ａ
        "\xef\xbf\xbd",             // replacement character
        "\xee\x80\x80",             // a private-use character
        "\xf0\x9f\x98\x80",         // an emoji, beyond the basic plane
        "\xf0\x9d\x90\x80",         // mathematical bold A, beyond the basic plane
        "\xc2\xa0",                 // no-break space
        "\xe2\x80\x8b",             // zero-width space
    };
    // The decoded samples follow the ASCII ones.
    for (const char *text : utf8)
        samples.append(QString::fromUtf8(text));
    return samples;
}

// The texts of the first columns columns of row, for comparing against whole expected rows.
QStringList rowTexts(const QTreeWidgetItem *row, int columns)
{
    QStringList texts;
    for (int column = 0; column < columns; ++column)
        texts.append(row->text(column));
    return texts;
}

// Every pair of single-column rows: ReportRow orders them as localeAwareCompare orders their texts.
void checkPairsAgainstLocaleAwareCompare(const QList<QTreeWidgetItem *> &rows)
{
    // Every ordered pair, each row with itself included, so n² comparisons; where
    // localeAwareCompare gives 0, as for a row with itself or the two "same" rows, neither row may
    // be less than the other.
    for (const QTreeWidgetItem *a : rows) {
        for (const QTreeWidgetItem *b : rows) {
            const int expected = sign(QString::localeAwareCompare(a->text(0), b->text(0)));
            // The comparison goes through the item's virtual operator<, that is, through
            // ReportRow.
            const bool less = *a < *b;
            QVERIFY2(
                less == (expected < 0),
                qPrintable(QStringLiteral("\"%1\" < \"%2\": rows say %3, localeAwareCompare %4")
                               .arg(a->text(0), b->text(0))
                               .arg(less)
                               .arg(expected)));
        }
    }
}

} // namespace

class ModulesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void modulesBecomeRows_data();
    void modulesBecomeRows();
    void rowOrder_data();
    void rowOrder();
    void columnTitlesAndHelp();
    void titleClickChangesNothing();
    void columnsKeepTheirTitleWidths();
    void languageChangeKeepsRows();

    void rowComparisonMatchesLocaleAwareCompare_data();
    void rowComparisonMatchesLocaleAwareCompare();
    void rowComparisonBreaksTiesByLaterColumns();
    void presortKeepsTiesAndGroups();
    void sortedRowsMatchLocaleAwareSort();
};

// The orders below are those of an English locale, whatever the environment says.
void ModulesPageTest::initTestCase()
{
    // A fixed English locale so that the expected row orders hold; cleanup restores it after each
    // function because rowComparisonMatchesLocaleAwareCompare sets other locales.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ModulesPageTest::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ModulesPageTest::modulesBecomeRows_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Each expected row is the module's four column texts joined by "|", in the order the list
    // shows them.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no modules") << reportXml("<title>t</title>") << QStringList();
    QTest::newRow("one module")
        << reportXml(module("kernel32.dll", "10.0", "Windows NT BASE API", "C:\\Windows\\k.dll"))
        << QStringList {"kernel32.dll|10.0|Windows NT BASE API|C:\\Windows\\k.dll"};
    QTest::newRow("children in any order")
        << reportXml("<module><path>p</path><description>d</description><name>n</name>"
                     "<version>v</version></module>")
        << QStringList {"n|v|d|p"};
    // The empty element and the name of a single blank both sort ahead of "a", and a missing child
    // shows as an empty text.
    QTest::newRow("empty module first")
        << reportXml(module("a", "1", "d", "p") + "<module/>" + module(" ", "2"))
        << QStringList {"|||", " |2||", "a|1|d|p"};
    QTest::newRow("only other children")
        << reportXml("<module><file>f</file>text<!-- c --></module>") << QStringList {"|||"};
    // When a child name repeats, the last one counts, even when it is empty.
    QTest::newRow("two name children: the last counts")
        << reportXml("<module><name>first</name><version>1</version><name>second</name></module>")
        << QStringList {"second|1||"};
    QTest::newRow("second name empty")
        << reportXml("<module><name>first</name><name/><path>p</path></module>")
        << QStringList {"|||p"};
    // Child names are matched with case: Name and VERSION are passed over.
    QTest::newRow("Name with a capital passed over")
        << reportXml("<module><Name>N</Name><VERSION>V</VERSION><version>v</version></module>")
        << QStringList {"|v||"};
    // A processing instruction whose target is version supplies the version text, 1.2 here.
    QTest::newRow("processing instruction named version")
        << reportXml("<module><name>m</name><?version 1.2?></module>") << QStringList {"m|1.2||"};
    // A module at any depth, inside a stack trace, a key or another module, becomes a row of its
    // own, and the rows stay flat; the outer module keeps its own name and description, not those
    // of the modules inside it.
    QTest::newRow("module inside stacktrace, key and another module")
        << reportXml("<stacktrace>" + module("in-stack") + "</stacktrace><key label=\"k\">"
                     + module("in-key") + "</key><module><name>outer</name><deps>"
                     + module("deep", "3") + "</deps>" + module("inner", "2")
                     + "<description>od</description></module>")
        << QStringList {"deep|3||", "in-key|||", "in-stack|||", "inner|2||", "outer||od|"};
    // The root's name does not matter, and neither does whether the root is itself a module.
    QTest::newRow("root of another name")
        << QByteArray("<?xml version=\"1.0\"?><crash><modules>" + module("b") + "</modules>"
                      + module("a") + "</crash>")
        << QStringList {"a|||", "b|||"};
    QTest::newRow("the root element itself a module") << QByteArray(
        "<?xml version=\"1.0\"?><module><name>root</name>" + module("child") + "</module>")
                                                      << QStringList {"child|||", "root|||"};
    // With a default namespace every element is namespaced, so nothing counts as a module and no
    // rows appear.
    QTest::newRow("default namespace on the root")
        << QByteArray("<?xml version=\"1.0\"?><torvink-exception xmlns=\"urn:torvink\">"
                      + module("a") + "</torvink-exception>")
        << QStringList();
    // A prefixed module is passed over, yet children of a plain module are read by their local
    // name even with a prefix.
    QTest::newRow("prefixed namespace")
        << reportXml("<m:module xmlns:m=\"urn:m\"><name>a</name></m:module>" + module("b"))
        << QStringList {"b|||"};
    QTest::newRow("namespaced children still read by name")
        << reportXml("<module xmlns:m=\"urn:m\"><m:name>n</m:name></module>")
        << QStringList {"n|||"};
    // The description is the text of all its descendants, with entities, CDATA and character
    // references resolved; comments and processing instructions add nothing.
    QTest::newRow("description: text alone")
        << reportXml("<module><name>m</name><description>one <b>two</b><!-- no --> "
                     "&amp;<![CDATA[ <three> ]]>&#x34;<?pi five?></description></module>")
        << QStringList {"m||one two & <three> 4|"};
    // An entity declared in the document's own DTD is expanded in the text.
    QTest::newRow("entity from the document's declaration")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE torvink-exception [<!ENTITY corp "
                      "\"Torvink &amp; Co\">]><torvink-exception><module><name>m</name>"
                      "<description>by &corp;.</description></module></torvink-exception>")
        << QStringList {"m||by Torvink & Co.|"};
    // Blanks, tabs and line breaks stay exactly as written.
    QTest::newRow("blanks and line breaks kept")
        << reportXml(module(" lead", "trail ", "\n two\nlines \n", "\tp"))
        << QStringList {" lead|trail |\n two\nlines \n|\tp"};
    QTest::newRow("UTF-8") << reportXml(
        module("\xc3\x9c"
               "bersicht.dll",
               "\xe2\x85\xa1", "\xe5\x87\xbd\xe6\x95\xb0 \xf0\x9f\x98\x80", "C:\\\xc3\x84\\x"))
                           << QStringList {QString::fromUtf8(
                                  "\xc3\x9c"
                                  "bersicht.dll|\xe2\x85\xa1|\xe5\x87\xbd\xe6\x95\xb0 "
                                  "\xf0\x9f\x98\x80|C:\\\xc3\x84\\x")};
    // Decoded by the declared encoding, the row matches the same texts written as UTF-8.
    QTest::newRow("ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<torvink-exception>"
                      + module("\xdc"
                               "bersicht.dll",
                               "\xb2", "caf\xe9", "C:\\\xc4\\x")
                      + "</torvink-exception>")
        << QStringList {QString::fromUtf8("\xc3\x9c"
                                          "bersicht.dll|\xc2\xb2|caf\xc3\xa9|C:\\\xc3\x84\\x")};
}

void ModulesPageTest::modulesBecomeRows()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);

    const auto dialog = openDialog(xml);
    QTreeWidget *list = moduleList(dialog.get());
    QCOMPARE(shownRows(list), expected);
    // No row has children: each list stays flat.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->childCount(), 0);
}

void ModulesPageTest::rowOrder_data()
{
    QTest::addColumn<QByteArray>("modules");
    QTest::addColumn<QStringList>("expected");

    // In the English locale letters compare before case, and a small letter comes before its
    // capital: "alpha" before "Alpha", "base" before "Core".
    QTest::newRow("small b before capital C") << module("Core") + module("base") + module("Alpha")
            + module("alpha") << QStringList {"alpha|||", "Alpha|||", "base|||", "Core|||"};
    // "Zebra" comes before "zlib.dll" because e sorts before l; case only decides among otherwise
    // equal texts.
    QTest::newRow("letters before their case") << module("zlib.dll") + module("Zebra")
            + module("apple") << QStringList {"apple|||", "Zebra|||", "zlib.dll|||"};
    QTest::newRow("accents by the locale")
        << module("Ende") + module("elf") + module("\xc3\xa9lan")
        << QStringList {QString::fromUtf8("\xc3\xa9lan|||"), "elf|||", "Ende|||"};
    // Digits compare as text, and the small form comes first among otherwise equal names.
    QTest::newRow("digits as text") << module("Qt6Core") + module("Qt5Core") + module("qt5core")
                                    << QStringList {"qt5core|||", "Qt5Core|||", "Qt6Core|||"};
    // An empty name comes first, then a blank one, then punctuation, then letters.
    QTest::newRow("empty name before all") << module("a") + module(" ") + module("") + module("!")
                                           << QStringList {"|||", " |||", "!|||", "a|||"};
    // Ties on the name fall to the version, compared as text: "1" < "10" < "2".
    QTest::newRow("same name: by version, as text")
        << module("m", "2") + module("m", "10") + module("m", "1") + module("l", "9")
        << QStringList {"l|9||", "m|1||", "m|10||", "m|2||"};
    // Further ties fall to the description, an empty one first, and then to the path.
    QTest::newRow("same name and version: by description, then path") << module("m", "1", "y", "p")
            + module("m", "1", "x", "q") + module("m", "1", "x", "p")
            + module("m", "1", "", "z") << QStringList {"m|1||z", "m|1|x|p", "m|1|x|q", "m|1|y|p"};
}

void ModulesPageTest::rowOrder()
{
    QFETCH(QByteArray, modules);
    QFETCH(QStringList, expected);

    const auto dialog = openDialog(reportXml(modules));
    QCOMPARE(shownRows(moduleList(dialog.get())), expected);
}

void ModulesPageTest::columnTitlesAndHelp()
{
    const auto dialog = openDialog(reportXml(QByteArray()));
    QTreeWidget *list = moduleList(dialog.get());
    QVERIFY(list);
    QCOMPARE(list->parentWidget(), dialog->tab_5);
    // Four titled columns, and no rows for a report without modules.
    QCOMPARE(list->columnCount(), 4);
    const QStringList titles {"Name", "Version", "Description", "Path"};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(list->headerItem()->text(column), titles.at(column));
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(list->whatsThis(), QLatin1String(modulesHelp));
    const auto *stack = dialog->findChild<QTreeWidget *>(QStringLiteral("stacktrace"));
    QCOMPARE(list->whatsThis(), stack->whatsThis());
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(list->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
}

void ModulesPageTest::titleClickChangesNothing()
{
    // Rows come sorted a, b, c; each title is clicked twice, which would reverse any order that a
    // clickable header sorted.
    const auto dialog = openDialog(reportXml(module("b", "1", "z", "y") + module("c", "0", "x", "x")
                                             + module("a", "2", "y", "z")));
    showModulesPage(dialog.get());
    QTreeWidget *list = moduleList(dialog.get());
    QHeaderView *header = list->header();
    const QStringList before {"a|2|y|z", "b|1|z|y", "c|0|x|x"};
    QCOMPARE(shownRows(list), before);
    QVERIFY(!header->isSortIndicatorShown());
    QVERIFY(!header->sectionsClickable());

    for (int column = 0; column < 4; ++column) {
        const QPoint centre(header->sectionViewportPosition(column)
                                + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(shownRows(list), before);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(shownRows(list), before);
        QVERIFY(!header->isSortIndicatorShown());
    }
}

void ModulesPageTest::columnsKeepTheirTitleWidths()
{
    // Texts of 400 letters in every column must not widen any column: the widths must match those
    // of a dialog without rows.
    const QByteArray wide(400, 'W');
    const auto empty = openDialog(reportXml(QByteArray()));
    const auto filled = openDialog(reportXml(module(wide, wide, wide, wide) + module("a")));
    showModulesPage(empty.get());
    showModulesPage(filled.get());

    const QHeaderView *header = moduleList(filled.get())->header();
    QCOMPARE(sectionWidths(header), sectionWidths(moduleList(empty.get())->header()));
    for (int column = 0; column < 3; ++column) {
        // The first three columns keep the width their titles ask for and can be resized by hand.
        QCOMPARE(header->sectionSize(column), header->sectionSizeHint(column));
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);
    }
    // Path fills the rest of the list's width.
    QVERIFY(header->stretchLastSection());
    const QTreeWidget *list = moduleList(filled.get());
    // The header spans the whole viewport, so the last column has grown past its title width.
    QCOMPARE(header->length(), list->viewport()->width());
    QVERIFY(header->sectionSize(3) > header->sectionSizeHint(3));
}

void ModulesPageTest::languageChangeKeepsRows()
{
    const auto dialog = openDialog(reportXml(module("b") + module("a")));
    QTreeWidget *list = moduleList(dialog.get());
    // A LanguageChange retranslates the dialog; the rows, the last title and the help must still
    // be there afterwards.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(dialog.get(), &change);
    QCOMPARE(shownRows(list), (QStringList {"a|||", "b|||"}));
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Path"));
    QCOMPARE(list->whatsThis(), QLatin1String(modulesHelp));
}

void ModulesPageTest::rowComparisonMatchesLocaleAwareCompare_data()
{
    QTest::addColumn<QLocale>("locale");

    // Each locale is checked against localeAwareCompare under that same default, so no fixed order
    // is needed; "system" depends on the environment, and C is included.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("system") << QLocale::system();
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden);
    QTest::newRow("C") << QLocale::c();
}

void ModulesPageTest::rowComparisonMatchesLocaleAwareCompare()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);

    QList<QTreeWidgetItem *> rows;
    // Rows outside a tree have no owner, so the guard deletes them on every exit, the early return
    // and failing checks included.
    const auto deleteRows = qScopeGuard([&rows] { qDeleteAll(rows); });
    for (const QString &text : collationSamples())
        rows.append(new ReportRow({text}));
    checkPairsAgainstLocaleAwareCompare(rows);
    // The second stage runs only if the first passed, so a failure is not reported twice.
    if (QTest::currentTestFailed())
        return;

    // Put in order beforehand, the rows compare by their places: in the same order.
    ReportRow::presort(&rows, 1);
    // After presort the texts must not decrease under localeAwareCompare, and the pairs must still
    // match it.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(QString::localeAwareCompare(rows.at(i - 1)->text(0), rows.at(i)->text(0)) <= 0);
    checkPairsAgainstLocaleAwareCompare(rows);
}

void ModulesPageTest::rowComparisonBreaksTiesByLaterColumns()
{
    // Each row is strictly less than the next: ties on a column fall to the next one, an empty
    // text comes first in each column, "1.10" before "1.9" as text, and "b" before "B".
    const QList<QStringList> ordered {
        {"", "", "", ""},     {"", "", "", "b"},    {"", "a", "", ""},    {"a", "", "", ""},
        {"a", "1", "d", "p"}, {"a", "1", "d", "q"}, {"a", "1", "e", "a"}, {"a", "1.10", "", ""},
        {"a", "1.9", "", ""}, {"a", "2", "", ""},   {"b", "", "", ""},    {"B", "", "", ""},
        {"c", "", "", ""},
    };
    QList<QTreeWidgetItem *> rows;
    const auto deleteRows = qScopeGuard([&rows] { qDeleteAll(rows); });
    for (const QStringList &texts : ordered)
        rows.append(new ReportRow(texts));
    // Row i is less than row j exactly when i < j: 13 rows, 169 checks.
    const auto checkPairs = [&rows, &ordered] {
        for (int i = 0; i < rows.size(); ++i) {
            for (int j = 0; j < rows.size(); ++j) {
                QVERIFY2((*rows.at(i) < *rows.at(j)) == (i < j),
                         qPrintable(ordered.at(i).join('|') + " vs " + ordered.at(j).join('|')));
            }
        }
    };
    checkPairs();
    if (QTest::currentTestFailed())
        return;

    // Shuffled, then put in order beforehand.
    std::reverse(rows.begin(), rows.end());
    // Reversing gives the indexes 12 down to 0; rotating by 5 then gives 7, 6, 5, 4, 3, 2, 1, 0,
    // 12, 11, 10, 9, 8.
    std::rotate(rows.begin(), rows.begin() + 5, rows.end());
    // Presort over all four columns must restore exactly the ordered list.
    ReportRow::presort(&rows, 4);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rowTexts(rows.at(i), 4), ordered.at(i));
    checkPairs();
}

void ModulesPageTest::presortKeepsTiesAndGroups()
{
    // Rows of two texts in a list of one column, as the key list holds them: equal labels stay
    // in their order and compare equal, whatever their second texts.
    QTreeWidget list;
    list.setColumnCount(1);
    QList<QTreeWidgetItem *> rows {new ReportRow({"b", "1"}), new ReportRow({"a", "2"}),
                                   new ReportRow({"a", "1"}), new ReportRow({"", "3"})};
    list.addTopLevelItems(rows);
    // With one column counted, only the labels decide: the empty label comes first, and the two
    // "a" rows keep their input order, "2" before "1".
    ReportRow::presort(&rows, 1);
    QCOMPARE(rowTexts(rows.at(0), 2), (QStringList {"", "3"}));
    QCOMPARE(rowTexts(rows.at(1), 2), (QStringList {"a", "2"}));
    QCOMPARE(rowTexts(rows.at(2), 2), (QStringList {"a", "1"}));
    QCOMPARE(rowTexts(rows.at(3), 2), (QStringList {"b", "1"}));
    QVERIFY(!(*rows.at(1) < *rows.at(2)));
    QVERIFY(!(*rows.at(2) < *rows.at(1)));
    QVERIFY(*rows.at(0) < *rows.at(1));
    QVERIFY(*rows.at(2) < *rows.at(3));
    QVERIFY(!(*rows.at(3) < *rows.at(2)));

    // A row that was not put in order with them compares by its texts.
    ReportRow other({"Aa", "0"});
    // "Aa" falls after the "a" rows and before "b" when compared by its text.
    QVERIFY(*rows.at(2) < other);
    QVERIFY(other < *rows.at(3));
    QVERIFY(!(other < *rows.at(1)));

    // The list's own sort, descending as after a click on the title.
    list.sortItems(0, Qt::DescendingOrder);
    QStringList labels;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        labels.append(list.topLevelItem(i)->text(0));
    // Descending puts b first and the empty label last, with both "a" rows between them.
    QCOMPARE(labels, (QStringList {"b", "a", "a", ""}));
    list.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(list.topLevelItem(0)->text(0), QString());
    QCOMPARE(list.topLevelItem(3)->text(0), QStringLiteral("b"));
}

void ModulesPageTest::sortedRowsMatchLocaleAwareSort()
{
    // In a list as the dialog sorts it, with ties on the first column broken by the second.
    const QStringList samples = collationSamples();
    QTreeWidget list;
    list.setColumnCount(2);
    QList<QStringList> expected;
    for (int i = 0; i < samples.size(); ++i) {
        // The second column is the samples in reverse order, so even the duplicate "same" labels
        // get different second texts.
        const QStringList texts {samples.at(i), samples.at(samples.size() - 1 - i)};
        list.addTopLevelItem(new ReportRow(texts));
        expected.append(texts);
    }
    // The expected order uses the same rule as the dialog: localeAwareCompare on the first text,
    // then on the second.
    std::stable_sort(
        expected.begin(), expected.end(), [](const QStringList &a, const QStringList &b) {
            const int first = QString::localeAwareCompare(a.at(0), b.at(0));
            return first != 0 ? first < 0 : QString::localeAwareCompare(a.at(1), b.at(1)) < 0;
        });
    // The list sorts through ReportRow's comparison on column 0.
    list.sortItems(0, Qt::AscendingOrder);

    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list.topLevelItem(i);
        const QStringList &want = expected.at(i);
        // Rows that compare equal in both columns may stand in either order.
        QCOMPARE(QString::localeAwareCompare(item->text(0), want.at(0)), 0);
        QCOMPARE(QString::localeAwareCompare(item->text(1), want.at(1)), 0);
    }
}

HARNWICK_TEST_MAIN(ModulesPageTest)
#include "tst_modulespage.moc"
