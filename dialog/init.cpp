// Reading report.xml: the parse, the failure box, the defaults and the walk over the root.
#include "form1.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextBrowser>

#include <cstdlib>

#include <libxml/parser.h>

#include "elementtext.h"
#include "entitylimit.h"
#include "richtext.h"

void Form1::init()
{
    // The file is read from the working directory; a null result means it is missing or not
    // well-formed XML.
    reportDoc = xmlParseFile("report.xml");
    // Refused as the library refuses a text node that is too long: it would not fit in memory.
    if (referencesTooLarge(reportDoc)) {
        xmlFreeDoc(reportDoc);
        reportDoc = nullptr;
    }
    if (!reportDoc) {
        QMessageBox::warning(this, tr("No report.xml"),
                             tr("Don't start this application directly!"));
        // The whole process ends with status 0 once the box is closed, so nothing below runs
        // without a document.
        std::exit(0);
    }

    // These defaults stay when the report has no title or message element, and readReportRoot
    // overwrites them when it finds one.
    setAutoText(title, tr("Untitled Exception"));
    setAutoText(message, tr("<i>sorry, no more informations for this exception</i>"));

    setUpLists();

    QList<QTreeWidgetItem *> frames;
    QList<QTreeWidgetItem *> keys;
    readReportRoot(&frames, &keys);
    showFrames(frames);
    showKeys(keys);

    listModules();
    setUpReportPage();
}

void Form1::readReportRoot(QList<QTreeWidgetItem *> *frames, QList<QTreeWidgetItem *> *keys)
{
    xmlNode *root = xmlDocGetRootElement(reportDoc);
    // Top-level siblings are skipped until one is named torvink-exception. Without one, the
    // defaults above stay and no frames or keys are read.
    while (root && xmlStrcmp(root->name, BAD_CAST "torvink-exception") != 0)
        root = root->next;
    if (!root)
        return;

    for (xmlNode *child = root->children; child; child = child->next) {
        // Children are matched by name in document order. A later title or message replaces an
        // earlier one, and each stacktrace or key element goes to its reader along with the list
        // it fills.
        if (xmlStrcmp(child->name, BAD_CAST "title") == 0)
            setAutoText(title, elementText(child));
        else if (xmlStrcmp(child->name, BAD_CAST "message") == 0)
            setAutoText(message, elementText(child));
        else if (xmlStrcmp(child->name, BAD_CAST "stacktrace") == 0)
            readStacktrace(child, frames);
        else if (xmlStrcmp(child->name, BAD_CAST "key") == 0)
            readKey(child, keys);
    }
}
