// Sending a 10 MB report to a loopback peer that answers 200 with as large a body as the dialog
// keeps (1 MiB, or the report's size when that is less): the dialog's own send, timed from the
// click on "Yes" to the reply painted on the Report page, beside curl posting the same bytes to the
// same peer in the same run, and the parts of the send alone.
//
//   bench_send [--runs N] [--megabytes M] [--reply html|plain]
//
// Prints one line per measurement with the median and the range of N runs, in milliseconds.
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <libxml/nanohttp.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "dialog/form1.h"
#include "dialog/replybody.h"
#include "dialog/replytext.h"
#include "httppeer.h"

namespace {

struct Options
{
    int runs = 5;
    int megabytes = 10;
    QByteArray reply = "html";
};

// A report of ordinary frames, keys and modules, about bytes long.
QByteArray makeReport(qsizetype bytes, const QByteArray &server)
{
    QByteArray report = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<torvink-exception>\n"
                        "  <title>Sending benchmark</title>\n  <message>A large report.</message>\n"
                        "  <stacktrace>\n";
    report.reserve(bytes + 4096);
    for (int n = 0; report.size() < bytes / 3; ++n) {
        const QByteArray i = QByteArray::number(n);
        report += "    <stackframe module=\"module" + i + ".dll\" source=\"src/file" + i
            + ".cpp\" line=\"" + i + "\" function=\"Ledger::Book" + i + "::balance(int)\"/>\n";
    }
    report += "  </stacktrace>\n";
    for (int n = 0; report.size() < 2 * bytes / 3; ++n) {
        const QByteArray i = QByteArray::number(n);
        report += "  <key label=\"Setting " + i + "\">The value of setting " + i + ".</key>\n";
    }
    for (int n = 0; report.size() < bytes; ++n) {
        const QByteArray i = QByteArray::number(n);
        report += "  <module><name>library" + i + ".dll</name><version>1.0." + i
            + "</version><path>C:\\Ledger\\library" + i + ".dll</path></module>\n";
    }
    return report + "  <server>" + server + "</server>\n</torvink-exception>\n";
}

// A reply of about bytes: an HTML page of many paragraphs, or plain lines of text.
QByteArray makeReply(qsizetype bytes, const QByteArray &kind)
{
    const bool html = kind == "html";
    QByteArray reply = html ? "<html><body><h1>Report received</h1>\n" : "Report received\n";
    reply.reserve(bytes + 256);
    for (int n = 0; reply.size() < bytes; ++n) {
        const QByteArray line = "Line " + QByteArray::number(n)
            + " of the server's answer: the report has been filed and will be looked at.";
        reply += html ? "<p>" + line + "</p>\n" : line + '\n';
    }
    if (html)
        reply += "</body></html>\n";
    return reply;
}

struct Series
{
    const char *name;
    std::vector<double> ms;
};

double median(const Series &series)
{
    std::vector<double> sorted = series.ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

void print(const Series &series)
{
    const auto [low, high] = std::minmax_element(series.ms.begin(), series.ms.end());
    std::printf("%-48s %9.1f ms  (%.1f .. %.1f)\n", series.name, median(series), *low, *high);
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Clicks "Yes" in the next confirmation box and starts the timer right then.
void confirmAndStart(QElapsedTimer *timer)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, timer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Yes")) {
                poll->stop();
                poll->deleteLater();
                timer->start();
                button->click();
                return;
            }
        }
    });
    poll->start();
}

// The exchange as the dialog makes it: POST, then the body into a buffer that doubles.
QByteArray exchange(const QByteArray &url, const QByteArray &body, double *headMs)
{
    QElapsedTimer timer;
    timer.start();
    char *contentType = const_cast<char *>("text/xml; charset=\"utf-8\"");
    void *reply = xmlNanoHTTPMethod(url.constData(), "POST", body.constData(), &contentType,
                                    nullptr, int(body.size()));
    *headMs = msSince(timer);
    if (!reply)
        qFatal("no reply from the peer");
    xmlBuffer *received = xmlBufferCreate();
    xmlBufferSetAllocationScheme(received, XML_BUFFER_ALLOC_DOUBLEIT);
    readReplyBody(reply, received);
    const QByteArray result(reinterpret_cast<const char *>(xmlBufferContent(received)),
                            xmlBufferLength(received));
    xmlBufferFree(received);
    xmlNanoHTTPClose(reply);
    xmlFree(contentType);
    return result;
}

Options parse(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--runs"))
            options.runs = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--megabytes"))
            options.megabytes = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--reply"))
            options.reply = arguments[i + 1].toLatin1();
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the loopback peer is to be reached, whatever proxy the environment names.
    qputenv("no_proxy", "*");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    const qsizetype size = qsizetype(options.megabytes) * 1000 * 1000;

    // Just under the limit, so that the dialog, the exchange alone and curl all take the whole.
    const QByteArray replyBody =
        makeReply(std::min<qsizetype>(size, maxReplyBytes - 1024), options.reply);
    HttpPeer peer({PeerAnswer::reply(200, replyBody, {"Content-Type: text/html"})});
    const QByteArray url = peer.url("/bugs/new");

    QTemporaryDir folder;
    QFile reportFile(folder.filePath(QStringLiteral("report.xml")));
    const QByteArray report = makeReport(size, url);
    if (!reportFile.open(QIODevice::WriteOnly) || reportFile.write(report) != report.size())
        qFatal("cannot write the report");
    reportFile.close();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QElapsedTimer opening;
    opening.start();
    Form1 dialog;
    dialog.show();
    dialog.TabWidget2->setCurrentIndex(5);
    QApplication::processEvents();
    dialog.repaint();
    QDir::setCurrent(previous);
    std::printf("report %.1f MB, reply %.1f MB (%s); dialog opened in %.0f ms; %d runs\n",
                report.size() / 1e6, replyBody.size() / 1e6, options.reply.constData(),
                msSince(opening), options.runs);

    Series send {"dialog: Yes to reply painted", {}};
    Series sendSlot {"  of which report() returning", {}};
    Series curlWall {"curl --data-binary, wall (incl. process start)", {}};
    Series curlOwn {"curl --data-binary, its own time_total", {}};
    Series serialise {"part: serialising the report", {}};
    Series head {"part: POST up to the reply's head", {}};
    Series exchangeAll {"part: POST and reading the reply", {}};
    Series convert {"part: reply bytes to text", {}};
    Series setText {"part: setText on the Report page", {}};
    Series paint {"part: painting the page", {}};
    Series rest {"after the paint: the browser's lazy layout", {}};
    Series build {"bare document: building it from the text", {}};
    Series layout {"bare document: laying all of it out", {}};

    QByteArray body; // what the dialog posted, for curl and the exchange alone
    const QString bodyPath = folder.filePath(QStringLiteral("body.xml"));
    xmlDoc *document =
        xmlReadMemory(report.constData(), int(report.size()), "report.xml", nullptr, 0);
    xmlNewChild(xmlDocGetRootElement(document), nullptr, BAD_CAST "locale", BAD_CAST "C");

    for (int run = 0; run < options.runs; ++run) {
        // The dialog's send. report() stays callable after a first success disables the button.
        dialog.bugReport->setText(QStringLiteral("waiting"));
        dialog.repaint();
        QElapsedTimer timer;
        confirmAndStart(&timer);
        dialog.report();
        sendSlot.ms.push_back(msSince(timer));
        dialog.repaint();
        send.ms.push_back(msSince(timer));
        if (!dialog.bugReport->toPlainText().startsWith(QLatin1String("Report received")))
            qFatal("the reply is not on the Report page");
        // The browser lays out what is not on screen in steps from the event loop later on.
        QElapsedTimer later;
        later.start();
        dialog.bugReport->document()->documentLayout()->documentSize();
        rest.ms.push_back(msSince(later));

        if (body.isEmpty()) {
            peer.waitForFinished(run + 1, 10000);
            body = peer.requests().constLast().body();
            QFile file(bodyPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                qFatal("cannot write the body");
        }

        // curl, the same POST to the same peer. Without "Expect:" it would first ask for a
        // "100 Continue" that an HTTP/1.0 peer never sends, and wait a second for it.
        QProcess curl;
        QElapsedTimer curlTimer;
        curlTimer.start();
        curl.start(QStringLiteral("curl"),
                   {"-s", "-S", "-o", "/dev/null", "--noproxy", "*", "-H",
                    "Content-Type: text/xml; charset=\"utf-8\"", "-H", "Expect:", "--data-binary",
                    "@" + bodyPath, "-w", "%{time_total} %{size_download} %{http_code}",
                    QString::fromLatin1(url)});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
            qFatal("curl failed: %s", curl.readAllStandardError().constData());
        curlWall.ms.push_back(msSince(curlTimer));
        const QList<QByteArray> fields = curl.readAllStandardOutput().split(' ');
        if (fields.size() != 3 || fields[1].toLongLong() != replyBody.size() || fields[2] != "200")
            qFatal("curl got something else: %s", fields.join(' ').constData());
        curlOwn.ms.push_back(fields[0].toDouble() * 1000);

        // The parts, each alone.
        QElapsedTimer part;
        part.start();
        xmlChar *dumped = nullptr;
        int dumpedLength = 0;
        xmlDocDumpFormatMemoryEnc(document, &dumped, &dumpedLength, "utf-8", 1);
        serialise.ms.push_back(msSince(part));
        std::free(dumped);

        double headMs = 0;
        part.start();
        const QByteArray received = exchange(url, body, &headMs);
        exchangeAll.ms.push_back(msSince(part));
        head.ms.push_back(headMs);
        if (received != replyBody)
            qFatal("the exchange alone got another reply");

        part.start();
        const QString text = replyText(received.constData(), "text/html");
        convert.ms.push_back(msSince(part));

        dialog.bugReport->setText(QStringLiteral("waiting"));
        dialog.repaint();
        part.start();
        dialog.bugReport->setText(text);
        setText.ms.push_back(msSince(part));
        part.start();
        dialog.repaint();
        paint.ms.push_back(msSince(part));

        // The same text in a bare document as wide as the page: its build, then its layout.
        QTextDocument bare;
        bare.setDefaultFont(dialog.bugReport->document()->defaultFont());
        part.start();
        if (Qt::mightBeRichText(text))
            bare.setHtml(text);
        else
            bare.setPlainText(text);
        build.ms.push_back(msSince(part));
        part.start();
        bare.setTextWidth(dialog.bugReport->viewport()->width());
        bare.size();
        layout.ms.push_back(msSince(part));
    }
    xmlFreeDoc(document);

    for (const Series *series : {&send, &sendSlot, &rest, &curlWall, &curlOwn, &serialise, &head,
                                 &exchangeAll, &convert, &setText, &paint, &build, &layout})
        print(*series);
    std::printf(
        "ratio dialog / curl wall: %.2f; dialog / curl's own time: %.2f (goal: at most 2)\n",
        median(send) / median(curlWall), median(send) / median(curlOwn));
    std::printf("ratio of serialising and exchange alone / curl's own time: %.2f\n",
                (median(serialise) + median(exchangeAll)) / median(curlOwn));
    return 0;
}
