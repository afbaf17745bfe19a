// The About and Information pages: one browser each, the introduction and the report's message.
#include "form1.h"

#include <QGridLayout>
#include <QTextBrowser>

#include "reportbrowser.h"
#include "richtext.h"
#include "sizepolicy.h"

namespace {

// Both pages use a ReportBrowser of the same shape, which the caller places alone at row 0, column
// 0 of the page's grid so that it fills the page.
QTextBrowser *messageBrowser(QWidget *page, const char *name)
{
    auto *browser = new ReportBrowser(page);
    browser->setObjectName(QLatin1String(name));
    browser->setEnabled(true);
    applySizePolicy(browser, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return browser;
}

} // namespace

void Form1::createAboutPage()
{
    message_2 = messageBrowser(tab, "message_2");
    tabLayout->addWidget(message_2, 0, 0);
}

void Form1::createInformationPage()
{
    message = messageBrowser(tab_2, "message");
    tabLayout_2->addWidget(message, 0, 0);
}

void Form1::retranslateAboutPage()
{
    setAutoText(message_2, tr("INTRO TEXT"));
    message_2->setWhatsThis(tr("This is the main error description"));
}

void Form1::retranslateInformationPage()
{
    // The text is set empty here. init() fills it from the report, and it runs after the
    // constructor's first call of languageChange().
    setAutoText(message, QString());
    message->setWhatsThis(tr("This is the main error description"));
}
