// The Report page: the report's XML as it will be sent, and the Report button's visibility.
#include "form1.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

#include <cstdlib>

#include "guardedbrowser.h"
#include "markup.h"
#include "richtext.h"
#include "xpathtext.h"

namespace {

// current_changed compares a page's index in TabWidget2 with this one to decide whether the Report
// button shows.
constexpr int reportPageIndex = 5;

} // namespace

void Form1::createReportPage()
{
    bugReport = new GuardedBrowser(tab_6);
    bugReport->setObjectName(QLatin1String("bugReport"));
    tabLayout_6->addWidget(bugReport, 0, 0);
}

void Form1::retranslateReportPage()
{
    // Empties the page; the translated preview is built only by setUpReportPage.
    setAutoText(bugReport, QString());
}

void Form1::setUpReportPage()
{
    xmlChar *server = xpath_text(reportDoc, "/torvink-exception/server");
    // A report without a server element disables both the page and the Report button, and the page
    // shows only a notice.
    if (!server) {
        bugReport->setEnabled(false);
        setAutoText(bugReport, tr("This feature is not enabled in this product"));
        reportError->setEnabled(false);
        return;
    }
    xmlFree(server);

    reportError->setEnabled(true);

    xmlChar *serialised = nullptr;
    int length = 0;
    // Serialises the whole report, indented, as UTF-8; the buffer is escaped into preview before
    // it is freed.
    xmlDocDumpFormatMemoryEnc(reportDoc, &serialised, &length, "utf-8", 1);

    // Built as UTF-8 and decoded once: the preview of a large report runs to tens of megabytes.
    QByteArray preview = tr("<p align=center><b><font size=+3>Check and report a bug</font></b></p>"
                            "The following raw data have been associated with this issue and can "
                            "be transmitted online to the Torvink bugtracker server:<br><hr>")
                             .toUtf8();
    // This black background stays unpainted, because setTextInNormalColours outranks it while the
    // text is read.
    preview += "<div style=\"background-color:black;\"><code><pre>";
    appendEscapedMarkup(&preview, reinterpret_cast<const char *>(serialised));
    preview += "</pre></code></div>";
    std::free(serialised);

    setTextInNormalColours(bugReport, QString::fromUtf8(preview));
}

void Form1::current_changed(QWidget *widget)
{
    // The Report button shows only while the Report page is the current one.
    if (TabWidget2->indexOf(widget) == reportPageIndex)
        reportError->show();
    else
        reportError->hide();
}
