// Sending the report: the confirmation, the request as a loopback server receives it, the
// locale element, redirects, proxies, and what the reply makes of the dialog, long or endless.
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include "dialog/messageboxes.h"
#include "httppeer.h"
#include "platform/programicon.h"
#include "sendsupport.h"

// Tests of the report dialog's send run against HttpPeer, a server on the loopback address. Each
// test opens the dialog on a report that names the peer, presses the report button and follows the
// outcome through three places: the requests the peer recorded, the message boxes the attempt saw,
// and the page text and button state. Request bodies are checked against a copy that expectedBody
// rebuilds with libxml2. Proxy cases and memory measurements need their own process. For them,
// runSendInChild starts this executable again with the report in an environment variable, main
// sends that process to sendingChild, and the child writes its results as tagged base64 lines,
// which the parent parses back into a ChildSend. DeadPort and RefuseLargeBlocks work only while
// they live, so a test scopes them around the steps they should affect.
Q_DECLARE_METATYPE(PeerAnswer)
Q_DECLARE_METATYPE(QList<PeerAnswer>)

namespace {

// Carries the report as base64 into a child process. main takes the child branch whenever the
// variable is set at all, whatever its value.
const char childReportVariable[] = "HARNWICK_SENDING_CHILD_REPORT";

// Well before the HTTP client's 60-second wait, with room for a machine that is busy: a reply
// that the client ends itself comes back within this.
constexpr qint64 promptMs = 40000;

// Of a reply, the first MiB is read and shown.
constexpr int keptReplyBytes = 1048576;

// The most memory above a short reply's that showing the longest kept reply may take: about 50 MB
// here, several times that under AddressSanitizer, which holds freed blocks back for a while.
#ifdef __SANITIZE_ADDRESS__
constexpr long extraPeakMbBound = 700;
#else
// endlessReply compares this bound with the child's peak minus the baseline child's peak, both
// turned from kB into whole MB.
constexpr long extraPeakMbBound = 200;
#endif

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while it lives.
class DeadPort
{
public:
    // The address is zeroed, so the requested port is 0 and bind picks any free loopback port;
    // getsockname then reads back which one. Since listen is never called, a connect to that port
    // is refused while the port stays reserved. Any failure ends the whole run through qFatal, so
    // a constructed DeadPort always has a real port.
    DeadPort()
    {
        // SOCK_CLOEXEC keeps the descriptor out of the processes that runSendInChild starts with
        // exec.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname both reads and writes size, so it has to start as the buffer's length.
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) < 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) < 0)
            qFatal("cannot reserve a port");
        // sin_port is in network byte order. The tests paste port as a decimal number in host
        // order.
        port = ntohs(address.sin_port);
    }
    // Closing frees the port, after which any other socket may take it, so callers keep the
    // DeadPort alive for as long as its port is in use.
    ~DeadPort() { ::close(fd); }
    // A copy would close the same descriptor a second time when it is destroyed.
    DeadPort(const DeadPort &) = delete;
    DeadPort &operator=(const DeadPort &) = delete;

    quint16 port = 0;

private:
    int fd = -1;
};

// While it lives, the XML library's allocator refuses every block larger than a size, as if
// memory ran out there.
class RefuseLargeBlocks
{
public:
    // The allocator hooks are global to libxml2, and the limit lives in static members because the
    // hooks get no context. The constructor saves all four current functions, then swaps in only
    // malloc and realloc, so blocks allocated before or during the scope are still freed by the
    // saved free. A second instance made while one lives would save the limited functions as the
    // ones to restore.
    explicit RefuseLargeBlocks(size_t largest)
    {
        xmlMemGet(&savedFree, &savedMalloc, &savedRealloc, &savedStrdup);
        largestBlock = largest;
        xmlMemSetup(savedFree, limitedMalloc, limitedRealloc, savedStrdup);
    }
    // Restores exactly what the constructor found, so blocks allocated under the limit are freed
    // by the same free as before.
    ~RefuseLargeBlocks() { xmlMemSetup(savedFree, savedMalloc, savedRealloc, savedStrdup); }
    RefuseLargeBlocks(const RefuseLargeBlocks &) = delete;
    RefuseLargeBlocks &operator=(const RefuseLargeBlocks &) = delete;

private:
    // The test is strictly greater: with a limit of 262144, a request for 262144 bytes is served
    // and one for 262145 gets nullptr, which libxml2 treats as memory running out.
    static void *limitedMalloc(size_t size)
    {
        return size > largestBlock ? nullptr : savedMalloc(size);
    }
    // A refused realloc returns nullptr and leaves the old block alone, as realloc does, so the
    // caller still owns the data it had. replyBufferFull depends on this.
    static void *limitedRealloc(void *block, size_t size)
    {
        return size > largestBlock ? nullptr : savedRealloc(block, size);
    }

    static inline size_t largestBlock = 0;
    static inline xmlFreeFunc savedFree = nullptr;
    static inline xmlMallocFunc savedMalloc = nullptr;
    static inline xmlReallocFunc savedRealloc = nullptr;
    static inline xmlStrdupFunc savedStrdup = nullptr;
};

// Returns nullptr when the bytes are not well-formed XML; otherwise the caller owns the document
// and frees it with xmlFreeDoc. Options are 0. The name "report.xml" is only the document's URL
// for libxml2's messages.
xmlDoc *parse(const QByteArray &xml)
{
    return xmlReadMemory(xml.constData(), int(xml.size()), "report.xml", nullptr, 0);
}

// The report as it should reach the server: serialised with one locale element at its end.
QByteArray expectedBody(const QByteArray &xml, const QByteArray &locale = "en_US.UTF-8")
{
    // A fixture that does not parse gives a marker text that no real request body equals, so the
    // comparison fails visibly instead of passing on two empty bodies.
    xmlDoc *doc = parse(xml);
    if (!doc)
        return "<unparsable fixture>";
    // xmlNewTextChild escapes its content, so a locale such as "en&US" is written as "en&amp;US"
    // and reads back as text. The localeElement row with an ampersand relies on this.
    xmlNewTextChild(xmlDocGetRootElement(doc), nullptr, BAD_CAST "locale",
                    BAD_CAST locale.constData());
    xmlChar *text = nullptr;
    int length = 0;
    // Format 1 indents the children, as the literal body in requestHead shows: every child element
    // on a line of its own with two leading blanks, and a declaration naming "utf-8". This holds
    // even for a report declared as ISO-8859-1.
    xmlDocDumpFormatMemoryEnc(doc, &text, &length, "utf-8", 1);
    const QByteArray body(reinterpret_cast<const char *>(text), length);
    std::free(text);
    xmlFreeDoc(doc);
    return body;
}

// The locale elements among the root's children, in order; nullopt when the body does not
// parse or the last child element is something else.
std::optional<QStringList> locales(const QByteArray &body)
{
    // Parses the body afresh, so a body that is not XML gives nullopt before any element is looked
    // at.
    xmlDoc *doc = parse(body);
    if (!doc)
        return std::nullopt;
    QStringList found;
    xmlNode *last = nullptr;
    // Only direct children of the root are visited. Text, comment and processing-instruction nodes
    // are skipped, so the last element counts even when white space follows it.
    for (xmlNode *child = xmlDocGetRootElement(doc)->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        last = child;
        if (xmlStrcmp(child->name, BAD_CAST "locale") == 0) {
            xmlChar *text = xmlNodeGetContent(child);
            found.append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
            xmlFree(text);
        }
    }
    // Computed before xmlFreeDoc, which also frees the nodes that last points into.
    const bool lastIsLocale = last && xmlStrcmp(last->name, BAD_CAST "locale") == 0;
    xmlFreeDoc(doc);
    // The position is checked only when a locale element was found. A body with none gives an
    // empty list, not nullopt. For example, <a/><locale>x</locale><b/> gives nullopt, while
    // <a/><b/> gives an empty list.
    if (!found.isEmpty() && !lastIsLocale)
        return std::nullopt;
    return found;
}

QByteArray headLine(const PeerRequest &request, const QByteArray &name)
{
    for (const QByteArray &line : request.headLines()) {
        if (line.startsWith(name + ": "))
            return line;
    }
    return {};
}

// Lines of text, "line 1" up to "line n", each ended by a line feed but the last.
QString numberedLines(int count, const QString &prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

// The process's peak resident size so far, in kB, or -1.
long peakResidentKb()
{
    // Reads the Linux proc file for this process. VmHWM is the largest resident set size reached
    // so far, given in kB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Base64 leaves no blanks or line feeds in a field, so each field fits between the blanks of one
// output line, whatever the text held.
QByteArray encoded(const QString &text)
{
    return text.toUtf8().toBase64();
}

// A missing field arrives as an empty array, which decodes to an empty string.
QString decoded(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromBase64(field));
}

// The child side of runSendInChild: the dialog on the report, one confirmed send, and what it
// showed on standard output, with the time the send took and the process's peak memory.
int sendingChild(int argc, char **argv)
{
    // The child is a separate process, so it has to repeat the SIGPIPE setting that initTestCase
    // makes in the parent.
    Platform::ignoreBrokenPipe();
    QApplication app(argc, argv);
    std::unique_ptr<Form1> dialog =
        openOnReportPage(QByteArray::fromBase64(qgetenv(childReportVariable)));
    const Attempt attempt = pressReport(dialog.get());
    // One line per item: PAGE with the page's plain text, BOX with caption, text and detailed text
    // for each box in the order seen, then MS and PEAK as decimal numbers. runSendInChild splits
    // each line at single blanks.
    QByteArray out = "PAGE " + encoded(bugReport(dialog.get())->toPlainText()) + '\n';
    for (const SeenBox &box : attempt.boxes) {
        out += "BOX " + encoded(box.caption) + ' ' + encoded(box.text) + ' '
            + encoded(box.detailedText) + '\n';
    }
    out += "MS " + QByteArray::number(attempt.elapsedMs) + '\n';
    // peakResidentKb may return -1 when the proc file cannot be read. The parent then gets a
    // negative peak.
    out += "PEAK " + QByteArray::number(qint64(peakResidentKb())) + '\n';
    // Standard output is flushed when main returns, so the parent reads everything once the child
    // has exited.
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// Results of one child send. The -1 defaults stay when the child wrote no such line. finished is
// false when the child had to be killed.
struct ChildSend
{
    // True only when the child exited within the two-minute wait.
    bool finished = false;
    int exitCode = -1;
    QString page;
    QStringList boxCaptions;
    QList<SeenBox> boxes;
    qint64 elapsedMs = -1;
    long peakKb = -1;
};

// One send from a process of its own, whose HTTP client reads the environment given.
ChildSend runSendInChild(const QByteArray &xml, const QStringList &environment)
{
    // Starts from the test's own environment with the proxy variables removed, so only the
    // assignments a case passes in can route the child through a proxy.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"http_proxy", "HTTP_PROXY", "no_proxy"})
        env.remove(QLatin1String(name));
    // Replaces any value the parent had, so the child always gets this call's report.
    env.insert(QLatin1String(childReportVariable), QString::fromLatin1(xml.toBase64()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Each assignment is split at its first '='. "no_proxy=" therefore sets no_proxy to an empty
    // value, which is not the same as leaving it out, and a value may itself contain '='.
    for (const QString &assignment : environment) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    // Held to 8 GB, should a send grow without end.
    holdChild(&child, 8000000000);
    // The child's standard error goes straight to the test's own, so its warnings appear in the
    // log, while standard output is kept for parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this very executable with no arguments. main turns it into a child because
    // childReportVariable is now set.
    child.start(QCoreApplication::applicationFilePath(), {});

    ChildSend run;
    // If the wait fails, the child is killed and reaped, so no process outlives the test. finished
    // stays false and the caller's QVERIFY reports it.
    run.finished = child.waitForFinished(120000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    // A crash or a kill gives -1 instead of whatever exitCode would report for an abnormal exit.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // Unknown keys and the empty piece after the final line feed are skipped. If a key appears
    // more than once, the last PAGE, MS and PEAK win, while each BOX line is appended in order.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray &key = fields.value(0);
        if (key == "PAGE") {
            run.page = decoded(fields.value(1));
        } else if (key == "BOX") {
            SeenBox box;
            box.caption = decoded(fields.value(1));
            box.text = decoded(fields.value(2));
            box.detailedText = decoded(fields.value(3));
            run.boxCaptions.append(box.caption);
            run.boxes.append(box);
        } else if (key == "MS") {
            run.elapsedMs = fields.value(1).toLongLong();
        } else if (key == "PEAK") {
            run.peakKb = fields.value(1).toLong();
        }
    }
    return run;
}

} // namespace

// Each _data slot fills the rows for the slot of the same name. QTest runs initTestCase once,
// before every other slot.
class TestSending : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void declined_data();
    void declined();
    void requestHead();
    void requestBody_data();
    void requestBody();
    void localeElement_data();
    void localeElement();
    void requestAddress_data();
    void requestAddress();
    void unusableAddress_data();
    void unusableAddress();
    void replyStatus_data();
    void replyStatus();
    void successDisablesForGood();
    void redirects_data();
    void redirects();
    void replyBytes_data();
    void replyBytes();
    void failedThenSuccessful_data();
    void failedThenSuccessful();
    void hangUpWhileSendingLargeReport_data();
    void hangUpWhileSendingLargeReport();
    void replyLimit_data();
    void replyLimit();
    void heldReply_data();
    void heldReply();
    void endlessReply_data();
    void endlessReply();
    void replyBufferFull();
    void longReplyBox_data();
    void longReplyBox();
    void textBeginning_data();
    void textBeginning();
    void proxy_data();
    void proxy();
};

void TestSending::initTestCase()
{
    // As the program's entry point does: a server that hangs up must not end the process.
    Platform::ignoreBrokenPipe();
    // The client reads these once, at the first send; the proxy cases run in children.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "no_proxy"})
        qunsetenv(name);
    // Every expectedBody call without a locale argument assumes this value, as do the locales
    // checks in requestBody and failedThenSuccessful.
    qputenv("LANG", "en_US.UTF-8");
}

void TestSending::declined_data()
{
    QTest::addColumn<QString>("answer");

    // Three ways to turn down the confirmation: the No button, the Escape key and the box's close
    // button. Each must count as a refusal.
    QTest::newRow("No") << QStringLiteral("No");
    QTest::newRow("Escape") << QStringLiteral("<Escape>");
    QTest::newRow("close box") << QStringLiteral("<Close>");
}

void TestSending::declined()
{
    QFETCH(QString, answer);

    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port()));
    auto dialog = openOnReportPage(xml);
    const QString preview = bugReport(dialog.get())->toHtml();

    // Declining twice shows that a refusal leaves the dialog ready to ask again, with the same box
    // each time.
    for (int i = 0; i < 2; ++i) {
        const Attempt attempt = pressReport(dialog.get(), {answer});
        QCOMPARE(attempt.boxes.size(), 1);
        const SeenBox &box = attempt.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Report bug"));
        QCOMPARE(box.text,
                 QStringLiteral("<b>Notice:</b><br>Ok to send the collected bug data to Torvink?"));
        QCOMPARE(box.buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(box.defaultButton, QStringLiteral("Yes"));
        QCOMPARE(box.icon, QMessageBox::Information);
    }
    // The peer saw no connection at all, so a refusal never opens a connection first.
    QCOMPARE(peer.connectionCount(), 0);
    QVERIFY(reportButton(dialog.get())->isEnabled());
    QCOMPARE(bugReport(dialog.get())->toHtml(), preview);

    // Nothing was added to the report by the declined attempts.
    pressReport(dialog.get());
    // A press without answers reaches the peer, as this wait shows. Its body must equal a fresh
    // expectedBody, which carries a single locale element, so the declined attempts left nothing
    // behind.
    QVERIFY(peer.waitForFinished(1, 5000));
    QCOMPARE(peer.requests().at(0).body(), expectedBody(xml));
}

void TestSending::requestHead()
{
    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    // The port as decimal text, pasted both into the report and into the expected head and body.
    const QByteArray port = QByteArray::number(peer.port());
    auto dialog = openOnReportPage(
        reportXml("<title>Head test</title><server>http://127.0.0.1:" + port + "/submit</server>"));
    pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(1, 5000));
    QCOMPARE(peer.connectionCount(), 1);
    const PeerRequest request = peer.requests().at(0);

    // The same layout expectedBody produces: declaration, then each child on its own line indented
    // by two blanks, with the locale element last.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<torvink-exception>\n"
                            "  <title>Head test</title>\n"
                            "  <server>http://127.0.0.1:"
        + port
        + "/submit</server>\n"
          "  <locale>en_US.UTF-8</locale>\n"
          "</torvink-exception>\n";
    // What the installed client sends: the port in the Host line, and gzip offered.
    const QList<QByteArray> head = {
        "POST /submit HTTP/1.0",
        "Host: 127.0.0.1:" + port,
        "Accept-Encoding: gzip",
        "Content-Type: text/xml; charset=\"utf-8\"",
        "Content-Length: " + QByteArray::number(body.size()),
    };
    // The comparison takes order into account, so the head must hold exactly these lines in this
    // order, with nothing else.
    QCOMPARE(request.headLines(), head);
    QCOMPARE(request.body(), body);
    // CRLF between head lines, an empty line, then the body with nothing after it. This matches
    // Content-Length byte for byte.
    QCOMPARE(request.raw, head.join("\r\n") + "\r\n\r\n" + body);
}

void TestSending::requestBody_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QByteArray>("encoding"); // of the report's declaration

    QTest::newRow("letters outside ASCII")
        << QByteArray("<title>Fehler in \xc3\x96lm\xc3\xbchle</title><message>\xe6\x97\xa5\xe6\x9c"
                      "\xac \xf0\x9f\x90\x9b</message>")
        << QByteArray("UTF-8");
    // Bytes above 0x7F in a report declared as ISO-8859-1. Through expectedBody, they have to
    // arrive re-encoded as UTF-8.
    QTest::newRow("Latin-1 report, sent as UTF-8") << QByteArray("<title>Gr\xfc\xdf"
                                                                 "e</title>")
                                                   << QByteArray("ISO-8859-1");
    QTest::newRow("escaped characters")
        << QByteArray("<message>&lt;b&gt; &amp; 'single' \"double\"</message>"
                      "<key name=\"a&quot;b\">&#9;tab</key>")
        << QByteArray("UTF-8");
    QTest::newRow("mixed content and white space")
        << QByteArray("\n  <message>text <b>bold</b> tail</message>\n  <!-- c --><?pi x?>\n")
        << QByteArray("UTF-8");
    QTest::newRow("nested stack frames")
        << QByteArray("<stacktrace><stackframe><module>app.exe</module><line>12</line>"
                      "</stackframe><stackframe><module>k.dll</module></stackframe></stacktrace>")
        << QByteArray("UTF-8");
    // The ]]> split across two CDATA sections. The server gets whatever libxml2's own serialiser
    // makes of it, as expectedBody does.
    QTest::newRow("CDATA") << QByteArray("<message><![CDATA[<x> & ]]]]><![CDATA[>]]></message>")
                           << QByteArray("UTF-8");
}

void TestSending::requestBody()
{
    QFETCH(QByteArray, children);
    QFETCH(QByteArray, encoding);

    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    // The encoding column goes into the declaration. The server element comes last, after the
    // row's children.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n<torvink-exception>" + children + "<server>"
        + withPorts("http://127.0.0.1:PORT/submit", peer.port())
        + "</server></torvink-exception>\n";
    auto dialog = openOnReportPage(xml);
    pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(1, 5000));
    const PeerRequest request = peer.requests().at(0);

    QCOMPARE(request.body(), expectedBody(xml));
    // Content-Length counts bytes, not characters, so the rows with letters outside ASCII check
    // the UTF-8 length.
    QCOMPARE(headLine(request, "Content-Length"),
             "Content-Length: " + QByteArray::number(request.body().size()));
    QCOMPARE(locales(request.body()), std::optional(QStringList {QStringLiteral("en_US.UTF-8")}));
    // The server can read it back as the XML it was.
    QVERIFY(request.body().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
}

void TestSending::localeElement_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("locale");

    // A null string stands for an unset variable. The "LANG empty" row uses an empty but non-null
    // one, and the two rows expect different outcomes.
    const QString unset;
    // As these rows expect: a LANG that is set and not empty is sent as it stands and beats
    // LC_ALL. When LANG is unset or empty, LC_ALL or LC_MESSAGES counts, cut to its language part
    // ("de_DE.UTF-8" becomes "de"). With nothing set, "C" is sent.
    QTest::newRow("LANG") << QStringLiteral("en_US.UTF-8") << unset << unset
                          << QStringLiteral("en_US.UTF-8");
    QTest::newRow("LANG before LC_ALL") << QStringLiteral("fr_FR") << QStringLiteral("de_DE.UTF-8")
                                        << unset << QStringLiteral("fr_FR");
    QTest::newRow("LANG unset, LC_ALL")
        << unset << QStringLiteral("de_DE.UTF-8") << unset << QStringLiteral("de");
    QTest::newRow("LANG empty, LC_ALL")
        << QString(QLatin1String("")) << QStringLiteral("de_DE.UTF-8") << unset
        << QStringLiteral("de");
    QTest::newRow("LC_MESSAGES") << unset << unset << QStringLiteral("pt_BR.UTF-8")
                                 << QStringLiteral("pt");
    QTest::newRow("C locale") << unset << QStringLiteral("C") << unset << QStringLiteral("C");
    QTest::newRow("nothing set") << unset << unset << unset << QStringLiteral("C");
    // Text, not markup: an ampersand must not start an entity reference and empty the element.
    QTest::newRow("LANG with an ampersand")
        << QStringLiteral("en&US") << unset << unset << QStringLiteral("en&US");
}

void TestSending::localeElement()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, locale);

    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port()));
    auto dialog = openOnReportPage(xml);
    {
        // Only the press happens while the three variables hold the row's values. The dialog was
        // opened before, and the wait and the checks follow after the block.
        LocaleEnvironment variables;
        LocaleEnvironment::set("LANG", variable(lang));
        LocaleEnvironment::set("LC_ALL", variable(lcAll));
        LocaleEnvironment::set("LC_MESSAGES", variable(lcMessages));
        pressReport(dialog.get());
    }
    QVERIFY(peer.waitForFinished(1, 5000));
    const QByteArray body = peer.requests().at(0).body();
    QCOMPARE(locales(body), std::optional(QStringList {locale}));
    // The locale column doubles as the expected element text, so the whole body must match the
    // rebuilt report with that locale.
    QCOMPARE(body, expectedBody(xml, locale.toUtf8()));
}

void TestSending::requestAddress_data()
{
    // Each row is written as raw report.xml text, so XML markup in it is resolved before the
    // address is used.
    QTest::addColumn<QByteArray>("server"); // as report.xml writes it
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QByteArray>("requestLine");

    const QByteArray none;
    QTest::newRow("path") << QByteArray("http://127.0.0.1:PORT/submit") << none
                          << QByteArray("POST /submit HTTP/1.0");
    QTest::newRow("no path") << QByteArray("http://127.0.0.1:PORT") << none
                             << QByteArray("POST / HTTP/1.0");
    // "&amp;" in the XML becomes a plain "&" in the request line.
    QTest::newRow("query") << QByteArray("http://127.0.0.1:PORT/cgi/post.cgi?product=T&amp;v=2")
                           << none << QByteArray("POST /cgi/post.cgi?product=T&v=2 HTTP/1.0");
    QTest::newRow("query without path")
        << QByteArray("http://127.0.0.1:PORT?q=1") << none << QByteArray("POST /?q=1 HTTP/1.0");
    QTest::newRow("blank in the path") << QByteArray("http://127.0.0.1:PORT/bug report") << none
                                       << QByteArray("POST /bug%20report HTTP/1.0");
    // A '%' already in the address is escaped again, so "/%41" goes out as "/%2541", not as "/A".
    QTest::newRow("escape in the path")
        << QByteArray("http://127.0.0.1:PORT/%41") << none << QByteArray("POST /%2541 HTTP/1.0");
    // The two UTF-8 bytes are percent-encoded one by one, with upper-case hex digits.
    QTest::newRow("u with diaeresis") << QByteArray("http://127.0.0.1:PORT/m\xc3\xbcller") << none
                                      << QByteArray("POST /m%C3%BCller HTTP/1.0");
    // '#' is sent encoded as part of the path, not cut off as a fragment.
    QTest::newRow("number sign") << QByteArray("http://127.0.0.1:PORT/a#b") << none
                                 << QByteArray("POST /a%23b HTTP/1.0");
    // Trailing blanks are kept and encoded. A line feed after the path is treated the same way in
    // the next row, unlike a line feed directly after the port in unusableAddress_data.
    QTest::newRow("blanks behind the path")
        << QByteArray("http://127.0.0.1:PORT/x  ") << none << QByteArray("POST /x%20%20 HTTP/1.0");
    QTest::newRow("line break behind the path")
        << QByteArray("http://127.0.0.1:PORT/x\n") << none << QByteArray("POST /x%0A HTTP/1.0");
    QTest::newRow("CDATA") << QByteArray("<![CDATA[http://127.0.0.1:PORT/cdata]]>") << none
                           << QByteArray("POST /cdata HTTP/1.0");
    // Only the text around the comment counts, so "a" and "b" join into "/ab".
    QTest::newRow("comment inside") << QByteArray("http://127.0.0.1:PORT/a<!-- x -->b") << none
                                    << QByteArray("POST /ab HTTP/1.0");
    // The path comes from an entity declared in the internal subset, so the sent address is the
    // expanded one.
    QTest::newRow("entity reference") << QByteArray("http://127.0.0.1:PORT&path;")
                                      << QByteArray("<!DOCTYPE torvink-exception "
                                                    "[<!ENTITY path \"/from-entity\">]>\n")
                                      << QByteArray("POST /from-entity HTTP/1.0");
}

void TestSending::requestAddress()
{
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, requestLine);

    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    // The doctype column is passed on to serverReport. It is empty for every row except the entity
    // one.
    auto dialog = openOnReportPage(serverReport(withPorts(server, peer.port()), doctype));
    const Attempt attempt = pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(1, 5000));

    QCOMPARE(peer.connectionCount(), 1);
    const PeerRequest request = peer.requests().at(0);
    QCOMPARE(request.requestLine(), requestLine);
    // The Host line carries the peer's port whatever the path, query or escaping in the row.
    QCOMPARE(headLine(request, "Host"), "Host: 127.0.0.1:" + QByteArray::number(peer.port()));
    QCOMPARE(attempt.boxes.size(), 1);
    // One box, the confirmation, and the reply shown on the page: each of these addresses led to a
    // successful send.
    QCOMPARE(bugReport(dialog.get())->toPlainText(), QStringLiteral("accepted"));
}

void TestSending::unusableAddress_data()
{
    QTest::addColumn<QByteArray>("server");

    QTest::newRow("upper-case scheme") << QByteArray("HTTP://127.0.0.1:PORT/submit");
    QTest::newRow("mixed-case scheme") << QByteArray("Http://127.0.0.1:PORT/submit");
    QTest::newRow("https") << QByteArray("https://127.0.0.1:PORT/submit");
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1:PORT/submit");
    QTest::newRow("leading blanks") << QByteArray("  http://127.0.0.1:PORT/submit");
    QTest::newRow("leading line break") << QByteArray("\nhttp://127.0.0.1:PORT/submit");
    // Unlike a line feed after the path, one directly after the port makes the address unusable.
    QTest::newRow("line break behind the port") << QByteArray("http://127.0.0.1:PORT\n");
    QTest::newRow("no scheme") << QByteArray("127.0.0.1:PORT/submit");
    QTest::newRow("nothing behind the scheme") << QByteArray("http://");
    QTest::newRow("white space alone") << QByteArray("   ");
    // A refused connection ends just as silently as an address that was never usable.
    QTest::newRow("port that refuses") << QByteArray("http://127.0.0.1:DEAD/submit");
}

void TestSending::unusableAddress()
{
    QFETCH(QByteArray, server);

    HttpPeer peer({PeerAnswer::reply(200, "accepted")});
    DeadPort dead;
    // The same withPorts call fills in the peer's port for PORT and the dead port for DEAD, so one
    // data column can hold both kinds of row.
    auto dialog = openOnReportPage(serverReport(withPorts(server, peer.port(), dead.port)));
    QVERIFY(reportButton(dialog.get())->isEnabled());
    const QString preview = bugReport(dialog.get())->toHtml();

    const Attempt attempt = pressReport(dialog.get());

    // Two boxes would mean that a failure had been reported. Here only the confirmation may
    // appear.
    QCOMPARE(attempt.boxes.size(), 1); // the confirmation, nothing after it
    QCOMPARE(peer.connectionCount(), 0);
    QVERIFY(reportButton(dialog.get())->isEnabled());
    QVERIFY(reportButton(dialog.get())->isVisible());
    QCOMPARE(bugReport(dialog.get())->toHtml(), preview);
}

void TestSending::replyStatus_data()
{
    QTest::addColumn<QList<PeerAnswer>>("answers");
    QTest::addColumn<bool>("onPage"); // else in the failure box
    QTest::addColumn<QString>("text");

    // Wraps the single answer in a list, as HttpPeer's constructor takes one answer per
    // connection.
    auto row = [](const char *name, const PeerAnswer &answer, bool onPage, const QString &text) {
        QTest::newRow(name) << QList<PeerAnswer> {answer} << onPage << text;
    };
    const QString thanks = QStringLiteral("Thank you: bug 4711 filed.");
    // In these rows only status 200 puts the reply on the page. 201 and 204 go to the failure box
    // like any other code.
    row("200", PeerAnswer::reply(200, thanks.toLatin1()), true, thanks);
    row("200, empty body", PeerAnswer::reply(200, {}), true, QString());
    // On the page, HTML is rendered, and the two elements become two lines of plain text.
    row("200, HTML",
        PeerAnswer::reply(200, "<html><body><h1>Filed</h1><p>Bug 17</p></body></html>"), true,
        QStringLiteral("Filed\nBug 17"));
    row("201", PeerAnswer::reply(201, "created"), false, QStringLiteral("created"));
    row("204", PeerAnswer::reply(204, {}), false, QString());
    row("500", PeerAnswer::reply(500, "Internal error"), false, QStringLiteral("Internal error"));
    // In the failure box the same kind of body is shown as it came, tags included.
    row("404 with HTML", PeerAnswer::reply(404, "<h1>Not here</h1>"), false,
        QStringLiteral("<h1>Not here</h1>"));
    row("302 without Location", PeerAnswer::reply(302, "moved, but where?"), false,
        QStringLiteral("moved, but where?"));
    // The client accepts an HTTP/1.1 status line as well as 1.0.
    row("HTTP/1.1 status line", PeerAnswer::raw("HTTP/1.1 200 OK\r\n\r\nfine"), true,
        QStringLiteral("fine"));
    // Tabs separate the fields of the status line as blanks do.
    row("tabs around the code", PeerAnswer::raw("HTTP/1.0\t200\tOK\r\n\r\nfine"), true,
        QStringLiteral("fine"));
    // Bare line feeds end head lines as well as CRLF does.
    row("head lines ended by line feeds", PeerAnswer::raw("HTTP/1.0 200 OK\nServer: x\n\nfine"),
        true, QStringLiteral("fine"));
    // Without a status line the status is 0 and nothing after the head is read: the client
    // cannot tell such a head from none at all, which has already cost its 60 seconds.
    row("code run into the reason", PeerAnswer::raw("HTTP/1.0 200OK\r\n\r\nnot quite"), false,
        QString());
    // The protocol name is matched case-sensitively. Lower-case counts as no status line, status 0
    // and no text.
    row("lower-case protocol", PeerAnswer::raw("http/1.0 200 OK\r\n\r\nnot quite"), false,
        QString());
    row("garbage instead of a status line", PeerAnswer::raw("garbage\r\n\r\nbody bytes"), false,
        QString());
    row("garbage without an end of head", PeerAnswer::raw("\x01\x02 garbage"), false, QString());
    // The last rows have no head at all. Each must end in the failure box with empty text, not in
    // a stuck dialog.
    row("closes before any head line", PeerAnswer::closeAtOnce(), false, QString());
    row("closes after reading the request", PeerAnswer::closeAfterReading(), false, QString());
    // After the request: a reset before the client has seen its connection made counts as no
    // connection at all, which the address cases cover.
    row("resets the connection", PeerAnswer::resetAfterReading(), false, QString());
    row("stalls, then closes", PeerAnswer::silence(300), false, QString());
}

void TestSending::replyStatus()
{
    QFETCH(QList<PeerAnswer>, answers);
    QFETCH(bool, onPage);
    QFETCH(QString, text);

    HttpPeer peer(answers);
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port()));
    auto dialog = openOnReportPage(xml);
    QTextBrowser *page = bugReport(dialog.get());
    const QString preview = page->toHtml();

    const Attempt attempt = pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(1, 5000));
    QCOMPARE(peer.connectionCount(), 1);

    // A success leaves a single box, shows the reply and disables the button. A failure shows a
    // warning box with one OK button and no detailed text, leaves the page as it was and keeps the
    // button enabled for another try.
    if (onPage) {
        QCOMPARE(attempt.boxes.size(), 1);
        QCOMPARE(page->toPlainText(), text);
        QVERIFY(!reportButton(dialog.get())->isEnabled());
    } else {
        QCOMPARE(attempt.boxes.size(), 2);
        const SeenBox *box = attempt.failureBox();
        QCOMPARE(box->caption, QStringLiteral("HTTP Error"));
        QCOMPARE(box->text, text);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->buttons, QStringList {QStringLiteral("OK")});
        QCOMPARE(box->defaultButton, QStringLiteral("OK"));
        // Short replies fill no detailed text. longReplyBox covers when it is filled.
        QCOMPARE(box->detailedText, QString());
        QCOMPARE(page->toHtml(), preview);
        QVERIFY(reportButton(dialog.get())->isEnabled());
    }
    // Holds for both branches: the page stays enabled, and the button stays visible even when it
    // is disabled.
    QVERIFY(page->isEnabled());
    QVERIFY(reportButton(dialog.get())->isVisible());
}

void TestSending::successDisablesForGood()
{
    HttpPeer peer({PeerAnswer::reply(200, "filed")});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    pressReport(dialog.get());
    QCOMPARE(bugReport(dialog.get())->toPlainText(), QStringLiteral("filed"));

    QPushButton *button = reportButton(dialog.get());
    // Page 0, page 3 and the report page: the button shows only on the report page, and it stays
    // disabled on every one of them.
    for (int page : {0, 3, reportPage}) {
        dialog->TabWidget2->setCurrentIndex(page);
        QCOMPARE(button->isVisible(), page == reportPage);
        QVERIFY(!button->isEnabled());
    }
    // Neither a click nor the keyboard sends again.
    BoxAnswers watcher({QStringLiteral("Yes")});
    QTest::mouseClick(button, Qt::LeftButton);
    // Alt+R is tried as well as the click, so the keyboard shortcut must also be dead after a
    // success.
    QTest::keyClick(dialog.get(), Qt::Key_R, Qt::AltModifier);
    // Lets the events of the click and the key run before the checks.
    QTest::qWait(50);
    QVERIFY(watcher.seen.empty());
    QCOMPARE(peer.connectionCount(), 1);
    QCOMPARE(bugReport(dialog.get())->toPlainText(), QStringLiteral("filed"));
}

void TestSending::redirects_data()
{
    QTest::addColumn<QList<PeerAnswer>>("answers");
    QTest::addColumn<int>("connections");
    // "nothing" means only the confirmation appeared, with no failure box, while the report stays
    // unsent.
    QTest::addColumn<QString>("outcome"); // "page", "box" or "nothing"
    QTest::addColumn<QString>("text");

    const QByteArray second = "http://127.0.0.1:PORT/second";
    // 301, 302, 303 and 307 are all followed. The redirects test checks that the follow-up is the
    // same POST with the same body.
    for (int status : {301, 302, 303, 307}) {
        QTest::addRow("%d to an absolute address", status)
            << QList<PeerAnswer> {PeerAnswer::redirect(status, second),
                                  PeerAnswer::reply(200, "arrived")}
            << 2 << QStringLiteral("page") << QStringLiteral("arrived");
    }
    QTest::newRow("302 to a failure")
        << QList<PeerAnswer> {PeerAnswer::redirect(302, second), PeerAnswer::reply(500, "broken")}
        << 2 << QStringLiteral("box") << QStringLiteral("broken");
    // Ten redirects are followed: ten plus the final 200 gives 11 connections. An eleventh
    // redirect ends the send after 11 connections, so the 200 queued behind it is never fetched
    // and no box appears.
    QList<PeerAnswer> ten(10, PeerAnswer::redirect(302, second));
    QTest::newRow("ten in a row, then 200")
        << (ten + QList<PeerAnswer> {PeerAnswer::reply(200, "arrived")}) << 11
        << QStringLiteral("page") << QStringLiteral("arrived");
    QTest::newRow("eleven in a row") << (ten
                                         + QList<PeerAnswer> {PeerAnswer::redirect(302, second),
                                                              PeerAnswer::reply(200, "never")})
                                     << 11 << QStringLiteral("nothing") << QString();
    // A Location without a scheme and host is not followed, and the send ends quietly after the
    // first connection.
    QTest::newRow("relative address")
        << QList<PeerAnswer> {PeerAnswer::redirect(302, "/second"), PeerAnswer::reply(200, "x")}
        << 1 << QStringLiteral("nothing") << QString();
    QTest::newRow("to https") << QList<PeerAnswer> {PeerAnswer::redirect(
        302, "https://127.0.0.1:PORT/second")}
                              << 1 << QStringLiteral("nothing") << QString();
    QTest::newRow("to a port that refuses")
        << QList<PeerAnswer> {PeerAnswer::redirect(302, "http://127.0.0.1:DEAD/second")} << 1
        << QStringLiteral("nothing") << QString();
}

void TestSending::redirects()
{
    QFETCH(QList<PeerAnswer>, answers);
    QFETCH(int, connections);
    QFETCH(QString, outcome);
    QFETCH(QString, text);

    // The peer is made before its answers are set, because the answers contain its own port.
    HttpPeer peer;
    DeadPort dead;
    peer.setAnswers(withPorts(answers, peer.port(), dead.port));
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/first", peer.port()));
    auto dialog = openOnReportPage(xml);
    QTextBrowser *page = bugReport(dialog.get());
    const QString preview = page->toHtml();

    const Attempt attempt = pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(connections, 5000));
    QCOMPARE(peer.connectionCount(), connections);

    // Every request is the same POST with the same body; only the first goes to /first.
    const QList<PeerRequest> requests = peer.requests();
    // Every other request must repeat this head line for line, Host and Content-Length included,
    // with only the request line differing.
    const QList<QByteArray> firstHead = requests.at(0).headLines();
    QCOMPARE(firstHead.value(0), QByteArray("POST /first HTTP/1.0"));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).body(), expectedBody(xml));
        QList<QByteArray> head = requests.at(i).headLines();
        if (i > 0) {
            QCOMPARE(head.value(0), QByteArray("POST /second HTTP/1.0"));
            // After the request line is checked, it is copied over, so the comparison that follows
            // looks at the other lines only.
            head[0] = firstHead.at(0);
        }
        QCOMPARE(head, firstHead);
    }

    if (outcome == QLatin1String("page")) {
        QCOMPARE(attempt.boxes.size(), 1);
        QCOMPARE(page->toPlainText(), text);
        QVERIFY(!reportButton(dialog.get())->isEnabled());
    } else {
        // failureBox gives nullptr when no failure box came up, so the text is checked only for
        // "box" rows.
        QCOMPARE(attempt.boxes.size(), outcome == QLatin1String("box") ? 2 : 1);
        if (const SeenBox *box = attempt.failureBox()) {
            QCOMPARE(box->caption, QStringLiteral("HTTP Error"));
            QCOMPARE(box->text, text);
        }
        QCOMPARE(page->toHtml(), preview);
        QVERIFY(reportButton(dialog.get())->isEnabled());
    }
}

void TestSending::replyBytes_data()
{
    QTest::addColumn<QList<PeerAnswer>>("answers");
    QTest::addColumn<bool>("onPage");
    QTest::addColumn<QString>("text");

    auto row = [](const char *name, int status, const QByteArray &body,
                  const QList<QByteArray> &head, const QString &text) {
        QTest::newRow(name) << QList<PeerAnswer> {PeerAnswer::reply(status, body, head)}
                            << (status == 200) << text;
    };
    const QByteArray utf8 = "gr\xc3\xbc\xc3\x9f";
    const QString word = QStringLiteral("grüß");
    // The length is given explicitly so the zero byte and "after" are really in the body. Text
    // stops at the first zero byte, on the page and in the box alike.
    row("zero byte", 200, QByteArray("before\0after", 12), {}, QStringLiteral("before"));
    row("zero byte, failure box", 500, QByteArray("before\0after", 12), {},
        QStringLiteral("before"));
    // The charset parameter is matched without regard to case, with or without quotes, with or
    // without a blank after the ';'.
    row("UTF-8 declared", 200, utf8, {"Content-Type: text/plain; charset=utf-8"}, word);
    row("UTF-8 declared, quoted, upper case", 200, utf8,
        {"Content-Type: text/plain; charset=\"UTF-8\""}, word);
    row("UTF-8 declared, HTML", 200, "<p>" + utf8 + "</p>",
        {"Content-Type: text/html;charset=UTF-8"}, word);
    row("UTF-8 declared, failure box", 500, utf8, {"Content-Type: text/plain; charset=utf-8"},
        word);
    row("UTF-8 declared, zero byte", 200, utf8 + QByteArray("\0rest", 5),
        {"Content-Type: text/plain; charset=utf-8"}, word);
    // Without a declared charset, each byte is read as Latin-1, so the six UTF-8 bytes show as six
    // characters.
    row("UTF-8 undeclared", 200, utf8, {}, QString::fromLatin1(utf8));
    row("UTF-8 undeclared, failure box", 500, utf8, {}, QString::fromLatin1(utf8));
    row("content type without charset", 200, utf8, {"Content-Type: text/plain"},
        QString::fromLatin1(utf8));
    // Only a parameter named charset selects the encoding. "format=utf-8" leaves the body Latin-1.
    row("utf-8 as another parameter", 200, utf8, {"Content-Type: text/plain; format=utf-8"},
        QString::fromLatin1(utf8));
    row("Latin-1 declared", 200, "gr\xfc\xdf", {"Content-Type: text/plain; charset=iso-8859-1"},
        word);
    // The body is decompressed because of Content-Encoding, matching the gzip the client offers in
    // its head.
    row("gzip", 200, gzip("inflated by the client"), {"Content-Encoding: gzip"},
        QStringLiteral("inflated by the client"));
}

void TestSending::replyBytes()
{
    QFETCH(QList<PeerAnswer>, answers);
    QFETCH(bool, onPage);
    QFETCH(QString, text);

    HttpPeer peer(answers);
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    const Attempt attempt = pressReport(dialog.get());

    if (onPage) {
        QCOMPARE(attempt.boxes.size(), 1);
        QCOMPARE(bugReport(dialog.get())->toPlainText(), text);
    } else {
        QCOMPARE(attempt.boxes.size(), 2);
        QCOMPARE(attempt.failureBox()->text, text);
    }
}

void TestSending::failedThenSuccessful_data()
{
    QTest::addColumn<PeerAnswer>("failure");
    // Rows whose failure leaves the body only partly read skip the comparison of the early bodies
    // at the end.
    QTest::addColumn<bool>("wholeBodyRead"); // the peer took the whole failed request

    QTest::newRow("status 500") << PeerAnswer::reply(500, "try later") << true;
    QTest::newRow("closes at once") << PeerAnswer::closeAtOnce() << false;
    QTest::newRow("closes after reading") << PeerAnswer::closeAfterReading() << true;
    QTest::newRow("reset") << PeerAnswer::resetAtOnce() << false;
    QTest::newRow("stalls") << PeerAnswer::silence(300) << false;
    QTest::newRow("garbage") << PeerAnswer::raw("\xff\xfe garbage\r\n\r\n\x01") << true;
    QTest::newRow("redirect to a port that refuses")
        << PeerAnswer::redirect(302, "http://127.0.0.1:DEAD/") << true;
}

void TestSending::failedThenSuccessful()
{
    QFETCH(PeerAnswer, failure);
    QFETCH(bool, wholeBodyRead);

    HttpPeer peer;
    DeadPort dead;
    // Two failures, then a success, all from the same peer and the same dialog.
    peer.setAnswers(
        withPorts({failure, failure, PeerAnswer::reply(200, "accepted")}, peer.port(), dead.port));
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port()));
    auto dialog = openOnReportPage(xml);
    QTextBrowser *page = bugReport(dialog.get());
    const QString preview = page->toHtml();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        pressReport(dialog.get());
        // attempt doubles as the number of connections expected so far.
        QVERIFY(peer.waitForFinished(attempt, 5000));
        QVERIFY(reportButton(dialog.get())->isEnabled());
        // The preview is the one made at the start, without the locale element.
        QCOMPARE(page->toHtml(), preview);
        // The report goes out with a locale element, but the page must never show one.
        QVERIFY(!page->toPlainText().contains(QLatin1String("<locale>")));
    }
    pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(3, 5000));
    QCOMPARE(page->toPlainText(), QStringLiteral("accepted"));

    // However many attempts: the report as it was, with one locale element.
    const QList<PeerRequest> requests = peer.requests();
    QCOMPARE(requests.size(), 3);
    // The third body equals one built from the untouched report, so repeated attempts do not pile
    // up locale elements.
    QCOMPARE(requests.at(2).body(), expectedBody(xml));
    QCOMPARE(locales(requests.at(2).body()),
             std::optional(QStringList {QStringLiteral("en_US.UTF-8")}));
    // When the peer read the whole failed request, each earlier body was byte for byte the one
    // that finally got through.
    if (wholeBodyRead) {
        QCOMPARE(requests.at(0).body(), requests.at(2).body());
        QCOMPARE(requests.at(1).body(), requests.at(2).body());
    }
}

void TestSending::hangUpWhileSendingLargeReport_data()
{
    QTest::addColumn<PeerAnswer>("hangUp");
    QTest::addColumn<bool>("cutShort"); // the peer stops reading before the body's end
    QTest::addColumn<QString>("failureText");

    // This one reads on after its answer, for a while.
    PeerAnswer early = PeerAnswer::reply(413, "too large");
    early.readBodyBytes = 4096;
    // The server took the connection, so each ends in the failure box: a hang-up before any head
    // line is status 0 with no body. (A reset at once is not among them: when it comes before
    // the client has seen its connection made, that counts as no connection at all.)
    QTest::newRow("closes after a little")
        << PeerAnswer::closeAfterReading(4096) << true << QString();
    QTest::newRow("answers early") << early << false << QStringLiteral("too large");
    QTest::newRow("closes at once") << PeerAnswer::closeAtOnce() << true << QString();
    QTest::newRow("resets after a little")
        << PeerAnswer::resetAfterReading(4096) << true << QString();
}

void TestSending::hangUpWhileSendingLargeReport()
{
    QFETCH(PeerAnswer, hangUp);
    QFETCH(bool, cutShort);
    QFETCH(QString, failureText);

    HttpPeer peer({hangUp, PeerAnswer::reply(200, "accepted")});
    // About 60000 elements of some 122 bytes each. The last offset, 59999 × 16, is 0xEA5F0, five
    // hex digits. With indentation this gives over 7 MB, which is why the body is well past the 5
    // MiB checked below.
    QByteArray children;
    const QByteArray filler(90, 'x');
    for (int i = 0; i < 60000; ++i)
        children +=
            "<memory offset=\"" + QByteArray::number(i * 16, 16) + "\">" + filler + "</memory>";
    const QByteArray xml = reportXml(
        children + withPorts("<server>http://127.0.0.1:PORT/submit</server>", peer.port()));
    auto dialog = openOnReportPage(xml);
    // Plain text is compared here, where the other tests use HTML, because the page holds this
    // large report.
    const QString preview = bugReport(dialog.get())->toPlainText();
    const QByteArray body = expectedBody(xml);
    QVERIFY(body.size() > 5 * 1024 * 1024);

    const Attempt attempt = pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(1, 5000));
    // For the rows that stop reading early, the peer got less than the whole body, so the client's
    // write itself failed and still had to end in the box.
    if (cutShort)
        QVERIFY(peer.requests().at(0).body().size() < body.size());
    // The user is told of the failure and may try again.
    QCOMPARE(attempt.boxes.size(), 2);
    QCOMPARE(attempt.failureBox()->caption, QStringLiteral("HTTP Error"));
    QCOMPARE(attempt.failureBox()->text, failureText);
    QVERIFY(reportButton(dialog.get())->isEnabled());
    QCOMPARE(bugReport(dialog.get())->toPlainText(), preview);

    pressReport(dialog.get());
    QVERIFY(peer.waitForFinished(2, 5000));
    // The retry must carry the whole large body, unchanged.
    QCOMPARE(peer.requests().at(1).body(), body);
    QCOMPARE(bugReport(dialog.get())->toPlainText(), QStringLiteral("accepted"));
}

void TestSending::replyLimit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("size");

    // The same four sizes for both statuses: around the 1 MiB kept by the client, plus one far
    // above it.
    for (int status : {200, 500}) {
        const char *where = status == 200 ? "Report page" : "failure box";
        QTest::addRow("%s, one byte under the limit", where) << status << keptReplyBytes - 1;
        QTest::addRow("%s, at the limit", where) << status << keptReplyBytes;
        QTest::addRow("%s, one byte over the limit", where) << status << keptReplyBytes + 1;
        QTest::addRow("%s, 50 MB", where) << status << 50 * 1024 * 1024;
    }
}

// A reply that the server ends itself: what is kept of it, up to the limit, is shown as it came.
void TestSending::replyLimit()
{
    QFETCH(int, status);
    QFETCH(int, size);

    // Numbered lines of roughly 40 bytes each, cut to exactly the row's size. reserve spares the
    // 50 MB row from growing the array again and again.
    QByteArray reply;
    reply.reserve(size + 64);
    for (int i = 0; reply.size() < size; ++i)
        reply += "reply line " + QByteArray::number(i) + " ........................\n";
    reply.truncate(size);
    HttpPeer peer({PeerAnswer::reply(status, reply)});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    QTextBrowser *page = bugReport(dialog.get());
    const QString preview = page->toHtml();

    const Attempt attempt = pressReport(dialog.get());
    // With no charset declared, the kept bytes read as Latin-1. For sizes under the limit, left
    // returns the whole reply.
    const QString kept = QString::fromLatin1(reply.left(keptReplyBytes));

    if (status == 200) {
        QCOMPARE(attempt.boxes.size(), 1);
        const QString shown = page->toPlainText();
        // The sizes are compared before the texts, so a failure shows two numbers instead of
        // printing megabytes of text.
        QCOMPARE(shown.size(), kept.size());
        QVERIFY(shown == kept);
        QVERIFY(!reportButton(dialog.get())->isEnabled());
        return;
    }
    QCOMPARE(attempt.boxes.size(), 2);
    const SeenBox *box = attempt.failureBox();
    QCOMPARE(box->caption, QStringLiteral("HTTP Error"));
    QCOMPARE(box->text, ::textBeginning(kept));
    // The lines are short, so the 30-line cut comes before the 2000-character one: 30 lines joined
    // by 29 line feeds.
    QCOMPARE(box->text.count(QLatin1Char('\n')), 29);
    // The box's detailed text holds all of the kept reply, not just the beginning shown above it.
    QCOMPARE(box->detailedText.size(), kept.size());
    QVERIFY(box->detailedText == kept);
    QVERIFY(reportButton(dialog.get())->isEnabled());
    QCOMPARE(page->toHtml(), preview);
}

void TestSending::heldReply_data()
{
    QTest::addColumn<PeerAnswer>("answer");
    QTest::addColumn<bool>("onPage"); // else in the failure box
    QTest::addColumn<QString>("text");

    // Each holds the connection open after its last byte; only the client can end it soon.
    const int holdMs = 90000;
    QTest::newRow("gzip body") << PeerAnswer::held(
        "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip("inflated, then held"), holdMs)
                               << true << QStringLiteral("inflated, then held");
    QTest::newRow("no status line")
        << PeerAnswer::held("garbage\r\n\r\nbody bytes", holdMs) << false << QString();
    // 100 bytes more than the limit, so the client has to stop at the limit without waiting for
    // the end.
    QByteArray full;
    while (full.size() < keptReplyBytes + 100)
        full += "a line of a reply that fills the buffer\n";
    QTest::newRow("more than the limit")
        << PeerAnswer::held("HTTP/1.0 200 OK\r\n\r\n" + full, holdMs) << true
        << QString::fromLatin1(full.left(keptReplyBytes));
}

// The body ends as soon as the client can know it has: the dialog does not wait for the server.
void TestSending::heldReply()
{
    QFETCH(PeerAnswer, answer);
    QFETCH(bool, onPage);
    QFETCH(QString, text);

    HttpPeer peer({answer});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    const Attempt attempt = pressReport(dialog.get());

    // The elapsed time is printed on failure, so a slow machine can be told apart from a client
    // that waited.
    QVERIFY2(attempt.elapsedMs < promptMs, qPrintable(QString::number(attempt.elapsedMs)));
    if (onPage) {
        QCOMPARE(attempt.boxes.size(), 1);
        QVERIFY(bugReport(dialog.get())->toPlainText() == text);
    } else {
        QCOMPARE(attempt.boxes.size(), 2);
        QCOMPARE(attempt.failureBox()->text, text);
    }
    // The client hung up: the peer's hold ends long before its time.
    QVERIFY(peer.waitForFinished(1, 20000));
    QVERIFY(peer.requests().at(0).clientHungUp);
}

void TestSending::endlessReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<char>("separator");

    QTest::newRow("lines, Report page") << 200 << '\n';
    QTest::newRow("one line, Report page") << 200 << ' ';
    QTest::newRow("lines, failure box") << 500 << '\n';
    QTest::newRow("one line, failure box") << 500 << ' ';
}

// A server that never stops sending, in a process of its own so that its peak memory shows:
// the dialog comes back soon, with the beginning of the reply, having closed the connection.
void TestSending::endlessReply()
{
    QFETCH(int, status);
    QFETCH(char, separator);

    // A client that never stopped reading would get this much before the peer gave up.
    const qint64 peerMaxBytes = 32 * 1024 * 1024;
    const int peerMaxMs = 90000;
    HttpPeer peer({PeerAnswer::endless("HTTP/1.0 " + QByteArray::number(status) + " Status\r\n\r\n",
                                       separator, peerMaxBytes, peerMaxMs)});
    const QByteArray xml = serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port()));
    // A child process, so that its peak resident size is the send's alone, free of the memory of
    // earlier tests in this process.
    const ChildSend run = runSendInChild(xml, {});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);

    // The same send with a short reply, for the memory that any send takes.
    HttpPeer shortPeer({PeerAnswer::reply(status, "short")});
    const ChildSend baseline = runSendInChild(
        serverReport(withPorts("http://127.0.0.1:PORT/submit", shortPeer.port())), {});
    QVERIFY(baseline.finished);
    QVERIFY(peer.waitForFinished(1, 5000));
    const PeerRequest request = peer.requests().at(0);
    // Integer division in whole MB. With a 60 MB peak and a 10 MB baseline, extraMb is 50.
    const long extraMb = (run.peakKb - baseline.peakKb) / 1024;
    qInfo("back after %lld ms; peak %ld MB, %ld MB above a short reply's; the peer sent %lld MB",
          run.elapsedMs, run.peakKb / 1024, extraMb, request.sent >> 20);

    QVERIFY2(run.elapsedMs < promptMs, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY2(extraMb < extraPeakMbBound, qPrintable(QString::number(extraMb)));
    // The client hung up long before the peer would have stopped.
    QVERIFY(request.clientHungUp);
    QVERIFY2(request.sent < peerMaxBytes, qPrintable(QString::number(request.sent)));
    // endlessBeginning gives the first bytes the endless answer sends for this separator, which
    // are exactly what the client should keep.
    const QString kept =
        QString::fromLatin1(PeerAnswer::endlessBeginning(separator, keptReplyBytes));
    if (status == 200) {
        QCOMPARE(run.boxes.size(), 1);
        QCOMPARE(run.page.size(), kept.size());
        QVERIFY(run.page == kept);
    } else {
        QCOMPARE(run.boxes.size(), 2);
        // Index 1, because the confirmation is box 0.
        const SeenBox &box = run.boxes.at(1);
        QCOMPARE(box.caption, QStringLiteral("HTTP Error"));
        QCOMPARE(box.text, ::textBeginning(kept));
        QCOMPARE(box.detailedText.size(), kept.size());
        QVERIFY(box.detailedText == kept);
    }
}

void TestSending::replyBufferFull()
{
    const qint64 peerMaxBytes = 32 * 1024 * 1024;
    HttpPeer peer({PeerAnswer::endless("HTTP/1.0 200 OK\r\n\r\n", '\n', peerMaxBytes, 90000)});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    // 256 KiB. During the press, libxml2 refuses any block larger than this, so a reply buffer
    // held in its memory cannot grow past it.
    const int blockLimit = 256 * 1024;
    Attempt attempt;
    {
        RefuseLargeBlocks refuse(blockLimit);
        // Only the press runs under the limit. The block ends before any check, so the checks and
        // later tests allocate normally.
        attempt = pressReport(dialog.get());
    }

    QVERIFY2(attempt.elapsedMs < promptMs, qPrintable(QString::number(attempt.elapsedMs)));
    // A single box and a disabled button: running out of room is treated as a successful send, not
    // as a failure.
    QCOMPARE(attempt.boxes.size(), 1);
    // As much as the buffer held when it could not grow.
    const QString shown = bugReport(dialog.get())->toPlainText();
    // The text must be longer than half the limit and shorter than the limit itself: what the
    // buffer held before its last refused growth.
    QVERIFY2(shown.size() > blockLimit / 2 && shown.size() < blockLimit,
             qPrintable(QString::number(shown.size())));
    // The exact beginning of the stream, so nothing was dropped or garbled when growth was
    // refused.
    QVERIFY(shown == QString::fromLatin1(PeerAnswer::endlessBeginning('\n', shown.size())));
    QVERIFY(!reportButton(dialog.get())->isEnabled());
    QVERIFY(peer.waitForFinished(1, 5000));
    QVERIFY(peer.requests().at(0).clientHungUp);
    QVERIFY(peer.requests().at(0).sent < peerMaxBytes);
}

void TestSending::longReplyBox_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");

    // A short reply appears whole, with no ellipsis. longReplyBox then expects no detailed text
    // for it.
    QTest::newRow("short reply") << QStringLiteral("Service unavailable\nretry tomorrow")
                                 << QStringLiteral("Service unavailable\nretry tomorrow");
    // Forty lines are cut to the first thirty, followed by U+2026.
    QTest::newRow("forty lines") << numberedLines(40) << numberedLines(30) + QChar(0x2026);
    const QString wide(3000, QLatin1Char('w'));
    // One line of 3000 characters is cut at 2000.
    QTest::newRow("3000 characters") << wide << wide.left(2000) + QChar(0x2026);
    const QString page = QStringLiteral("<html><body><h1>500</h1>\n")
        + numberedLines(300, QStringLiteral("<p>trace ")) + QStringLiteral("\n</body></html>");
    // Its rendered text, not its source lines: each paragraph a line, the line break inside it a
    // blank at its end.
    QString rendered = QStringLiteral("500");
    // The heading "500" plus 29 trace lines makes the thirty lines kept from the rendered text.
    for (int i = 1; i < 30; ++i)
        rendered += QStringLiteral("\ntrace %1 ").arg(i);
    QTest::newRow("HTML error page") << page << rendered + QChar(0x2026);
}

void TestSending::longReplyBox()
{
    QFETCH(QString, reply);
    QFETCH(QString, shown);

    // Status 500 sends the text to the failure box. toLatin1 matches the Latin-1 reading of a
    // reply without a charset.
    HttpPeer peer({PeerAnswer::reply(500, reply.toLatin1())});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    const Attempt attempt = pressReport(dialog.get());

    QCOMPARE(attempt.boxes.size(), 2);
    const SeenBox *box = attempt.failureBox();
    QCOMPARE(box->text, shown);
    // Detailed text appears only when the beginning was cut, and then it holds the whole reply,
    // HTML source included.
    QCOMPARE(box->detailedText, shown == reply ? QString() : reply);
    QCOMPARE(box->buttons, QStringList {QStringLiteral("OK")});
}

void TestSending::textBeginning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("beginning");

    // The rules these rows pin down: at most 30 lines and 2000 characters. Whatever is cut is
    // replaced by U+2026, and nothing is appended when nothing is cut.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one line") << QStringLiteral("error") << QStringLiteral("error");
    QTest::newRow("30 lines") << numberedLines(30) << numberedLines(30);
    // A final line feed after exactly 30 lines is kept as it is, and no ellipsis follows, since no
    // text comes after it.
    QTest::newRow("30 lines and a line feed")
        << numberedLines(30) + QLatin1Char('\n') << numberedLines(30) + QLatin1Char('\n');
    QTest::newRow("31 lines") << numberedLines(31) << numberedLines(30) + ellipsis;
    // An empty 31st line followed by more text is cut like any other line.
    QTest::newRow("30 lines, then an empty one and more")
        << numberedLines(30) + QStringLiteral("\n\nmore") << numberedLines(30) + ellipsis;
    // 31 line feeds before "x" make 32 lines. The first 30 are empty and joined by 29 line feeds.
    QTest::newRow("31 empty lines, then text") << QString(31, QLatin1Char('\n')) + QLatin1Char('x')
                                               << QString(29, QLatin1Char('\n')) + ellipsis;
    const QString a2000(2000, QLatin1Char('a'));
    QTest::newRow("2000 characters") << a2000 << a2000;
    QTest::newRow("2001 characters") << a2000 + QLatin1Char('b') << a2000 + ellipsis;
    const QString longLines = numberedLines(10, QString(300, QLatin1Char('l')));
    // Ten lines of some 300 characters hit the 2000-character cut in the middle of the seventh
    // line, before the line count matters.
    QTest::newRow("ten long lines") << longLines << longLines.left(2000) + ellipsis;
    QTest::newRow("31 lines of which the first are long")
        << numberedLines(31, QString(100, QLatin1Char('l')))
        << numberedLines(31, QString(100, QLatin1Char('l'))).left(2000) + ellipsis;
    const QString beetle = QString::fromUtf8("\xf0\x9f\x90\x9b");
    // The character takes two UTF-16 units at positions 1999 and 2000. The cut drops the whole
    // pair rather than keep half of it, so 1999 'a's remain.
    QTest::newRow("character outside the BMP at the cut") << QString(1999, QLatin1Char('a'))
            + beetle + QStringLiteral("tail") << QString(1999, QLatin1Char('a')) + ellipsis;
}

void TestSending::textBeginning()
{
    QFETCH(QString, text);
    QFETCH(QString, beginning);

    // Qualified with ::, because inside this member the plain name would find the test slot
    // itself, not the free function.
    QCOMPARE(::textBeginning(text), beginning);
}

void TestSending::proxy_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("requestLine");

    // Through the proxy the report names a port that refuses: only the proxy can answer.
    const QByteArray viaProxy = "http://127.0.0.1:DEAD/report";
    const QByteArray absolute = "POST http://127.0.0.1:DEAD/report HTTP/1.0";
    QTest::newRow("http_proxy") << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:PORT")}
                                << viaProxy << absolute;
    QTest::newRow("http_proxy with a path")
        << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:PORT/")} << viaProxy
        << absolute;
    QTest::newRow("HTTP_PROXY") << QStringList {QStringLiteral("HTTP_PROXY=http://127.0.0.1:PORT")}
                                << viaProxy << absolute;
    // HTTP_PROXY points at the refusing port, so this row passes only if http_proxy is the one
    // used.
    QTest::newRow("http_proxy before HTTP_PROXY")
        << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:PORT"),
                        QStringLiteral("HTTP_PROXY=http://127.0.0.1:DEAD")}
        << viaProxy << absolute;
    // Whatever the scheme, the proxy is the host and port behind "://".
    QTest::newRow("upper-case scheme")
        << QStringList {QStringLiteral("http_proxy=HTTP://127.0.0.1:PORT")} << viaProxy << absolute;
    QTest::newRow("https scheme") << QStringList {QStringLiteral(
        "http_proxy=https://127.0.0.1:PORT")}
                                  << viaProxy << absolute;
    QTest::newRow("proxy scheme") << QStringList {QStringLiteral(
        "http_proxy=proxy://127.0.0.1:PORT")}
                                  << viaProxy << absolute;
    QTest::newRow("HTTP_PROXY, https scheme")
        << QStringList {QStringLiteral("HTTP_PROXY=https://127.0.0.1:PORT/")} << viaProxy
        << absolute;
    QTest::newRow("empty scheme") << QStringList {QStringLiteral("http_proxy=://127.0.0.1:PORT")}
                                  << viaProxy << absolute;
    // A report address without a port yields an absolute address without one in the request line.
    QTest::newRow("proxy, report on port 80")
        << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:PORT")}
        << QByteArray("http://127.0.0.1/report")
        << QByteArray("POST http://127.0.0.1/report HTTP/1.0");

    // A proxy that would refuse: the request must go straight to the peer.
    const QByteArray direct = "http://127.0.0.1:PORT/report";
    // Here the proxy refuses and the report names the peer, so only a direct send succeeds, and
    // its request line holds just the path.
    const QByteArray plain = "POST /report HTTP/1.0";
    // A no_proxy that is set bypasses the proxy whatever its value: another host, an empty string
    // or "*".
    QTest::newRow("no_proxy names a host")
        << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:DEAD"),
                        QStringLiteral("no_proxy=example.org")}
        << direct << plain;
    QTest::newRow("no_proxy set but empty")
        << QStringList {QStringLiteral("http_proxy=http://127.0.0.1:DEAD"),
                        QStringLiteral("no_proxy=")}
        << direct << plain;
    QTest::newRow("no_proxy star")
        << QStringList {QStringLiteral("HTTP_PROXY=http://127.0.0.1:DEAD"),
                        QStringLiteral("no_proxy=*")}
        << direct << plain;
    // A proxy value without "://" is ignored, and the request goes straight to the peer.
    QTest::newRow("proxy without a scheme")
        << QStringList {QStringLiteral("http_proxy=127.0.0.1:DEAD")} << direct << plain;
    QTest::newRow("scheme without \"://\"")
        << QStringList {QStringLiteral("http_proxy=http:127.0.0.1:DEAD")} << direct << plain;
    QTest::newRow("https proxy, no_proxy set")
        << QStringList {QStringLiteral("http_proxy=https://127.0.0.1:DEAD"),
                        QStringLiteral("no_proxy=example.org")}
        << direct << plain;
    // Set, even empty, http_proxy is the one that counts.
    QTest::newRow("http_proxy empty, HTTP_PROXY names one")
        << QStringList {QStringLiteral("http_proxy="),
                        QStringLiteral("HTTP_PROXY=http://127.0.0.1:DEAD")}
        << direct << plain;
    QTest::newRow("no proxy variables") << QStringList {} << direct << plain;
}

void TestSending::proxy()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, requestLine);

    HttpPeer peer({PeerAnswer::reply(200, "answered")});
    DeadPort dead;
    // Proxy values may name either port, so each assignment gets the same placeholder filling as
    // the report.
    for (QString &assignment : environment)
        assignment = QString::fromLatin1(withPorts(assignment.toLatin1(), peer.port(), dead.port));
    const QByteArray xml = serverReport(withPorts(server, peer.port(), dead.port));

    const ChildSend run = runSendInChild(xml, environment);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // The confirmation is the only box, and the page holds the peer's answer. Together they show
    // that the send succeeded by whichever route the row allowed.
    QCOMPARE(run.boxCaptions, QStringList {QStringLiteral("Report bug")});
    QCOMPARE(run.page, QStringLiteral("answered"));

    QVERIFY(peer.waitForFinished(1, 5000));
    QCOMPARE(peer.connectionCount(), 1);
    const PeerRequest request = peer.requests().at(0);
    // The expected request line can itself contain DEAD, the address as sent through the proxy, so
    // it is filled in with the same ports.
    QCOMPARE(request.requestLine(), withPorts(requestLine, peer.port(), dead.port));
    QCOMPARE(request.body(), expectedBody(xml));
}

int main(int argc, char **argv)
{
    // Checked before any QApplication exists, because sendingChild creates its own.
    if (qEnvironmentVariableIsSet(childReportVariable))
        return sendingChild(argc, argv);
    QApplication app(argc, argv);
    // Qt assumes 96 DPI whatever the screen reports, so text layout does not depend on the
    // display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSending test;
    // Records where this source file lives, so QTest can resolve test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sending.moc"
