// The error report dialog: the report's title over six pages, and the Report and Close buttons.
#ifndef DIALOG_FORM1_H
#define DIALOG_FORM1_H

#include <QDialog>
#include <QList>
#include <QPixmap>

#include <optional>

#include <libxml/tree.h>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTreeWidgetItem;
class ReportList;

class Form1 : public QDialog
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                   Qt::WindowFlags fl = {});
    ~Form1() override;

    QLabel *title;
    QLabel *pixmapTorvink;
    QLabel *textLabel1_3;
    QPushButton *reportError;
    QPushButton *closeButton;
    QTabWidget *TabWidget2;
    QWidget *tab;
    QTextBrowser *message_2;
    QWidget *tab_2;
    QTextBrowser *message;
    QWidget *tab_3;
    ReportList *informations;
    QTextBrowser *detailsBrowser;
    QWidget *tab_4;
    ReportList *stacktrace;
    QWidget *tab_5;
    ReportList *loadedmodules;
    QWidget *tab_6;
    QTextBrowser *bugReport;
    QFrame *line1;

public slots:
    virtual void init();
    virtual void detail_clicked(QTreeWidgetItem *item);
    virtual void report();
    virtual void current_changed(QWidget *widget);

protected:
    QGridLayout *Form1Layout;
    QGridLayout *tabLayout;
    QGridLayout *tabLayout_2;
    QGridLayout *tabLayout_3;
    QGridLayout *tabLayout_4;
    QGridLayout *tabLayout_5;
    QGridLayout *tabLayout_6;

    void changeEvent(QEvent *event) override;

protected slots:
    virtual void languageChange();

private:
    // Page contents, built in the constructor (one file per page).
    void createAboutPage();
    void createInformationPage();
    void createDetailsPage();
    void createStackPage();
    void createModulesPage();
    void createReportPage();

    // Page texts, set by languageChange().
    void retranslateAboutPage();
    void retranslateInformationPage();
    void retranslateDetailsPage();
    void retranslateStackPage();
    void retranslateModulesPage();
    void retranslateReportPage();

    // The steps of init() that read the report into the pages.
    void setUpLists();
    void readReportRoot(QList<QTreeWidgetItem *> *frames, QList<QTreeWidgetItem *> *keys);
    static void readStacktrace(xmlNode *stacktraceElement, QList<QTreeWidgetItem *> *frames);
    static void readKey(xmlNode *keyElement, QList<QTreeWidgetItem *> *keys);
    void showFrames(const QList<QTreeWidgetItem *> &frames);
    void showKeys(const QList<QTreeWidgetItem *> &keys);
    void listModules();
    void setUpReportPage();

    xmlDoc *reportDoc;
    QPixmap image0;
    QPixmap image1;
    QPixmap image2;
    QPixmap image3;

    // The key text that detailsBrowser holds, so that the same key again keeps its scroll
    // position; none once anything else has changed the browser's text.
    std::optional<QString> shownDetail;
    // The locale element goes into the report once, however often sending is tried.
    bool localeAdded = false;
};

#endif // DIALOG_FORM1_H
