// The Modules page: every module the report names, by name, version, description and path.
#include "form1.h"

#include <QGridLayout>
#include <QHeaderView>

#include <libxml/xpath.h>

#include "elementtext.h"
#include "reportlist.h"
#include "reportrow.h"

namespace {

const char *const moduleFields[] = {"name", "version", "description", "path"};

QTreeWidgetItem *moduleRow(const xmlNode *module)
{
    QStringList texts(4);
    for (const xmlNode *child = module->children; child; child = child->next) {
        for (int field = 0; field < 4; ++field) {
            if (xmlStrcmp(child->name, BAD_CAST moduleFields[field]) == 0)
                texts[field] = elementText(child);
        }
    }
    return new ReportRow(texts);
}

} // namespace

void Form1::createModulesPage()
{
    loadedmodules = newColumnList(tab_5, "loadedmodules",
                                  {tr("Name"), tr("Version"), tr("Description"), tr("Path")});
    tabLayout_5->addWidget(loadedmodules, 0, 0);
}

void Form1::retranslateModulesPage()
{
    loadedmodules->setColumnTitles({tr("Name"), tr("Version"), tr("Description"), tr("Path")});
    loadedmodules->setWhatsThis(
        tr("This is the stack trace that leads to the error. This is only useful for technical "
           "people like programmers, this information aids in locating the source of a bug."));
}

void Form1::setUpLists()
{
    stacktrace->setSortingEnabled(false);
    // Columns keep the widths their titles gave them: no row text widens them.
    for (int column = 0; column < 6; ++column) {
        for (ReportList *list : {loadedmodules, stacktrace}) {
            if (column < list->columnCount())
                list->header()->setSectionResizeMode(column, QHeaderView::Interactive);
        }
    }
}

void Form1::listModules()
{
    xmlXPathContext *context = xmlXPathNewContext(reportDoc);
    xmlXPathObject *result =
        context ? xmlXPathEvalExpression(BAD_CAST "//module", context) : nullptr;
    if (result && result->nodesetval) {
        QList<QTreeWidgetItem *> rows;
        rows.reserve(result->nodesetval->nodeNr);
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            rows.append(moduleRow(result->nodesetval->nodeTab[i]));
        // Sorted by name once, before they go in; the titles do not react to clicks, so the
        // list never sorts them again.
        ReportRow::presort(&rows, loadedmodules->columnCount());
        loadedmodules->addTopLevelItems(rows);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
}
