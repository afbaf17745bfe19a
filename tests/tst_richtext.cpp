// Rich or plain: every widget that shows a text in the automatic text format decides by the
// classic toolkit's quick test, and the failure box shows what a long reply says to a reader.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

#include "dialog/reportlist.h"
#include "httppeer.h"
#include "sendsupport.h"
#include "testsupport.h"

namespace {

// Gives the About page's "INTRO TEXT" the text of a table row.
class IntroTranslator : public QTranslator
{
public:
    explicit IntroTranslator(const QString &intro)
        : intro(intro)
    {
    }

    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return qstrcmp(sourceText, "INTRO TEXT") == 0 ? intro : QString();
    }

private:
    QString intro;
};

// The text as XML element content that parses back to exactly it.
QByteArray asElementText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('\r', "&#13;");
    return bytes;
}

QString numberedLines(int first, int last, const QString &prefix)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

// The head of an error page: a title and a style block of the given number of rules, one a line.
QString pageHead(int rules)
{
    QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>500 Internal Server Error</title>\n<style>\n");
    for (int i = 1; i <= rules; ++i)
        head += QStringLiteral(".rule%1 { margin: %1px; color: #333; }\n").arg(i);
    return head + QStringLiteral("</style>\n</head>\n");
}

const QChar ellipsis(0x2026);

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void everyPlace_data();
    void everyPlace();
    void longReplyInFailureBox_data();
    void longReplyInFailureBox();
};

void TestRichText::everyPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rich");
    // What a browser's document holds as plain text: the text itself when it is plain.
    QTest::addColumn<QString>("shown");

    auto plain = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << false << text;
    };
    auto rich = [](const char *name, const QString &text, const QString &shown) {
        QTest::newRow(name) << text << true << shown;
    };

    // Texts seen in real reports.
    plain("title tag in a sentence", QStringLiteral("Missing <title> element in index.html"));
    plain("self-closing br", QStringLiteral("Parse error near <br/> in page.tpl"));
    plain("XML declaration first", QStringLiteral("<?xml version=\"1.0\"?><b>bold?</b>"));

    // An empty text is plain.
    plain("empty", QString());

    // Names of the classic style sheet, in any case, with or without attributes.
    rich("b", QStringLiteral("<b>bold</b> words"), QStringLiteral("bold words"));
    rich("P in upper case", QStringLiteral("<P>upper-case name</P>"),
         QStringLiteral("upper-case name"));
    rich("h5", QStringLiteral("<h5>five</h5>tail"), QStringLiteral("five\ntail"));
    rich("qt", QStringLiteral("<qt>inside qt</qt>"), QStringLiteral("inside qt"));
    rich("br", QStringLiteral("one<br>two"), QStringLiteral("one\ntwo"));
    rich("attributes after the name",
         QStringLiteral("<a href=\"http://example.org/x-y?z\">link</a> text"),
         QStringLiteral("link text"));
    rich("text before the tag", QStringLiteral("Failed: <i>disk full</i>"),
         QStringLiteral("Failed: disk full"));

    // Names that only the newer HTML parser knows, or none knows.
    plain("h6", QStringLiteral("<h6>six</h6> heading"));
    plain("kbd", QStringLiteral("Press <kbd>Ctrl</kbd> and C"));
    plain("title first", QStringLiteral("<title>Page</title> body"));
    plain("h7", QStringLiteral("<h7>seven</h7>"));

    // Any character but letters, digits and blanks in the tag, a "!" before the name aside.
    plain("p closed at once", QStringLiteral("<p/>text"));
    plain("end tag first", QStringLiteral("</b> then <b>bold</b>"));
    plain("comment", QStringLiteral("<!-- note --> <b>text</b>"));
    plain("prefixed name", QStringLiteral("<ns:b>x</ns:b>"));
    plain("empty name", QStringLiteral("<> <b>x</b>"));
    rich("! before the name", QStringLiteral("<!p>odd</p>"), QStringLiteral("odd"));
    plain("! after the name", QStringLiteral("<b!>x</b>"));
    // A blank before the name is no other character; one after it ends the name.
    rich("blank before the name", QStringLiteral("< b>spaced</b>"), QStringLiteral("spaced"));

    // "<!doc" in any case after leading white space; nothing after it is looked at.
    rich("DOCTYPE", QStringLiteral("<!DOCTYPE html><p>page</p>"), QStringLiteral("page"));
    rich("doctype in mixed case after blanks", QStringLiteral(" \n\t<!DoCtYpE x><h6>six</h6>"),
         QStringLiteral("six"));

    // Leading white space, line breaks among it, is skipped before the walk.
    rich("leading blanks", QStringLiteral("   <b>late</b> start"), QStringLiteral("late start"));
    rich("leading line breaks", QStringLiteral("\n\n<i>after blank lines</i>"),
         QStringLiteral("after blank lines"));

    // "&lt;" on the way to the first tag, exactly so written.
    rich("&lt; before any tag", QStringLiteral("a &lt; b"), QStringLiteral("a < b"));
    rich("&lt; before an unknown tag", QStringLiteral("x &lt;y&gt; <h6>z</h6>"),
         QStringLiteral("x <y> \nz"));
    plain("&lt; after the first tag", QStringLiteral("<kbd>k</kbd> &lt;"));
    plain("&LT; in upper case", QStringLiteral("a &LT; b"));
    plain("&lt without its semicolon", QStringLiteral("a &lt b"));

    // The walk ends at the first line break, a carriage return is none.
    plain("tag after the first line break", QStringLiteral("first line\n<b>second</b>"));
    plain("&lt; after the first line break", QStringLiteral("one\ntwo &lt; three"));
    rich("tag after a carriage return", QStringLiteral("one\r<b>two</b>"),
         QStringLiteral("one two"));

    // The ">" is looked for anywhere after the "<", later lines included.
    plain("no greater-than sign", QStringLiteral("if a <b then c"));
    rich("greater-than sign on the next line", QStringLiteral("<b\n>bold</b> across"),
         QStringLiteral("bold across"));
    // Only the first tag counts.
    plain("unknown first tag, known second", QStringLiteral("a <x> then <b>b</b>"));
}

// One report carries the text as its title, its message and a key's text; the About page gets it
// as its translated introduction, and the server answers it once with 500 and once with 200.
void TestRichText::everyPlace()
{
    QFETCH(QString, text);
    QFETCH(bool, rich);
    QFETCH(QString, shown);
    const Qt::TextFormat format = rich ? Qt::RichText : Qt::PlainText;

    IntroTranslator translator(text);
    QVERIFY(qApp->installTranslator(&translator));
    HttpPeer peer(
        {PeerAnswer::reply(500, text.toUtf8(), {"Content-Type: text/html; charset=utf-8"}),
         PeerAnswer::reply(200, text.toUtf8(), {"Content-Type: text/html; charset=utf-8"})});
    const QByteArray element = asElementText(text);
    auto dialog = openOnReportPage(reportXml(
        "<title>" + element + "</title><message>" + element + "</message><key label=\"k\">"
        + element + "</key><server>" + peer.url("/submit") + "</server>"));
    qApp->removeTranslator(&translator);

    QCOMPARE(dialog->title->text(), text);
    QCOMPARE(dialog->title->textFormat(), format);
    if (!text.isEmpty()) // an empty translation keeps the source text
        QCOMPARE(dialog->message_2->toPlainText(), shown);
    QCOMPARE(dialog->message->toPlainText(), shown);

    QCOMPARE(dialog->informations->topLevelItemCount(), 1);
    dialog->detail_clicked(dialog->informations->topLevelItem(0));
    QCOMPARE(dialog->detailsBrowser->toPlainText(), shown);

    const Attempt failed = pressReport(dialog.get());
    QVERIFY(failed.failureBox());
    QCOMPARE(failed.failureBox()->caption, QStringLiteral("HTTP Error"));
    QCOMPARE(failed.failureBox()->text, text);
    QCOMPARE(failed.failureBox()->textFormat, format);
    QCOMPARE(failed.failureBox()->detailedText, QString());

    pressReport(dialog.get());
    QVERIFY(!reportButton(dialog.get())->isEnabled());
    QCOMPARE(bugReport(dialog.get())->toPlainText(), shown);
}

void TestRichText::longReplyInFailureBox_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("boxText");

    // 47 lines; the first 30 are all head.
    const QString errorPage = pageHead(35)
        + QStringLiteral("<body>\n<h1>Internal Server Error</h1>\n"
                         "<p>The server could not complete your request.</p>\n</body></html>");
    QCOMPARE(errorPage.count(QLatin1Char('\n')) + 1, 47);
    QTest::newRow("error page with a long style block")
        << errorPage
        << QStringLiteral("Internal Server Error\nThe server could not complete your request.");

    // Each paragraph one line, the line break before its end a blank.
    QString entries;
    for (int i = 1; i <= 60; ++i)
        entries += QStringLiteral("<p>\n  <b>Entry</b> %1\n</p>\n").arg(i);
    QTest::newRow("page whose body has many lines")
        << pageHead(3) + QStringLiteral("<body>") + entries + QStringLiteral("</body></html>")
        << numberedLines(1, 30, QStringLiteral("Entry ")).replace(QLatin1Char('\n'), " \n")
            + QLatin1Char(' ') + ellipsis;

    QString words;
    for (int i = 0; i < 500; ++i)
        words += QStringLiteral("word%1 ").arg(i % 10);
    QTest::newRow("page whose body is one long paragraph") << QStringLiteral("<html><body><p>")
            + words + QStringLiteral("</p></body></html>") << words.left(2000) + ellipsis;

    QTest::newRow("long plain reply")
        << numberedLines(1, 100, QStringLiteral("plain line "))
        << numberedLines(1, 30, QStringLiteral("plain line ")) + ellipsis;

    // Rendered lines with nothing on them, and pictures, say nothing to a reader.
    QTest::newRow("page that begins with 40 empty table rows")
        << QStringLiteral("<html><body><table>\n")
            + QStringLiteral("<tr><td></td></tr>\n").repeated(40)
            + QStringLiteral("</table>\n<p>Error 500</p></body></html>")
        << QStringLiteral("Error 500");
    QTest::newRow("page that begins with 40 spacer paragraphs")
        << QStringLiteral("<html><body>\n") + QStringLiteral("<p>&nbsp;</p>\n").repeated(40)
            + QStringLiteral("<p>Error 500</p>\n<p>Try again later.</p></body></html>")
        << QStringLiteral("Error 500\nTry again later.");
    QString pictured;
    for (int i = 1; i <= 40; ++i)
        pictured += QStringLiteral("<p><img src=\"missing.png\">Failed step %1</p>\n").arg(i);
    QTest::newRow("page of pictured lines")
        << QStringLiteral("<html><body>\n") + pictured + QStringLiteral("</body></html>")
        << numberedLines(1, 30, QStringLiteral("Failed step ")) + ellipsis;

    // A short page with nothing to read once rendered: its source, which fits, in plain text.
    const QString headOnly = QStringLiteral("<html><head><title>Error</title><style>p { color: "
                                            "red; }</style></head><body></body></html>");
    QTest::newRow("short page with an empty body") << headOnly << headOnly;

    // Nothing to read once rendered: the source is better than an empty box.
    const QString emptyPage = pageHead(35) + QStringLiteral("<body>\n</body></html>");
    QTest::newRow("page with an empty body")
        << emptyPage << emptyPage.section(QLatin1Char('\n'), 0, 29) + ellipsis;
}

void TestRichText::longReplyInFailureBox()
{
    QFETCH(QString, reply);
    QFETCH(QString, boxText);

    HttpPeer peer({PeerAnswer::reply(500, reply.toUtf8())});
    auto dialog = openOnReportPage(serverReport(peer.url("/submit")));
    const QString preview = bugReport(dialog.get())->toHtml();
    const Attempt attempt = pressReport(dialog.get());

    const SeenBox *box = attempt.failureBox();
    QVERIFY(box);
    QCOMPARE(box->caption, QStringLiteral("HTTP Error"));
    QCOMPARE(box->text, boxText);
    QCOMPARE(box->textFormat, Qt::PlainText);
    QCOMPARE(box->detailedText, reply);
    QCOMPARE(bugReport(dialog.get())->toHtml(), preview);
}

HARNWICK_TEST_MAIN(TestRichText)

#include "tst_richtext.moc"
