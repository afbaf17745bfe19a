// The Report page: the report's XML as it will be sent, and the Report button's visibility.
#include "form1.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

#include <cstdlib>

#include "markup.h"
#include "xpathtext.h"

namespace {

constexpr int reportPageIndex = 5;

} // namespace

void Form1::createReportPage()
{
    bugReport = new QTextBrowser(tab_6);
    bugReport->setObjectName(QLatin1String("bugReport"));
    tabLayout_6->addWidget(bugReport, 0, 0);
}

void Form1::retranslateReportPage()
{
    bugReport->setText(QString());
}

void Form1::setUpReportPage()
{
    xmlChar *server = xpath_text(reportDoc, "/torvink-exception/server");
    if (!server) {
        bugReport->setEnabled(false);
        bugReport->setText(tr("This feature is not enabled in this product"));
        reportError->setEnabled(false);
        return;
    }
    xmlFree(server);

    reportError->setEnabled(true);

    xmlChar *serialised = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(reportDoc, &serialised, &length, "utf-8", 1);
    const QByteArray escaped = escapeMarkup(reinterpret_cast<const char *>(serialised));
    std::free(serialised);

    const QString preview
        = tr("<p align=center><b><font size=+3>Check and report a bug</font></b></p>The following "
             "raw data have been associated with this issue and can be transmitted online to the "
             "Torvink bugtracker server:<br><hr>")
        + QLatin1String("<div style=\"background-color:black;\"><code><pre>")
        + QString::fromUtf8(escaped) + QLatin1String("</pre></code></div>");
    bugReport->setText(preview);
    keepNormalColours(bugReport->document());
}

void Form1::current_changed(QWidget *widget)
{
    if (TabWidget2->indexOf(widget) == reportPageIndex)
        reportError->show();
    else
        reportError->hide();
}
