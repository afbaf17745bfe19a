// The Stack page: the report's call stack as module, source, line and function, last frame first.
#include "form1.h"

#include <QGridLayout>
#include <QHeaderView>

#include <algorithm>

#include "elementtext.h"
#include "reportlist.h"
#include "reportrow.h"

namespace {

const char *const frameAttributes[] = {"module", "source", "line", "function"};

} // namespace

void Form1::createStackPage()
{
    stacktrace = newColumnList(tab_4, "stacktrace",
                               {tr("Module"), tr("Source"), tr("Line"), tr("Function")});
    tabLayout_4->addWidget(stacktrace, 0, 0);
}

void Form1::retranslateStackPage()
{
    stacktrace->setColumnTitles({tr("Module"), tr("Source"), tr("Line"), tr("Function")});
    stacktrace->setWhatsThis(
        tr("This is the stack trace that leads to the error. This is only useful for technical "
           "people like programmers, this information aids in locating the source of a bug."));
}

void Form1::readStacktrace(xmlNode *stacktraceElement, QList<QTreeWidgetItem *> *frames)
{
    for (xmlNode *child = stacktraceElement->children; child; child = child->next) {
        if (xmlStrcmp(child->name, BAD_CAST "stackframe") != 0)
            continue;
        QStringList values;
        values.reserve(4);
        for (const char *attribute : frameAttributes) {
            if (!xmlHasProp(child, BAD_CAST attribute))
                break;
            values.append(attributeText(child, attribute));
        }
        if (values.size() == 4)
            frames->append(new ReportRow(values));
    }
}

void Form1::showFrames(const QList<QTreeWidgetItem *> &frames)
{
    // Each frame goes on top of those before it, so the list shows the last frame first.
    QList<QTreeWidgetItem *> topFirst(frames);
    std::reverse(topFirst.begin(), topFirst.end());
    stacktrace->addTopLevelItems(topFirst);
}
