// The Report page: the server lookup, the preview of the report's XML and its colours, and the
// Report button's visibility and state.
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>

#include <cstdlib>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "dialog/markup.h"
#include "dialog/xpathtext.h"
#include "testsupport.h"

namespace {

// Index of the Report page in the tab widget. The button tests count six pages, 0 to 5, so this is
// the last one, and Ctrl+Tab from it wraps back to page 0.
constexpr int reportPage = 5;

// The exact plain text the browser shows when the report names no server. serverLookup and
// noServerOnReportPage compare the browser's whole text against it.
const char notEnabled[] = "This feature is not enabled in this product";

// Finds the preview browser by object name and type; findChild gives null when no such child
// exists.
QTextBrowser *bugReport(Form1 *dialog)
{
    return dialog->findChild<QTextBrowser *>(QStringLiteral("bugReport"));
}

// The Report button, found the same way. Its visibility follows the current page, and its enabled
// state follows whether a server was found; the tests check the two separately.
QPushButton *reportButton(Form1 *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("reportError"));
}

// The tab widget whose current index the button tests set and read back.
QTabWidget *tabs(Form1 *dialog)
{
    return dialog->findChild<QTabWidget *>(QStringLiteral("TabWidget2"));
}

// The report serialised as the preview is meant to show it: parsed from the same bytes and
// dumped as UTF-8 with formatting on.
QString serialised(const QByteArray &xml)
{
    // Parsed with no options and no encoding override, so the XML declaration decides the
    // encoding, as in the Latin-1 row. A null document means the fixture bytes are not
    // well-formed.
    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), "report.xml", nullptr, 0);
    // A marker string instead of an abort lets QCOMPARE in previewShowsSerialisedReport print both
    // texts when a fixture fails to parse.
    if (!doc)
        return QStringLiteral("<unparsable fixture>");
    xmlChar *text = nullptr;
    int length = 0;
    // The last argument turns formatting on, which gives the two-space indent per level that
    // "nested elements indented" expects. The dump ends with a line break, which the caller checks
    // and chops.
    xmlDocDumpFormatMemoryEnc(doc, &text, &length, "utf-8", 1);
    // The length libxml2 reports is passed on, so exactly the dumped bytes are decoded.
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
    std::free(text);
    // The document is freed only after its text has been copied into the QString.
    xmlFreeDoc(doc);
    return result;
}

// The blocks of the preview's fixed block: the ones that keep their line breaks.
QList<QTextBlock> previewBlocks(QTextDocument *document)
{
    // Walks every block in document order and keeps those whose format forbids line wrapping. The
    // heading and the sentence above the preview lack that property, so only the preview's lines
    // are returned.
    QList<QTextBlock> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines())
            blocks.append(block);
    }
    // Empty when the report names no server and only the notice is shown, which serverLookup
    // checks.
    return blocks;
}

// Joins the preview blocks with single line feeds and adds none after the last. Two blocks "<a>"
// and "</a>" give "<a>\n</a>", which is why the expected serialisation loses its final line break
// before comparing.
QString previewText(QTextDocument *document)
{
    QStringList lines;
    for (const QTextBlock &block : previewBlocks(document))
        lines.append(block.text());
    return lines.join(QLatin1Char('\n'));
}

// Returns the first block whose trimmed text equals text, so an indented preview line matches its
// bare element text. When nothing matches it returns an invalid block, which callers test with
// isValid.
QTextBlock blockWithText(QTextDocument *document, const QString &text)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed() == text)
            return block;
    }
    return {};
}

// A brush counts as painting only if it has a style and a colour that is not fully transparent. A
// format that never set a background has a NoBrush brush and is passed over.
bool paints(const QBrush &brush)
{
    return brush.style() != Qt::NoBrush && brush.color().alpha() != 0;
}

// The first format of the document that paints a background of its own, or an empty string.
QString paintedBackground(QTextDocument *document)
{
    // Checks from the outside in: the root frame, its child frames, then each block format and
    // each fragment's character format. The returned string names the first hit, so a failing
    // QCOMPARE says where a background was set, for example "block 3 <title>T</title>".
    if (paints(document->rootFrame()->frameFormat().background()))
        return QStringLiteral("root frame");
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (paints(frame->frameFormat().background()))
            return QStringLiteral("child frame");
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (paints(block.blockFormat().background()))
            return QStringLiteral("block %1 %2").arg(block.blockNumber()).arg(block.text());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (paints(it.fragment().charFormat().background()))
                return QStringLiteral("text %1").arg(it.fragment().text());
        }
    }
    // An empty result means no checked format paints a background; previewKeepsNormalColours
    // compares it with an empty QString.
    return {};
}

// Named references report.xml may use: the fixture cases need an entity of their own.
QByteArray withEntity(const QByteArray &children)
{
    // Wraps children in the report's root element behind an internal DTD that declares the entity
    // host. Without that declaration a fixture that uses &host; would not be well-formed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE torvink-exception [<!ENTITY host \"bugs.example.org\">]>\n"
           "<torvink-exception>"
        + children + "</torvink-exception>\n";
}

// A generic error handler that drops every message. xpathText installs it around the
// malformed-expression row so the expected error is not printed.
void quietXmlErrors(void *, const char *, ...) { }

} // namespace

// Tests for the Report page. QTest runs each private slot, and each slot ending in _data supplies
// the rows for the slot of the same name.
class TestReportPage : public QObject
{
    Q_OBJECT

private slots:
    void serverLookup_data();
    void serverLookup();
    void noServerOnReportPage();
    void previewShowsSerialisedReport_data();
    void previewShowsSerialisedReport();
    void escapedMarkup_data();
    void escapedMarkup();
    void previewHead();
    void previewBlockIsFixedPitch();
    void previewKeepsNormalColours();
    void previewOnScreenHasNoBlackBackground();
    void buttonHiddenAtFirstShow();
    void buttonFollowsCurrentPage_data();
    void buttonFollowsCurrentPage();
    void buttonFollowsMouseAndKeyboard();
    void buttonHiddenForWidgetThatIsNoPage();
    void xpathText_data();
    void xpathText();
};

// The rows pin down when a server counts as named. Only the first server element directly under
// the report's root counts, and it needs at least one text node: blank text, CDATA or entity text
// will do. Empty elements, comments, processing instructions, child elements alone, or a server
// anywhere else do not count.
void TestReportPage::serverLookup_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("named");

    QTest::newRow("plain address")
        << reportXml("<server>http://bugs.example.org/</server>") << true;
    QTest::newRow("no server") << reportXml("<title>T</title><message>M</message>") << false;
    // A server nested inside another element is not taken, even though its text is a full address.
    QTest::newRow("server inside stacktrace")
        << reportXml("<stacktrace><server>http://bugs.example.org/</server></stacktrace>") << false;
    QTest::newRow("server under another root")
        << QByteArray("<?xml version=\"1.0\"?>\n"
                      "<other-exception><server>http://bugs.example.org/</server>"
                      "</other-exception>\n")
        << false;
    // Expected false: the same element names in a default namespace are not taken as the report's
    // root.
    QTest::newRow("root in a default namespace")
        << QByteArray("<?xml version=\"1.0\"?>\n<torvink-exception xmlns=\"urn:torvink\">"
                      "<server>http://bugs.example.org/</server></torvink-exception>\n")
        << false;
    QTest::newRow("empty element") << reportXml("<server></server>") << false;
    QTest::newRow("self-closing element") << reportXml("<server/>") << false;
    QTest::newRow("only a comment")
        << reportXml("<server><!-- http://bugs.example.org/ --></server>") << false;
    QTest::newRow("only a child element")
        << reportXml("<server><url>http://bugs.example.org/</url></server>") << false;
    QTest::newRow("comment and child element")
        << reportXml("<server><!--c--><url>http://bugs.example.org/</url><!--d--></server>")
        << false;
    QTest::newRow("only a processing instruction")
        << reportXml("<server><?where http://bugs.example.org/?></server>") << false;
    // Blank text still counts as named. The test only asks whether text is there, not whether it
    // looks like an address.
    QTest::newRow("white space alone") << reportXml("<server>   </server>") << true;
    QTest::newRow("a line break alone") << reportXml("<server>\n</server>") << true;
    QTest::newRow("CDATA alone") << reportXml(
        "<server><![CDATA[http://bugs.example.org/]]></server>")
                                 << true;
    // Only the first server element is looked at. A filled first one enables the button, and an
    // empty first one hides a filled second one in the next row.
    QTest::newRow("two servers, first counts")
        << reportXml("<server>http://first.example.org/</server><server></server>") << true;
    QTest::newRow("two servers, first empty")
        << reportXml("<server/><server>http://second.example.org/</server>") << false;
    // Text beside a child element is enough to name a server.
    QTest::newRow("text around a child element")
        << reportXml("<server>http://bugs.<i>x</i>example.org/</server>") << true;
    QTest::newRow("entity reference alone") << withEntity("<server>&host;</server>") << true;
}

// Button and browser must share one enabled state. The browser's content switches between the
// preview, which starts with the heading, and the fixed notice.
void TestReportPage::serverLookup()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, named);

    auto dialog = openDialog(xml);
    QTextBrowser *browser = bugReport(dialog.get());

    QCOMPARE(reportButton(dialog.get())->isEnabled(), named);
    QCOMPARE(browser->isEnabled(), named);
    if (named) {
        // The heading leads the preview, so the plain text starts with it; the whole text is
        // printed if it does not.
        QVERIFY2(browser->toPlainText().startsWith(QLatin1String("Check and report a bug")),
                 qPrintable(browser->toPlainText()));
        QVERIFY(!previewBlocks(browser->document()).isEmpty());
    } else {
        QCOMPARE(browser->toPlainText(), QString::fromLatin1(notEnabled));
        QVERIFY(previewBlocks(browser->document()).isEmpty());
    }
}

// Shows the dialog and selects the Report page before asking isVisible, which is true only for
// widgets in a shown window. Without a server the button stays visible but disabled.
void TestReportPage::noServerOnReportPage()
{
    auto dialog = openDialog(reportXml("<title>No server here</title>"));
    // Waiting for exposure makes later visibility checks reflect the real window state.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    tabs(dialog.get())->setCurrentIndex(reportPage);

    QPushButton *button = reportButton(dialog.get());
    QVERIFY(button->isVisible());
    QVERIFY(!button->isEnabled());
    QTextBrowser *browser = bugReport(dialog.get());
    QVERIFY(browser->isVisible());
    QVERIFY(!browser->isEnabled());
    // The notice must be the browser's entire text, with nothing of the preview left behind.
    QCOMPARE(browser->toPlainText(), QString::fromLatin1(notEnabled));
    // Plain text: the notice has no markup of its own.
    QCOMPARE(browser->document()->blockCount(), 1);
}

// Each row lists pieces that must appear verbatim. The whole preview is also compared with
// libxml2's own serialisation, so the pieces mostly pin down escaping, encoding and indentation.
void TestReportPage::previewShowsSerialisedReport_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("shown"); // pieces the preview must show as they are

    // The escaped ampersand in the server address must stay escaped, since the preview shows
    // markup, not rendered text.
    const QByteArray server = "<server>http://bugs.example.org/submit?id=1&amp;x=2</server>";
    QTest::newRow("plain report")
        << reportXml("<title>Access violation</title><message>Read of address 0</message>" + server)
        << QStringList {QStringLiteral("<title>Access violation</title>"),
                        QStringLiteral("<server>http://bugs.example.org/submit?id=1&amp;x=2"
                                       "</server>")};
    // Markup written as text must reach the preview still escaped, not as tags.
    QTest::newRow("markup written as text")
        << reportXml("<message>&lt;b&gt;bold&lt;/b&gt; &amp; more</message>" + server)
        << QStringList {QStringLiteral("<message>&lt;b&gt;bold&lt;/b&gt; &amp; more</message>")};
    QTest::newRow("apostrophe and quote")
        << reportXml("<message>can't \"open\"</message>" + server)
        << QStringList {QStringLiteral("<message>can't \"open\"</message>")};
    QTest::newRow("quote in an attribute")
        << reportXml("<key name=\"a &quot;b&quot; 'c'\">v</key>" + server)
        << QStringList {QStringLiteral("<key name=\"a &quot;b&quot; 'c'\">v</key>")};
    // Non-ASCII UTF-8 text, up to a four-byte sequence, must come through byte for byte.
    QTest::newRow("letters outside ASCII")
        << reportXml("<title>Fehler in \xc3\x96lm\xc3\xbchle</title>"
                     "<message>\xe6\x97\xa5\xe6\x9c\xac \xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba"
                     "\xd0\xb0 \xf0\x9f\x90\x9b</message>"
                     + server)
        << QStringList {QStringLiteral("<title>Fehler in Ölmühle</title>"),
                        QString::fromUtf8("<message>\xe6\x97\xa5\xe6\x9c\xac \xd0\x9e\xd1\x88\xd0"
                                          "\xb8\xd0\xb1\xd0\xba\xd0\xb0 \xf0\x9f\x90\x9b"
                                          "</message>")};
    // A Latin-1 report is converted: its title appears as Unicode characters, and the declaration
    // is rewritten as utf-8, which the final check of the test slot covers.
    QTest::newRow("Latin-1 report")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<torvink-exception>"
                      "<title>Gr\xfc\xdf"
                      "e</title>"
                      + server + "</torvink-exception>\n")
        << QStringList {QStringLiteral("<title>Grüße</title>")};
    // CDATA sections, comments and processing instructions are kept in their own syntax, not
    // turned into escaped text.
    QTest::newRow("CDATA, comment and processing instruction")
        << reportXml("<message><![CDATA[<b>x</b> & y]]></message><!-- note --><?pi data?>" + server)
        << QStringList {QStringLiteral("<![CDATA[<b>x</b> & y]]>"), QStringLiteral("<!-- note -->"),
                        QStringLiteral("<?pi data?>")};
    // Formatting indents by two spaces per level, starting at two for the root's children.
    QTest::newRow("nested elements indented")
        << reportXml("<stacktrace><stackframe><module>a.dll</module></stackframe></stacktrace>"
                     + server)
        << QStringList {QStringLiteral("  <stacktrace>"), QStringLiteral("    <stackframe>"),
                        QStringLiteral("      <module>a.dll</module>")};
    // A tab and a line feed inside text are kept. The line feed splits the preview into two
    // blocks, and previewText joins them back.
    QTest::newRow("tabs and line breaks in text")
        << reportXml("<message>one\ttwo\nthree</message>" + server)
        << QStringList {QStringLiteral("<message>one\ttwo"), QStringLiteral("three</message>")};
    // The standalone attribute and the entity declaration survive. The reference stays as &host;
    // because the fixture is parsed without entity substitution.
    QTest::newRow("doctype and standalone")
        << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                      "<!DOCTYPE torvink-exception [<!ENTITY host \"bugs.example.org\">]>\n"
                      "<torvink-exception><server>http://&host;/</server></torvink-exception>\n")
        << QStringList {QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" "
                                       "standalone=\"yes\"?>"),
                        QStringLiteral("<!ENTITY host \"bugs.example.org\">"),
                        QStringLiteral("<server>http://&host;/</server>")};
}

// The reference text is built from the same bytes the dialog received, so it follows the libxml2
// version in use instead of fixed strings.
void TestReportPage::previewShowsSerialisedReport()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, shown);

    auto dialog = openDialog(xml);
    QTextDocument *document = bugReport(dialog.get())->document();

    QString expected = serialised(xml);
    // The dump must end with a line break; without this check, chop would remove a real character.
    QVERIFY(expected.endsWith(QLatin1Char('\n')));
    expected.chop(1); // the block's last line break ends the block
    // Compared whole before the pieces are checked, so any extra or missing line shows in the
    // failure message.
    QCOMPARE(previewText(document), expected);
    const QString text = previewText(document);
    for (const QString &piece : shown)
        QVERIFY2(text.contains(piece), qPrintable(piece));
    // The serialisation is always UTF-8, whatever the report was written in.
    QVERIFY(text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"")));
}

// The rows show that each of the five XML special characters becomes a reference, existing
// references are escaped again, and tabs, line breaks and UTF-8 bytes pass unchanged. An empty
// input appends nothing.
void TestReportPage::escapedMarkup_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("ampersand") << QByteArray("a&b") << QByteArray("a&amp;b");
    QTest::newRow("less-than") << QByteArray("<a>") << QByteArray("&lt;a&gt;");
    QTest::newRow("double quote") << QByteArray("\"q\"") << QByteArray("&quot;q&quot;");
    QTest::newRow("apostrophe") << QByteArray("it's") << QByteArray("it&apos;s");
    QTest::newRow("entity already escaped") << QByteArray("&lt;") << QByteArray("&amp;lt;");
    QTest::newRow("tabs and line feeds")
        << QByteArray("\t<x>\n\r\n") << QByteArray("\t&lt;x&gt;\n\r\n");
    QTest::newRow("UTF-8 bytes as they are")
        << QByteArray("\xc3\xbc<\xe6\x97\xa5>\xf0\x9f\x90\x9b")
        << QByteArray("\xc3\xbc&lt;\xe6\x97\xa5&gt;\xf0\x9f\x90\x9b");
    QTest::newRow("empty") << QByteArray("") << QByteArray();
}

// The output starts with "head:" to prove the function appends rather than replaces. A second call
// with a null pointer must leave the buffer as it was.
void TestReportPage::escapedMarkup()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);

    QByteArray out = "head:";
    appendEscapedMarkup(&out, text.constData());
    QCOMPARE(out, "head:" + escaped);
    appendEscapedMarkup(&out, nullptr);
    QCOMPARE(out, "head:" + escaped);
}

// Pins the order of the preview's head: a centred bold heading, the sentence, a block carrying a
// horizontal rule, then the first unwrapped line, which is the XML declaration.
void TestReportPage::previewHead()
{
    auto dialog = openDialog(reportXml("<server>http://bugs.example.org/</server>"));
    QTextDocument *document = bugReport(dialog.get())->document();

    const QTextBlock heading = document->begin();
    QCOMPARE(heading.text(), QStringLiteral("Check and report a bug"));
    QVERIFY(heading.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCharFormat headingFormat = heading.begin().fragment().charFormat();
    QVERIFY(headingFormat.fontWeight() >= QFont::Bold);
    // A size adjustment of 3 marks the heading as enlarged beyond the sentence's normal size.
    QCOMPARE(headingFormat.property(QTextFormat::FontSizeAdjustment).toInt(), 3);

    const QTextBlock sentence = heading.next();
    QCOMPARE(sentence.text().trimmed(),
             QStringLiteral("The following raw data have been associated with this issue and "
                            "can be transmitted online to the Torvink bugtracker server:"));
    QVERIFY(!(sentence.blockFormat().alignment() & Qt::AlignHCenter));

    const QTextBlock rule = sentence.next();
    // The rule is recognised by the trailing horizontal ruler width property on its block format.
    QVERIFY(rule.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    QCOMPARE(rule.next().text(), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    QVERIFY(rule.next().blockFormat().nonBreakableLines());
}

// Four narrow and four wide letters have equal widths only in a fixed-pitch font. The sentence
// above must show them unequal, so the test proves the preview uses a different font, not just
// that every font here is fixed-pitch.
void TestReportPage::previewBlockIsFixedPitch()
{
    auto dialog = openDialog(reportXml("<message>iiii WWWW</message>"
                                       "<server>http://bugs.example.org/</server>"));
    QTextDocument *document = bugReport(dialog.get())->document();

    const QTextBlock line = blockWithText(document, QStringLiteral("<message>iiii WWWW</message>"));
    QVERIFY(line.isValid());
    // A fragment's format may leave font attributes unset. Resolving against the document's
    // default font fills them in, so the metrics match the font actually drawn.
    const QFont font = line.begin().fragment().charFormat().font().resolve(document->defaultFont());
    const QFontMetricsF metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("WWWW")));

    // The sentence above is in the browser's proportional font.
    const QTextBlock sentence = document->begin().next();
    const QFontMetricsF sentenceMetrics(
        sentence.begin().fragment().charFormat().font().resolve(document->defaultFont()));
    QVERIFY(sentenceMetrics.horizontalAdvance(QStringLiteral("iiii"))
            < sentenceMetrics.horizontalAdvance(QStringLiteral("WWWW")));
}

// No format may paint a background, and no fragment in the preview may set a foreground brush, so
// the browser's palette colours are used.
void TestReportPage::previewKeepsNormalColours()
{
    auto dialog =
        openDialog(reportXml("<title>T</title><server>http://bugs.example.org/</server>"));
    QTextDocument *document = bugReport(dialog.get())->document();

    QVERIFY(!previewBlocks(document).isEmpty());
    QCOMPARE(paintedBackground(document), QString());
    for (const QTextBlock &block : previewBlocks(document)) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QBrush foreground = it.fragment().charFormat().foreground();
            QVERIFY2(foreground.style() == Qt::NoBrush, qPrintable(it.fragment().text()));
        }
    }
    // The rule that keeps the colours is not left behind for later texts.
    QVERIFY(!document->defaultStyleSheet().contains(QLatin1String("background")));
}

// Checks the painted pixels of the visible Report page rather than the formats, so a dark
// background from any source would fail.
void TestReportPage::previewOnScreenHasNoBlackBackground()
{
    auto dialog = openDialog(reportXml("<title>A title</title><message>A message</message>"
                                       "<server>http://bugs.example.org/</server>"));
    // A fixed size leaves enough of the preview block on screen to count pixels reliably.
    dialog->resize(700, 500);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    tabs(dialog.get())->setCurrentIndex(reportPage);
    QTextBrowser *browser = bugReport(dialog.get());
    QVERIFY(browser->isVisible());
    // Scrolled to the top, document coordinates from the layout coincide with viewport
    // coordinates.
    browser->verticalScrollBar()->setValue(0);

    // grab returns an image at the device pixel ratio, so logical coordinates are scaled when
    // read. At ratio 2 the logical point (10, 5) is read at pixel (20, 10).
    const QImage shot = browser->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QColor base = browser->viewport()->palette().color(QPalette::Base);
    // The thresholds below assume a light base colour; under a dark palette they would mean
    // nothing.
    QVERIFY(qGray(base.rgb()) > 128); // the test expects the usual light background

    // The block's area: its lines as the layout places them, inside the visible viewport.
    QRectF area;
    // The union of the preview blocks' rectangles, clipped to the viewport, is the area inspected.
    // It must be over 20 pixels tall for the counts to mean something.
    for (const QTextBlock &block : previewBlocks(browser->document()))
        area |= browser->document()->documentLayout()->blockBoundingRect(block);
    const QRect visible =
        area.toAlignedRect().intersected(QRect(QPoint(0, 0), browser->viewport()->size()));
    QVERIFY2(visible.height() > 20, qPrintable(QStringLiteral("%1").arg(visible.height())));

    int basePixels = 0;
    int darkPixels = 0;
    int all = 0;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        for (int x = visible.left(); x <= visible.right(); ++x) {
            // Pixels exactly equal to the base colour and pixels darker than gray 64 are counted
            // apart. Anti-aliased edges fall into neither group.
            const QRgb pixel = shot.pixel(int(x * ratio), int(y * ratio));
            ++all;
            if (pixel == base.rgb())
                ++basePixels;
            else if (qGray(pixel) < 64)
                ++darkPixels;
        }
    }
    // Mostly the browser's background, with dark text on it.
    QVERIFY2(basePixels > all / 2, qPrintable(QStringLiteral("%1 of %2").arg(basePixels).arg(all)));
    // A black fill behind the block would fail both the base-majority check and the
    // under-a-quarter dark check.
    QVERIFY2(darkPixels > 0, "no text drawn in the block");
    QVERIFY2(darkPixels < all / 4, qPrintable(QStringLiteral("%1 of %2").arg(darkPixels).arg(all)));

    // The rule above the block is drawn: some row of its block is a line across the page.
    QTextBlock rule = browser->document()->begin();
    // Walks forward to the first block carrying a horizontal rule; previewHead shows it sits just
    // above the preview.
    while (rule.isValid()
           && !rule.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        rule = rule.next();
    QVERIFY(rule.isValid());
    const QRect ruleArea =
        browser->document()->documentLayout()->blockBoundingRect(rule).toAlignedRect();
    // For each pixel row of the rule's block, counts pixels that differ from the base colour. A
    // row covering over half the width shows that a line was drawn across.
    int longestLine = 0;
    for (int y = ruleArea.top(); y <= ruleArea.bottom(); ++y) {
        int drawn = 0;
        for (int x = ruleArea.left(); x <= ruleArea.right(); ++x) {
            if (shot.pixel(int(x * ratio), int(y * ratio)) != base.rgb())
                ++drawn;
        }
        longestLine = qMax(longestLine, drawn);
    }
    QVERIFY2(longestLine > ruleArea.width() / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(longestLine).arg(ruleArea.width())));
}

// At first show the first page is current, so the button is hidden, yet it is already enabled
// because a server is named. Visibility and enabled state are independent.
void TestReportPage::buttonHiddenAtFirstShow()
{
    auto dialog = openDialog(reportXml("<server>http://bugs.example.org/</server>"));
    QPushButton *button = reportButton(dialog.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QCOMPARE(tabs(dialog.get())->currentIndex(), 0);
    QVERIFY(!button->isVisible());
    QVERIFY(button->isEnabled());
}

// Twelve rows: with and without a server, for each of the six pages.
void TestReportPage::buttonFollowsCurrentPage_data()
{
    QTest::addColumn<bool>("serverNamed");
    QTest::addColumn<int>("page");

    for (bool named : {true, false}) {
        for (int page = 0; page < 6; ++page) {
            QTest::addRow("%s, page %d", named ? "server" : "no server", page) << named << page;
        }
    }
}

void TestReportPage::buttonFollowsCurrentPage()
{
    QFETCH(bool, serverNamed);
    QFETCH(int, page);

    auto dialog = openDialog(serverNamed ? reportXml("<server>http://bugs.example.org/</server>")
                                         : reportXml("<title>T</title>"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QPushButton *button = reportButton(dialog.get());
    QTabWidget *tabWidget = tabs(dialog.get());

    // Straight from the first page, and coming from the Report page.
    for (int from : {0, reportPage}) {
        tabWidget->setCurrentIndex(from);
        tabWidget->setCurrentIndex(page);
        QCOMPARE(button->isVisible(), page == reportPage);
        QCOMPARE(button->isEnabled(), serverNamed);
    }
}

// Drives page changes through the tab bar with the mouse and the keyboard rather than
// setCurrentIndex. The click order alternates between the Report page and other pages.
void TestReportPage::buttonFollowsMouseAndKeyboard()
{
    auto dialog = openDialog(reportXml("<server>http://bugs.example.org/</server>"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QPushButton *button = reportButton(dialog.get());
    QTabWidget *tabWidget = tabs(dialog.get());
    QTabBar *bar = tabWidget->tabBar();

    for (int page : {reportPage, 2, reportPage, 0, 4}) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QCOMPARE(tabWidget->currentIndex(), page);
        QCOMPARE(button->isVisible(), page == reportPage);
    }

    // Ctrl+Tab steps through every page and back to the first.
    tabWidget->setCurrentIndex(0);
    bar->setFocus();
    // Six Ctrl+Tab presses from page 0 visit pages 1 to 5, and the sixth wraps to 0, which step %
    // 6 gives.
    for (int step = 1; step <= 6; ++step) {
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
        const int page = step % 6;
        QCOMPARE(tabWidget->currentIndex(), page);
        QCOMPARE(button->isVisible(), page == reportPage);
    }
}

// Calls the slot directly. With tab_6 the button shows; with null, or with a widget that is not
// itself a page even though it lies inside one, it hides.
void TestReportPage::buttonHiddenForWidgetThatIsNoPage()
{
    auto dialog = openDialog(reportXml("<server>http://bugs.example.org/</server>"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QPushButton *button = reportButton(dialog.get());

    dialog->current_changed(dialog->tab_6);
    QVERIFY(button->isVisible());
    dialog->current_changed(nullptr);
    QVERIFY(!button->isVisible());
    dialog->current_changed(dialog->tab_6);
    dialog->current_changed(dialog->bugReport); // inside the page, but no page itself
    QVERIFY(!button->isVisible());
}

// The rows expect the joined direct text of the first selected node in document order, including
// CDATA and replaced internal entities, plus attribute values. A null result is expected for no
// match, a first node without text, text, document and namespace nodes, non-node results, and
// malformed expressions.
void TestReportPage::xpathText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("element text") << QByteArray("<r><s>abc</s></r>") << QByteArray("/r/s") << true
                                  << QByteArray("abc");
    QTest::newRow("no match") << QByteArray("<r><t>abc</t></r>") << QByteArray("/r/s") << false
                              << QByteArray();
    QTest::newRow("first of two") << QByteArray("<r><s>one</s><s>two</s></r>") << QByteArray("/r/s")
                                  << true << QByteArray("one");
    QTest::newRow("first in document order") << QByteArray("<r><a><s>deep</s></a><s>top</s></r>")
                                             << QByteArray("//s") << true << QByteArray("deep");
    QTest::newRow("first empty, second not")
        << QByteArray("<r><s/><s>two</s></r>") << QByteArray("/r/s") << false << QByteArray();
    QTest::newRow("text around a child element")
        << QByteArray("<r><s>ab<i>inner</i>cd</s></r>") << QByteArray("/r/s") << true
        << QByteArray("abcd");
    QTest::newRow("comment and processing instruction between")
        << QByteArray("<r><s>ab<!--c--><?p x?>cd</s></r>") << QByteArray("/r/s") << true
        << QByteArray("abcd");
    QTest::newRow("CDATA joined") << QByteArray("<r><s>a<![CDATA[<b>&]]>c</s></r>")
                                  << QByteArray("/r/s") << true << QByteArray("a<b>&c");
    QTest::newRow("entity reference replaced")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"ENT\">]><r><s>a&e;b</s></r>") << QByteArray("/r/s")
        << true << QByteArray("aENTb");
    // An external entity must contribute nothing: the text joins to "ab" on either side of the
    // reference.
    QTest::newRow("external entity not loaded")
        << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                      "<r><s>a&e;b</s></r>")
        << QByteArray("/r/s") << true << QByteArray("ab");
    QTest::newRow("predefined and character references")
        << QByteArray("<r><s>&lt;&amp;&gt;&quot;&apos;&#252;</s></r>") << QByteArray("/r/s") << true
        << QByteArray("<&>\"'\xc3\xbc");
    QTest::newRow("white space kept")
        << QByteArray("<r><s> \n\t</s></r>") << QByteArray("/r/s") << true << QByteArray(" \n\t");
    QTest::newRow("only a child element")
        << QByteArray("<r><s><i>x</i></s></r>") << QByteArray("/r/s") << false << QByteArray();
    QTest::newRow("empty element")
        << QByteArray("<r><s></s></r>") << QByteArray("/r/s") << false << QByteArray();
    QTest::newRow("attribute value") << QByteArray("<r><s href=\"http://a/\">x</s></r>")
                                     << QByteArray("/r/s/@href") << true << QByteArray("http://a/");
    QTest::newRow("a text node holds no children")
        << QByteArray("<r><s>x</s></r>") << QByteArray("/r/s/text()") << false << QByteArray();
    QTest::newRow("document node: only elements below")
        << QByteArray("<r>x</r>") << QByteArray("/") << false << QByteArray();
    QTest::newRow("number, not nodes")
        << QByteArray("<r><s>x</s></r>") << QByteArray("count(/r/s)") << false << QByteArray();
    QTest::newRow("string, not nodes")
        << QByteArray("<r><s>x</s></r>") << QByteArray("string(/r/s)") << false << QByteArray();
    QTest::newRow("namespace node") << QByteArray("<r xmlns:p=\"urn:p\"><s>x</s></r>")
                                    << QByteArray("/r/namespace::*") << false << QByteArray();
    QTest::newRow("malformed expression")
        << QByteArray("<r><s>x</s></r>") << QByteArray("/r/[") << false << QByteArray();
}

// The fixture is parsed with no options. The call runs under the silent error handler, and the
// result is compared first for presence, then for its bytes.
void TestReportPage::xpathText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, expression);
    QFETCH(bool, found);
    QFETCH(QByteArray, text);

    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), "fixture.xml", nullptr, 0);
    QVERIFY(doc);
    xmlSetGenericErrorFunc(nullptr, quietXmlErrors);
    xmlChar *result = xpath_text(doc, expression.constData());
    // Passing null restores libxml2's default handler, so errors from later tests are printed
    // again.
    xmlSetGenericErrorFunc(nullptr, nullptr);

    QCOMPARE(result != nullptr, found);
    if (result)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(result)), text);
    // The result string and the document are released whether or not the comparisons passed.
    xmlFree(result);
    xmlFreeDoc(doc);
}

// QTEST_MAIN creates the application object that the dialog's widgets need, then runs each slot
// with its data rows.
QTEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
