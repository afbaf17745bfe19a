// The dialog's frame and the About and Information pages: widgets, layout, texts and the reading
// of the report's title and message.
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QTreeWidget>

#include "dialog/reportlist.h"
#include "testsupport.h"

namespace {

// Joins the build-supplied TEST_CATALOGUE_DIR, the given base name and the .qm suffix, so
// catalogue("german") gives a path ending in "/german.qm" that QTranslator::load can read.
QString catalogue(const char *name)
{
    return QStringLiteral(TEST_CATALOGUE_DIR "/") + QLatin1String(name) + QStringLiteral(".qm");
}

// Whether some text of the document is shown bold, or italic.
bool hasFormat(const QTextDocument *document, bool bold)
{
    // A fragment is a run of text sharing one character format, so checking each fragment of every
    // block covers all the text without going character by character.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Whitespace-only fragments are skipped so that a formatted blank or line break
            // between words does not count as bold or italic text.
            if (it.fragment().text().trimmed().isEmpty())
                continue;
            // The flag picks the test. For bold, any weight from QFont::Bold upward counts, so
            // heavier weights such as Black pass too. Otherwise only the italic flag is read.
            if (bold ? format.fontWeight() >= QFont::Bold : format.fontItalic())
                return true;
        }
    }
    return false;
}

QString shownAs(const QTextBrowser *browser)
{
    // Two passes over the document, one per style, folded into one of the four words used in the
    // "shown" column of titleAndMessage_data; a message with one bold word and nothing italic
    // gives "bold".
    const bool bold = hasFormat(browser->document(), true);
    const bool italic = hasFormat(browser->document(), false);
    return bold && italic ? QStringLiteral("bold italic")
        : bold            ? QStringLiteral("bold")
        : italic          ? QStringLiteral("italic")
                          : QStringLiteral("plain");
}

// How many pixels of the image have exactly the given colour.
int pixelsOf(const QImage &image, QRgb colour)
{
    // Converting first makes pixel() return every colour in the same ARGB layout whatever the
    // source format was, so equality with the given QRgb compares like with like, alpha included.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            count += pixels.pixel(x, y) == colour;
    }
    return count;
}

// The opaque colour that the image has most often.
QRgb commonestColour(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // Only fully opaque pixels are counted, so a transparent background can never be the
            // answer.
            if (qAlpha(pixels.pixel(x, y)) == 255)
                ++counts[pixels.pixel(x, y)];
        }
    }
    // QRgb 0 has alpha 0, so it never appears in counts and counts.value(0) is 0; any counted
    // colour beats it, and an image with no opaque pixel returns 0.
    QRgb commonest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // With a strict comparison, a tie keeps whichever colour came first in QHash order, and
        // that order is not specified.
        if (it.value() > counts.value(commonest))
            commonest = it.key();
    }
    return commonest;
}

// A picture of the program, read from its own file.
QImage ownPicture(const QString &fileName)
{
    // A file that cannot be read gives a null 0x0 image, which the size check in iconsAtOwnSize
    // then reports.
    return QImage(QStringLiteral(TEST_DATA_DIR "/../images/") + fileName);
}

// Which of red, green and blue the opaque pixels of the image hold the most of.
QString dominantChannel(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    // The sums are 64-bit so that adding up to 255 per pixel over a large image cannot overflow.
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            if (qAlpha(pixel) != 255)
                continue;
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    // Red needs to beat both other channels strictly. Otherwise green wins only if it is above
    // blue, so a green-blue tie, or an image with no opaque pixel (all sums 0), gives "blue".
    return red > green && red > blue ? QStringLiteral("red")
        : green > blue               ? QStringLiteral("green")
                                     : QStringLiteral("blue");
}

// The text the Information page is expected to show, in italic, when the report has no usable
// message element.
const char defaultMessage[] = "sorry, no more informations for this exception";

} // namespace

// Each private slot is one test. A slot ending in _data fills a table with addColumn and newRow,
// and QtTest runs the slot of the same name once per row, which reads the row back with QFETCH.
class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void objectName_data();
    void objectName();
    void members_data();
    void members();
    void layouts_data();
    void layouts();
    void mainGrid_data();
    void mainGrid();
    void pages();
    void frameWidgets();
    void sizeRule_data();
    void sizeRule();
    void iconsAtOwnSize_data();
    void iconsAtOwnSize();
    void closing_data();
    void closing();
    void tabOrder();
    void destruction();
    void whatsThis();
    void titleAndMessage_data();
    void titleAndMessage();
    void aboutPage();
    void languageChangeAgain_data();
    void languageChangeAgain();
};

void TestDialog::objectName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("objectName");

    // A null QByteArray stands for no name: objectName then passes nullptr, and the dialog falls
    // back to the name "Form1".
    QTest::newRow("null name") << QByteArray() << "Form1";
    QTest::newRow("given name") << QByteArray("reportDialog") << "reportDialog";
}

void TestDialog::objectName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, objectName);

    // The folder object lives until the end of the test, while the dialog is built with its own
    // constructor rather than through openDialog.
    ReportFolder folder(reportXml(""));
    // name is declared before dialog, so the buffer behind name.constData() outlives the dialog.
    Form1 dialog(nullptr, name.isNull() ? nullptr : name.constData());
    QCOMPARE(dialog.objectName(), objectName);
    // Built with a null parent, the dialog is neither modal nor parented.
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.parentWidget(), nullptr);
}

void TestDialog::members_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    // Each row gives a child's objectName, a class it must inherit, and its direct parent widget:
    // either the dialog or one of the pages tab to tab_6.
    QTest::newRow("title") << "title"
                           << "QLabel"
                           << "Form1";
    QTest::newRow("pixmapTorvink") << "pixmapTorvink"
                                   << "QLabel"
                                   << "Form1";
    QTest::newRow("textLabel1_3") << "textLabel1_3"
                                  << "QLabel"
                                  << "Form1";
    QTest::newRow("reportError") << "reportError"
                                 << "QPushButton"
                                 << "Form1";
    QTest::newRow("closeButton") << "closeButton"
                                 << "QPushButton"
                                 << "Form1";
    QTest::newRow("TabWidget2") << "TabWidget2"
                                << "QTabWidget"
                                << "Form1";
    QTest::newRow("line1") << "line1"
                           << "QFrame"
                           << "Form1";
    QTest::newRow("message_2") << "message_2"
                               << "QTextBrowser"
                               << "tab";
    QTest::newRow("message") << "message"
                             << "QTextBrowser"
                             << "tab_2";
    QTest::newRow("informations") << "informations"
                                  << "QTreeWidget"
                                  << "tab_3";
    QTest::newRow("detailsBrowser") << "detailsBrowser"
                                    << "QTextBrowser"
                                    << "tab_3";
    QTest::newRow("stacktrace") << "stacktrace"
                                << "QTreeWidget"
                                << "tab_4";
    QTest::newRow("loadedmodules") << "loadedmodules"
                                   << "QTreeWidget"
                                   << "tab_5";
    QTest::newRow("bugReport") << "bugReport"
                               << "QTextBrowser"
                               << "tab_6";
}

void TestDialog::members()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);

    auto dialog = openDialog(reportXml(""));
    // findChildren searches the whole tree, so expecting exactly one match also proves that the
    // name is unique in the dialog.
    const QList<QWidget *> found = dialog->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    // inherits() accepts subclasses too; on failure the actual class name is printed as the
    // message.
    QVERIFY2(found.first()->inherits(className.toLatin1()),
             found.first()->metaObject()->className());
    QCOMPARE(found.first()->parentWidget()->objectName(), parentName);
}

void TestDialog::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("margin");

    // The dialog's own grid has margins of 4, each page's grid has margins of 2, and all of them
    // use a spacing of 2.
    QTest::newRow("Form1Layout") << "Form1Layout"
                                 << "Form1" << 4;
    QTest::newRow("tabLayout") << "tabLayout"
                               << "tab" << 2;
    QTest::newRow("tabLayout_2") << "tabLayout_2"
                                 << "tab_2" << 2;
    QTest::newRow("tabLayout_3") << "tabLayout_3"
                                 << "tab_3" << 2;
    QTest::newRow("tabLayout_4") << "tabLayout_4"
                                 << "tab_4" << 2;
    QTest::newRow("tabLayout_5") << "tabLayout_5"
                                 << "tab_5" << 2;
    QTest::newRow("tabLayout_6") << "tabLayout_6"
                                 << "tab_6" << 2;
}

void TestDialog::layouts()
{
    QFETCH(QString, name);
    QFETCH(QString, owner);
    QFETCH(int, margin);

    auto dialog = openDialog(reportXml(""));
    auto *grid = dialog->findChild<QGridLayout *>(name);
    QVERIFY(grid);
    QCOMPARE(grid->parentWidget()->objectName(), owner);
    // This proves the grid is the layout installed on its owner, not just some layout object
    // parented to it.
    QCOMPARE(grid->parentWidget()->layout(), grid);
    QCOMPARE(grid->contentsMargins(), QMargins(margin, margin, margin, margin));
    QCOMPARE(grid->horizontalSpacing(), 2);
    QCOMPARE(grid->verticalSpacing(), 2);
}

void TestDialog::mainGrid_data()
{
    QTest::addColumn<QString>("name");
    // The QRect only carries four numbers: x is the column, y the row, width the column span and
    // height the row span. QRect(1, 0, 3, 1) means row 0, columns 1 to 3.
    QTest::addColumn<QRect>("cells"); // column, row, columns, rows

    QTest::newRow("pixmapTorvink") << "pixmapTorvink" << QRect(0, 0, 1, 1);
    QTest::newRow("title") << "title" << QRect(1, 0, 3, 1);
    QTest::newRow("line1") << "line1" << QRect(0, 1, 4, 1);
    QTest::newRow("TabWidget2") << "TabWidget2" << QRect(0, 2, 4, 1);
    QTest::newRow("textLabel1_3") << "textLabel1_3" << QRect(0, 3, 2, 1);
    QTest::newRow("reportError") << "reportError" << QRect(2, 3, 1, 1);
    QTest::newRow("closeButton") << "closeButton" << QRect(3, 3, 1, 1);
}

void TestDialog::mainGrid()
{
    QFETCH(QString, name);
    QFETCH(QRect, cells);

    auto dialog = openDialog(reportXml(""));
    auto *grid = dialog->findChild<QGridLayout *>("Form1Layout");
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->columnCount(), 4);
    // Together with the 4x4 size, a count of 7 means the grid holds the seven listed widgets and
    // no other item.
    QCOMPARE(grid->count(), 7);
    auto *widget = dialog->findChild<QWidget *>(name);
    const int index = grid->indexOf(widget);
    QVERIFY(index >= 0);
    int row, column, rows, columns;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // getItemPosition returns the row first, so the values are packed back into the table's
    // column-first order before comparing.
    QCOMPARE(QRect(column, row, columns, rows), cells);
    // An empty alignment lets each widget fill its whole cell instead of sitting at its size hint
    // inside it.
    QCOMPARE(grid->itemAt(index)->alignment(), Qt::Alignment());
    QCOMPARE(grid->rowStretch(row), 0);
    QCOMPARE(grid->columnStretch(column), 0);
}

void TestDialog::pages()
{
    auto dialog = openDialog(reportXml(""));
    QTabWidget *tabs = dialog->TabWidget2;
    const QStringList names {"tab", "tab_2", "tab_3", "tab_4", "tab_5", "tab_6"};
    // The labels carry & mnemonics, except the last page's, which has none.
    const QStringList labels {"&About", "&Information", "&Details", "&Stack", "&Modules", "Report"};
    QCOMPARE(tabs->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), names.at(i));
        QCOMPARE(tabs->tabText(i), labels.at(i));
    }
    // The About page is current right after opening, which sizeRule relies on for the Report
    // button being hidden.
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabPosition(), QTabWidget::North);
    QCOMPARE(tabs->tabShape(), QTabWidget::Rounded);

    // One browser in the single cell of each of the first two pages.
    for (const char *name : {"message_2", "message"}) {
        auto *browser = dialog->findChild<QTextBrowser *>(name);
        // qobject_cast yields null when the page's layout is not a grid, and the QVERIFY stops the
        // test before that null is used.
        auto *grid = qobject_cast<QGridLayout *>(browser->parentWidget()->layout());
        QVERIFY(grid);
        QCOMPARE(grid->count(), 1);
        int row, column, rows, columns;
        grid->getItemPosition(grid->indexOf(browser), &row, &column, &rows, &columns);
        QCOMPARE(QRect(column, row, columns, rows), QRect(0, 0, 1, 1));
        QVERIFY(browser->isEnabled());
        QVERIFY(browser->isReadOnly());
        QCOMPARE(browser->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(browser->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
        QCOMPARE(browser->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(browser->sizePolicy().verticalStretch(), 0);
        QCOMPARE(browser->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(browser->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }
}

void TestDialog::frameWidgets()
{
    auto dialog = openDialog(reportXml(""));

    QVERIFY(dialog->isSizeGripEnabled());
    QCOMPARE(dialog->minimumSize(), QSize(0, 0));
    QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // Close being the default button is what lets Return close the dialog in the closing test.
    QVERIFY(dialog->closeButton->isDefault());
    QVERIFY(!dialog->reportError->isDefault());
    QCOMPARE(dialog->closeButton->text(), QStringLiteral("&Close"));
    QCOMPARE(dialog->reportError->text(), QStringLiteral("&Report"));
    for (QPushButton *button : {dialog->reportError, dialog->closeButton}) {
        QVERIFY(!button->icon().isNull());
        // availableSizes lists only the sizes the icon holds as real images, so 22x22 must be one
        // of them, not a scaled result.
        QVERIFY(button->icon().availableSizes().contains(QSize(22, 22)));
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // The green tick sends, the red cross closes.
    QCOMPARE(dominantChannel(dialog->reportError->icon().pixmap(22, 22).toImage()),
             QStringLiteral("green"));
    QCOMPARE(dominantChannel(dialog->closeButton->icon().pixmap(22, 22).toImage()),
             QStringLiteral("red"));

    // The picture is 151x89, drawn scaled to the label, and the label's fixed policy keeps the
    // label from growing or shrinking in the grid.
    QCOMPARE(dialog->pixmapTorvink->pixmap().size(), QSize(151, 89));
    QVERIFY(dialog->pixmapTorvink->hasScaledContents());
    QCOMPARE(dialog->pixmapTorvink->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(dialog->pixmapTorvink->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    QCOMPARE(dialog->title->font().pointSize(), 16);
    QVERIFY(dialog->title->wordWrap());
    // The alignment is tested as a bit mask because it may also carry horizontal flags.
    QVERIFY(dialog->title->alignment() & Qt::AlignTop);

    QCOMPARE(dialog->textLabel1_3->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dialog->textLabel1_3->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QVERIFY(dialog->textLabel1_3->alignment() & Qt::AlignVCenter);
    QVERIFY(!dialog->textLabel1_3->text().isEmpty());

    QCOMPARE(dialog->TabWidget2->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(dialog->TabWidget2->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);

    QCOMPARE(dialog->line1->frameShape(), QFrame::HLine);
    QCOMPARE(dialog->line1->frameShadow(), QFrame::Sunken);

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Torvink.Exception"));
}

void TestDialog::sizeRule_data()
{
    // An empty name means no translator is installed; "wide" is a catalogue whose Close text is
    // long.
    QTest::addColumn<QString>("catalogueName"); // "" for none

    QTest::newRow("built-in texts") << "";
    QTest::newRow("long button text") << "wide";
}

void TestDialog::sizeRule()
{
    QFETCH(QString, catalogueName);

    QTranslator translator;
    if (!catalogueName.isEmpty()) {
        // If loading fails, QVERIFY returns before the translator is installed, so nothing is left
        // installed.
        QVERIFY(translator.load(catalogue(qPrintable(catalogueName))));
        QVERIFY(qApp->installTranslator(&translator));
    }
    auto dialog = openDialog(reportXml(""));
    // The translator is removed as soon as the dialog exists, so only the texts set during
    // construction come from the catalogue.
    qApp->removeTranslator(&translator);

    // The size was set while the Report button was still there: it is hidden only afterwards,
    // when the first page is found to be current.
    QVERIFY(dialog->reportError->isHidden());
    // Showing the button again recreates the layout at the time the size was chosen; the
    // inequality check below proves the button really changes the minimum hint.
    dialog->reportError->show();
    const QSize hint = dialog->minimumSizeHint();
    dialog->reportError->hide();
    QVERIFY(hint != dialog->minimumSizeHint());
    // Each dimension grows separately: a hint of 520x300, for example, gives a size of 520x334.
    QCOMPARE(dialog->size(), QSize(464, 334).expandedTo(hint));
    QVERIFY(dialog->width() >= 464);
    QVERIFY(dialog->height() >= 334);
    if (!catalogueName.isEmpty()) {
        // The long Close text widens the hint, and the dialog with it.
        QVERIFY(dialog->closeButton->minimumSizeHint().width() > 464);
        QCOMPARE(dialog->width(), hint.width());
    }

    // It opens at that size.
    const QSize constructed = dialog->size();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Showing and exposing the window must not change the size that was set at construction.
    QCOMPARE(dialog->size(), constructed);
}

void TestDialog::iconsAtOwnSize_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("file"); // of the picture as drawn for the program
    QTest::addColumn<QSize>("ownSize");

    // Each row gives a widget, the picture it must show and that picture's own size. The list's
    // header icon is 20x14, and each button icon is 22x22.
    QTest::newRow("Report button") << "reportError" << QStringLiteral("tick.xpm") << QSize(22, 22);
    QTest::newRow("Close button") << "closeButton" << QStringLiteral("cross.xpm") << QSize(22, 22);
    QTest::newRow("Key title") << "informations" << QStringLiteral("key.xpm") << QSize(20, 14);
}

void TestDialog::iconsAtOwnSize()
{
    QFETCH(QString, widget);
    QFETCH(QString, file);
    QFETCH(QSize, ownSize);

    auto dialog = openDialog(reportXml("<server>http://127.0.0.1:1/</server>"));
    // Index 2 is the page holding the list. Index 5 is the last page; from there the buttons are
    // grabbed with the About page no longer current.
    dialog->TabWidget2->setCurrentIndex(widget == "informations" ? 2 : 5);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QWidget *shown = dialog->findChild<QWidget *>(widget);
    QVERIFY(shown);
    auto *list = qobject_cast<QTreeWidget *>(shown);
    // For the list, the icon is on column 0 of its header item and is painted by the header view,
    // so the header is the widget grabbed. For a button, the button itself is grabbed.
    const QIcon icon =
        list ? list->headerItem()->icon(0) : qobject_cast<QPushButton *>(shown)->icon();
    QWidget *painted = list ? list->header() : shown;
    // value(0) gives an invalid QSize when the icon holds no image, so that case fails here too.
    QCOMPARE(icon.availableSizes().value(0), ownSize);
    const QImage picture = ownPicture(file);
    QCOMPARE(picture.size(), ownSize);
    // Equality pixel for pixel shows that the icon at its own size is exactly the picture from the
    // file.
    QCOMPARE(icon.pixmap(ownSize).toImage().convertToFormat(QImage::Format_ARGB32),
             picture.convertToFormat(QImage::Format_ARGB32));

    // Drawn unscaled, every pixel of the picture's main colour is on screen as it is; scaled
    // into the style's 16 pixels, most of them are blended away.
    const QRgb colour = commonestColour(picture);
    QCOMPARE(pixelsOf(painted->grab().toImage(), colour), pixelsOf(picture, colour));
}

void TestDialog::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    // Close and Return both accept the dialog, since Return triggers the default button; Escape
    // and the window's close box reject it.
    QTest::newRow("Close button") << "button" << int(QDialog::Accepted);
    QTest::newRow("Return presses the default button") << "return" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void TestDialog::closing()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    auto dialog = openDialog(reportXml(""));
    // A result of -1 matches neither Accepted (1) nor Rejected (0), so a closing path that never
    // sets the result cannot pass.
    dialog->setResult(-1);
    dialog->show();
    // Waiting for activation makes sure the synthetic key events reach this window.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);

    if (how == QLatin1String("button"))
        QTest::mouseClick(dialog->closeButton, Qt::LeftButton);
    else if (how == QLatin1String("return"))
        QTest::keyClick(dialog->message, Qt::Key_Return);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
        QVERIFY(dialog->close());

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), result);
    // The accepted signal fires once for an accept and not at all for a reject.
    QCOMPARE(accepted.size(), result == QDialog::Accepted ? 1 : 0);
}

void TestDialog::tabOrder()
{
    auto dialog = openDialog(reportXml(""));
    // Going on from the Close button, focus must reach these four in this order; widgets outside
    // the list may come between them once the first has been found.
    const QList<QWidget *> ordered {dialog->message, static_cast<QWidget *>(dialog->stacktrace),
                                    static_cast<QWidget *>(dialog->informations),
                                    dialog->TabWidget2};
    QList<QWidget *> seen;
    QWidget *widget = dialog->closeButton;
    // The step cap of 200 ends the walk even if the chain never comes back to Close.
    for (int steps = 0; steps < 200 && seen.size() < ordered.size(); ++steps) {
        widget = widget->nextInFocusChain();
        if (widget == dialog->closeButton)
            break;
        // Repeated widgets are not appended again; a wrong order shows up in the final comparison
        // instead.
        if (ordered.contains(widget) && !seen.contains(widget))
            seen.append(widget);
        else if (seen.isEmpty() && (widget->focusPolicy() & Qt::TabFocus))
            QFAIL(qPrintable("focus goes from Close to " + widget->objectName()));
    }
    QCOMPARE(seen, ordered);
}

void TestDialog::destruction()
{
    auto dialog = openDialog(reportXml("<title>T</title>"));
    // QPointer becomes null when its object is deleted, so after the dialog goes, each entry tells
    // whether that child went with it.
    QList<QPointer<QObject>> children;
    for (QObject *child : dialog->findChildren<QObject *>())
        children.append(child);
    // findChildren is recursive and also returns layouts and other non-widget objects; requiring
    // more than 20 keeps the check from passing on an almost empty tree.
    QVERIFY(children.size() > 20);
    // Releasing the owning pointer deletes the dialog, and with it, through Qt parent ownership,
    // every child it owns.
    dialog.reset();
    for (const QPointer<QObject> &child : children)
        QVERIFY(child.isNull());
}

void TestDialog::whatsThis()
{
    auto dialog = openDialog(reportXml(""));
    QCOMPARE(dialog->message_2->whatsThis(), QStringLiteral("This is the main error description"));
    QCOMPARE(dialog->message->whatsThis(), QStringLiteral("This is the main error description"));
}

void TestDialog::titleAndMessage_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // as plain text
    QTest::addColumn<QString>("shown");   // plain, bold or italic

    const QString untitled = QStringLiteral("Untitled Exception");
    const QString sorry = QString::fromLatin1(defaultMessage);
    // Rows that build their own root element put this declaration in front, since they do not go
    // through reportXml.
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    // Without a usable title the label reads "Untitled Exception", and without a message the
    // default text is shown in italic.
    QTest::newRow("neither title nor message")
        << reportXml("<key label=\"a\">b</key><stacktrace/>") << untitled << sorry << "italic";
    QTest::newRow("root of another name")
        << declaration + "<exception><title>T</title><message>M</message></exception>" << untitled
        << sorry << "italic";
    QTest::newRow("root without children")
        << declaration + "<torvink-exception/>" << untitled << sorry << "italic";
    QTest::newRow("title and message")
        << reportXml("<title>Crash</title><message>It broke</message>") << "Crash"
        << "It broke"
        << "plain";
    // When an element repeats, the last one wins for both the title and the message.
    QTest::newRow("two titles, two messages")
        << reportXml("<title>First</title><message>One</message><title>Second</title>"
                     "<message>Two</message>")
        << "Second"
        << "Two"
        << "plain";
    QTest::newRow("empty title") << reportXml("<title></title>") << "" << sorry << "italic";
    // An empty later title still replaces the earlier one, so the label is left empty.
    QTest::newRow("empty title after one")
        << reportXml("<title>First</title><title/>") << "" << sorry << "italic";
    // It is the presence of a message element, not its content, that decides: an empty one shows
    // empty plain text instead of the default.
    QTest::newRow("empty message") << reportXml("<message/>") << untitled << ""
                                   << "plain";
    // Elements of these names count only as direct children of the root.
    QTest::newRow("not direct children")
        << reportXml("<stacktrace><title>Inner</title></stacktrace>"
                     "<key label=\"k\"><message>Inner</message></key>")
        << untitled << sorry << "italic";
    QTest::newRow("names are case-sensitive")
        << reportXml("<Title>Upper</Title><MESSAGE>Upper</MESSAGE>") << untitled << sorry
        << "italic";
    // Child elements of the message add only their text and lose their tags, so the result is
    // plain.
    QTest::newRow("message with child elements")
        << reportXml("<message>a <b>bold</b> <i>word</i></message>") << untitled << "a bold word"
        << "plain";
    // Escaped markup is unescaped by the XML parser and then shown as rich text, so the b tag
    // turns into real bold; the CDATA row ends the same way.
    QTest::newRow("escaped markup")
        << reportXml("<message>&lt;b&gt;Bold&lt;/b&gt; text</message>") << untitled << "Bold text"
        << "bold";
    QTest::newRow("markup in CDATA")
        << reportXml("<message><![CDATA[<p><b>Bold</b> text</p>]]></message>") << untitled
        << "Bold text"
        << "bold";
    // Text that is not valid markup stays literal after unescaping and is shown plain.
    QTest::newRow("less-than in plain text")
        << reportXml("<message>x &lt; 10 &amp;&amp; y &gt; 3</message>") << untitled
        << "x < 10 && y > 3"
        << "plain";
    QTest::newRow("entities in the title")
        << reportXml("<title>Tom &amp; Jerry &#8211; &lt;1&gt;</title>")
        << QString::fromUtf8("Tom & Jerry \u2013 <1>") << sorry << "italic";
    QTest::newRow("UTF-8") << reportXml("<title>\xc3\x9c"
                                        "bersicht \xe2\x82\xac</title>"
                                        "<message>Stra\xc3\x9f"
                                        "e \xe6\x97\xa5\xe6\x9c\xac</message>")
                           << QString::fromUtf8("Übersicht €") << QString::fromUtf8("Straße 日本")
                           << "plain";
    // The encoding named in the declaration is honoured, so Latin-1 bytes read as the same letters
    // as UTF-8 ones.
    QTest::newRow("ISO-8859-1") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<torvink-exception>"
        "<title>\xdc"
        "bersicht</title><message>Stra\xdf"
        "e \xe9t\xe9</message>"
        "</torvink-exception>") << QString::fromUtf8("Übersicht")
                                << QString::fromUtf8("Straße été") << "plain";
    // The title's text is used as it stands, with no trimming of blanks, tabs or line breaks.
    QTest::newRow("blanks and line breaks kept")
        << reportXml("<title>\n  Padded title \t\n</title>") << "\n  Padded title \t\n"
        << sorry << "italic";
    // A default namespace on the root still lets title be found.
    QTest::newRow("default namespace") << declaration
            + "<torvink-exception xmlns=\"urn:x\"><title>Namespaced</title>"
              "</torvink-exception>"
                                       << "Namespaced" << sorry << "italic";
    // A processing instruction whose target is title is taken as the title, and its data becomes
    // the text.
    QTest::newRow("processing instruction named title")
        << reportXml("<?title From a PI?>") << "From a PI" << sorry << "italic";
    // A comment after the root element does not disturb the reading of what comes before it.
    QTest::newRow("comment after the root")
        << declaration + "<torvink-exception><title>T</title></torvink-exception><!-- c -->"
        << "T" << sorry << "italic";
}

void TestDialog::titleAndMessage()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    auto dialog = openDialog(report);
    QCOMPARE(dialog->title->text(), title);
    // The message is compared as plain text, and its formatting is checked separately through
    // shownAs.
    QCOMPARE(dialog->message->toPlainText(), message);
    QCOMPARE(shownAs(dialog->message), shown);
}

void TestDialog::aboutPage()
{
    auto dialog = openDialog(reportXml("<title>About</title><message>M</message>"));
    // The About page shows fixed text whatever the report holds.
    QCOMPARE(dialog->message_2->toPlainText(), QStringLiteral("INTRO TEXT"));
    QCOMPARE(shownAs(dialog->message_2), QStringLiteral("plain"));
}

void TestDialog::languageChangeAgain_data()
{
    QTest::addColumn<bool>("byTranslator");

    // Two ways to change the language: send the event straight to the dialog, or install a
    // translator, which makes the application post language-change events.
    QTest::newRow("language-change event") << false;
    QTest::newRow("translator installed and removed") << true;
}

void TestDialog::languageChangeAgain()
{
    QFETCH(bool, byTranslator);

    // Before any change, the title comes from the report and the Report page shows its fixed
    // notice.
    auto dialog = openDialog(reportXml("<title>From the report</title><message>Text</message>"));
    QCOMPARE(dialog->title->text(), QStringLiteral("From the report"));
    QCOMPARE(dialog->bugReport->toPlainText(),
             QStringLiteral("This feature is not enabled in this product"));

    if (byTranslator) {
        // The translator is local to this block and is removed before the block ends, so it is
        // never destroyed while still installed.
        QTranslator translator;
        QVERIFY(translator.load(catalogue("german")));
        QVERIFY(qApp->installTranslator(&translator));
        // QTRY_COMPARE keeps processing events until they match, because the events caused by
        // installing a translator are delivered through the event loop.
        QTRY_COMPARE(dialog->title->text(), QStringLiteral("Allgemeine Ausnahme"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Torvink-Ausnahme"));
        qApp->removeTranslator(&translator);
        // Removing the translator triggers another change, back to the built-in English texts.
        QTRY_COMPARE(dialog->windowTitle(), QStringLiteral("Torvink.Exception"));
    } else {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(dialog.get(), &event);
    }

    // After any language change, the title shows the built-in "Generic Exception" instead of the
    // report's title, and the message browser is left empty.
    QCOMPARE(dialog->title->text(), QStringLiteral("Generic Exception"));
    QCOMPARE(dialog->message->toPlainText(), QString());
    // Nothing builds the Report page again after its texts are reset.
    QCOMPARE(dialog->bugReport->toPlainText(), QString());
    // The About page and the tab labels come back unchanged after retranslation.
    QCOMPARE(dialog->message_2->toPlainText(), QStringLiteral("INTRO TEXT"));
    QCOMPARE(dialog->TabWidget2->tabText(0), QStringLiteral("&About"));
}

HARNWICK_TEST_MAIN(TestDialog)

#include "tst_dialog.moc"
