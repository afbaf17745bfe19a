// How long the dialog takes to show a large reply, and how much memory that takes: a reply of the
// given size, in short lines, in one single line or as an HTML page, given to the Report page as
// a successful send gives it, or to the failure box with its details opened.
//
//   bench_reply --megabytes M --kind lines|line|html --target page|box
//
// Prints one line: the size, kind and target, the time until the reply is painted (for the box:
// until its details are painted), the time the browser then takes to lay out the rest of it,
// and the peak memory above what the process held with the reply's text made.
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog/messageboxes.h"
#include "dialog/replytext.h"
#include "testsupport.h"

namespace {

// A field of /proc/self/status, in kB.
long statusKb(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    }
    std::fclose(status);
    return kb;
}

// Lines of text, one line of text, or an HTML page of short paragraphs, bytes long.
QByteArray makeReply(qsizetype bytes, const QString &kind)
{
    const bool html = kind == QLatin1String("html");
    QByteArray reply = html ? "<html><body>\n" : "";
    reply.reserve(bytes + 64);
    for (int n = 0; reply.size() < bytes; ++n) {
        const QByteArray text = "reply line " + QByteArray::number(n) + " of the server's answer";
        if (html)
            reply += "<p>" + text + "</p>\n";
        else
            reply += text + (kind == QLatin1String("lines") ? '\n' : ' ');
    }
    reply.truncate(bytes);
    return reply;
}

// Starts the process's peak resident size afresh from what it holds now.
void resetPeak()
{
    if (FILE *file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Lays out the whole of a text widget's document, as the widget itself does later in steps.
double layOutAll(QTextEdit *edit)
{
    QElapsedTimer timer;
    timer.start();
    edit->document()->documentLayout()->documentSize();
    return msSince(timer);
}

QString argument(const QStringList &arguments, const char *name)
{
    return arguments.value(arguments.indexOf(QLatin1String(name)) + 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const double megabytes = argument(arguments, "--megabytes").toDouble();
    const QString kind = argument(arguments, "--kind");
    const bool box = argument(arguments, "--target") == QLatin1String("box");

    auto dialog = openDialog(reportXml("<server>http://127.0.0.1/</server>"));
    dialog->show();
    dialog->TabWidget2->setCurrentIndex(5);
    QApplication::processEvents();
    const QString text = replyText(makeReply(qsizetype(megabytes * (1 << 20)), kind), nullptr);

    resetPeak();
    const long before = statusKb("VmRSS");
    QElapsedTimer timer;
    double shownMs = -1;
    double layoutMs = -1;
    timer.start();
    if (box) {
        // The failure box, its details opened, painted and laid out, then closed.
        auto *poll = new QTimer(&app);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, poll, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible())
                return;
            for (QAbstractButton *button : shown->buttons()) {
                if (button->text().contains(QLatin1String("Details"))) {
                    button->click();
                    shown->repaint();
                    shownMs = msSince(timer);
                    if (auto *details = shown->findChild<QTextEdit *>())
                        layoutMs = layOutAll(details);
                }
            }
            poll->stop();
            shown->accept();
        });
        poll->start();
        showHttpError(dialog.get(), QStringLiteral("HTTP Error"), text);
    } else {
        dialog->bugReport->setText(text);
        dialog->repaint();
        shownMs = msSince(timer);
        layoutMs = layOutAll(dialog->bugReport);
    }
    const long peak = statusKb("VmHWM");
    std::printf("%6g MiB %-5s %-4s  shown %7.0f ms  rest laid out %7.0f ms  peak +%5ld MB\n",
                megabytes, qPrintable(kind), box ? "box" : "page", shownMs, layoutMs,
                (peak - before) / 1024);
    return 0;
}
