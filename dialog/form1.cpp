// The dialog's frame: logo, title, separator, the six pages, notice and buttons; its texts.
#include "form1.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

#include <libxml/tree.h>

#include "guardedlabel.h"
#include "images/cross.xpm"
#include "images/key.xpm"
#include "images/logo.xpm"
#include "images/tick.xpm"
#include "reportlist.h"
#include "richtext.h"
#include "sizepolicy.h"

namespace {

// These are tab indexes in the order the constructor adds the pages, and languageChange relies on
// that order to name each tab.
enum Page { AboutPage, InformationPage, DetailsPage, StackPage, ModulesPage, ReportPage };

// A page of the tab widget with its grid; its contents come from the page's own file.
QWidget *newPage(QTabWidget *tabs, const char *name, QGridLayout **grid, const char *gridName)
{
    // The page is a child of the tab widget and the grid is installed on it, so Qt's parent tree
    // owns both. The grid goes back through grid because each page's create function adds its
    // widgets to that member.
    auto *page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    *grid = new QGridLayout(page);
    (*grid)->setObjectName(QLatin1String(gridName));
    (*grid)->setContentsMargins(2, 2, 2, 2);
    (*grid)->setSpacing(2);
    return page;
}

} // namespace

// Builds the frame in grid rows 0 to 3 (title, separator line, pages, then notice and buttons). It
// then sets the texts and connects the signals, and calls init() last, which reads the report and
// may end the program.
Form1::Form1(QWidget *parent, const char *name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
    , reportDoc(nullptr)
    , image0(logo_xpm)
    , image1(tick_xpm)
    , image2(cross_xpm)
    , image3(key_xpm)
{
    setModal(modal);
    setObjectName(name ? QLatin1String(name) : QLatin1String("Form1"));
    setSizeGripEnabled(true);

    Form1Layout = new QGridLayout(this);
    Form1Layout->setObjectName(QLatin1String("Form1Layout"));
    Form1Layout->setContentsMargins(4, 4, 4, 4);
    Form1Layout->setSpacing(2);

    // The title is a GuardedLabel because readReportRoot later fills it from the report, while the
    // notice below only ever holds the program's own text.
    title = new GuardedLabel(this);
    title->setObjectName(QLatin1String("title"));
    QFont titleFont(title->font());
    titleFont.setPointSize(16);
    title->setFont(titleFont);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Row 0 spans columns 1 to 3, beside the logo in column 0.
    Form1Layout->addWidget(title, 0, 1, 1, 3);

    pixmapTorvink = new QLabel(this);
    pixmapTorvink->setObjectName(QLatin1String("pixmapTorvink"));
    applySizePolicy(pixmapTorvink, QSizePolicy::Fixed, QSizePolicy::Fixed);
    pixmapTorvink->setPixmap(image0);
    pixmapTorvink->setScaledContents(true);
    Form1Layout->addWidget(pixmapTorvink, 0, 0);

    textLabel1_3 = new QLabel(this);
    textLabel1_3->setObjectName(QLatin1String("textLabel1_3"));
    applySizePolicy(textLabel1_3, QSizePolicy::Expanding, QSizePolicy::Minimum);
    textLabel1_3->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // The notice takes columns 0 and 1 of the bottom row, leaving columns 2 and 3 to the Report
    // and Close buttons.
    Form1Layout->addWidget(textLabel1_3, 3, 0, 1, 2);

    reportError = new QPushButton(this);
    reportError->setObjectName(QLatin1String("reportError"));
    applySizePolicy(reportError, QSizePolicy::Fixed, QSizePolicy::Fixed);
    reportError->setIcon(QIcon(image1));
    // At its own size, as the classic icon set drew it, not scaled into the style's 16 pixels.
    reportError->setIconSize(image1.size());
    Form1Layout->addWidget(reportError, 3, 2);

    closeButton = new QPushButton(this);
    closeButton->setObjectName(QLatin1String("closeButton"));
    applySizePolicy(closeButton, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // As the default button, Close is what Enter presses, and it is connected to accept below.
    closeButton->setDefault(true);
    closeButton->setIcon(QIcon(image2));
    closeButton->setIconSize(image2.size());
    Form1Layout->addWidget(closeButton, 3, 3);

    TabWidget2 = new QTabWidget(this);
    TabWidget2->setObjectName(QLatin1String("TabWidget2"));
    applySizePolicy(TabWidget2, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    TabWidget2->setTabPosition(QTabWidget::North);
    TabWidget2->setTabShape(QTabWidget::Rounded);

    // Each page is made, filled by its create function, then added. The order of these six steps
    // must match the Page enum, or languageChange would name the wrong tabs.
    tab = newPage(TabWidget2, "tab", &tabLayout, "tabLayout");
    createAboutPage();
    // The tab is added with no label because languageChange names every tab once all six exist.
    TabWidget2->addTab(tab, QString());

    tab_2 = newPage(TabWidget2, "tab_2", &tabLayout_2, "tabLayout_2");
    createInformationPage();
    TabWidget2->addTab(tab_2, QString());

    tab_3 = newPage(TabWidget2, "tab_3", &tabLayout_3, "tabLayout_3");
    createDetailsPage();
    TabWidget2->addTab(tab_3, QString());

    tab_4 = newPage(TabWidget2, "tab_4", &tabLayout_4, "tabLayout_4");
    createStackPage();
    TabWidget2->addTab(tab_4, QString());

    tab_5 = newPage(TabWidget2, "tab_5", &tabLayout_5, "tabLayout_5");
    createModulesPage();
    TabWidget2->addTab(tab_5, QString());

    tab_6 = newPage(TabWidget2, "tab_6", &tabLayout_6, "tabLayout_6");
    createReportPage();
    TabWidget2->addTab(tab_6, QString());

    Form1Layout->addWidget(TabWidget2, 2, 0, 1, 4);

    line1 = new QFrame(this);
    line1->setObjectName(QLatin1String("line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    Form1Layout->addWidget(line1, 1, 0, 1, 4);

    // Texts are set only after every widget exists, because languageChange and the page
    // retranslate functions touch all of them.
    languageChange();
    // Each dimension takes the larger value, so a minimum hint of 500 by 300 gives a starting size
    // of 500 by 334.
    resize(QSize(464, 334).expandedTo(minimumSizeHint()));

    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(reportError, &QPushButton::clicked, this, &Form1::report);
    // currentChanged gives an index, and the lambda turns it into the page widget that
    // current_changed takes.
    connect(TabWidget2, &QTabWidget::currentChanged, this,
            [this](int index) { current_changed(TabWidget2->widget(index)); });
    connect(informations, &ReportList::rowClicked, this, &Form1::detail_clicked);
    // The tab widget reported its first page before anything listened: catch up, so that the
    // Report button is hidden from the first display on.
    current_changed(TabWidget2->currentWidget());

    // Keyboard focus runs from Close to the Information message, then the stack list, the key list
    // and the tab bar.
    setTabOrder(closeButton, message);
    setTabOrder(message, stacktrace);
    setTabOrder(stacktrace, informations);
    setTabOrder(informations, TabWidget2);

    // This call comes last, after the signals are connected and the texts set, since it replaces
    // default texts with the report's and exits the process when no report can be read.
    init();
}

// xmlFreeDoc does nothing for a null document, so this is harmless if no report was ever kept.
Form1::~Form1()
{
    // Nothing runs after the dialog that could still need the report.
    xmlFreeDoc(reportDoc);
}

// The base handler runs first; on a language change, every text is then set again from the
// translations.
void Form1::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        languageChange();
}

void Form1::languageChange()
{
    setWindowTitle(tr("Torvink.Exception"));
    setAutoText(title, tr("Generic Exception"));
    setAutoText(textLabel1_3,
                tr("The program you used has just failed.\n"
                   "Send this report to help its maker fix it."));
    reportError->setText(tr("&Report"));
    closeButton->setText(tr("&Close"));
    retranslateAboutPage();
    // Each page's own texts are set just before its tab is named by its Page index.
    TabWidget2->setTabText(AboutPage, tr("&About"));
    retranslateInformationPage();
    TabWidget2->setTabText(InformationPage, tr("&Information"));
    retranslateDetailsPage();
    TabWidget2->setTabText(DetailsPage, tr("&Details"));
    retranslateStackPage();
    TabWidget2->setTabText(StackPage, tr("&Stack"));
    retranslateModulesPage();
    TabWidget2->setTabText(ModulesPage, tr("&Modules"));
    retranslateReportPage();
    TabWidget2->setTabText(ReportPage, tr("Report"));
}
