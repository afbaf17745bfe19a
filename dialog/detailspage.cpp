// The Details page: the report's keys by label, and the text of the key last clicked.
#include "form1.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTextBrowser>
#include <QTextDocument>

#include "elementtext.h"
#include "headericonstyle.h"
#include "reportbrowser.h"
#include "reportlist.h"
#include "reportrow.h"
#include "richtext.h"
#include "sizepolicy.h"

void Form1::createDetailsPage()
{
    informations = new ReportList(tab_3);
    informations->setObjectName(QLatin1String("informations"));
    informations->addColumn(tr("Key"));
    informations->headerItem()->setIcon(0, QIcon(image3));
    QHeaderView *header = informations->header();
    HeaderIconStyle::apply(header, image3.size());
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    applySizePolicy(informations, QSizePolicy::Minimum, QSizePolicy::Minimum);
    informations->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    informations->setAllColumnsShowFocus(true);
    informations->setRootIsDecorated(false);
    // Sorted by label, ascending, until the user clicks the title.
    header->setSortIndicator(0, Qt::AscendingOrder);
    informations->setSortingEnabled(true);
    tabLayout_3->addWidget(informations, 0, 0);

    detailsBrowser = new ReportBrowser(tab_3);
    detailsBrowser->setObjectName(QLatin1String("detailsBrowser"));
    applySizePolicy(detailsBrowser, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    tabLayout_3->addWidget(detailsBrowser, 0, 1);
    // A followed link that loads a document, present or missing, or a step back or forward,
    // replaces the text; one that only moves to an anchor within it leaves the text in place.
    connect(detailsBrowser->document(), &QTextDocument::contentsChanged, this,
            [this] { shownDetail.reset(); });
}

void Form1::retranslateDetailsPage()
{
    informations->headerItem()->setText(0, tr("Key"));
    informations->setWhatsThis(tr(
        "This is a list of various keys, their contents are displayed in the right text browser."));
}

void Form1::readKey(xmlNode *keyElement, QList<QTreeWidgetItem *> *keys)
{
    if (!xmlHasProp(keyElement, BAD_CAST "label"))
        return;
    // The text stays out of sight in a second column until the row is clicked.
    keys->append(new ReportRow({attributeText(keyElement, "label"), elementText(keyElement)}));
}

void Form1::showKeys(const QList<QTreeWidgetItem *> &keys)
{
    // Sorted once, after all rows are in, rather than once for every row; put in order first,
    // the list's own sort then finds them in place and compares their places alone.
    QList<QTreeWidgetItem *> sorted(keys);
    ReportRow::presort(&sorted, informations->columnCount());
    informations->setSortingEnabled(false);
    informations->addTopLevelItems(sorted);
    informations->setSortingEnabled(true);
    // The one column widens to the widest label, and the list with it.
    informations->fitLastColumnToTexts();
}

void Form1::detail_clicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(1);
    // Setting the same text again would scroll the browser back to its top.
    if (shownDetail && text == *shownDetail)
        return;
    setAutoText(detailsBrowser, text);
    // Only now: the change of contents that setting the text makes forgets the one before.
    shownDetail = text;
}
