// What the dialog tests share: a report in a folder of its own, the dialog opened on it,
// and answers to the modal boxes that the dialog shows.
#ifndef TESTS_TESTSUPPORT_H
#define TESTS_TESTSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class QHeaderView;
class QProcess;
class QTreeWidget;

#include <functional>
#include <memory>
#include <optional>

#include "dialog/form1.h"

// A temporary folder, made the working directory while the object lives.
class ReportFolder
{
public:
    ReportFolder();
    explicit ReportFolder(const QByteArray &reportXml);
    ~ReportFolder();

    QString path() const { return dir.path(); }
    void write(const QString &fileName, const QByteArray &bytes) const;

private:
    QTemporaryDir dir;
    QString previous;
};

// A report with the given elements inside a torvink-exception root, declared UTF-8.
QByteArray reportXml(const QByteArray &children);

// The dialog, constructed in a folder whose report.xml holds reportXml.
std::unique_ptr<Form1> openDialog(const QByteArray &reportXml);

// What a modal message box showed.
struct SeenBox
{
    bool seen = false;
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QString detailedText;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The next modal box that opens is recorded into seen and then answered: by clicking the button
// with the given text, or, for the texts "<Escape>" and "<Close>", by the Escape key or by its
// close box. Call before the action that opens the box.
void answerNextBox(const QString &answer, SeenBox *seen = nullptr);

// The named list of the dialog, its page shown in a dialog of 800 by 600; null when either fails.
QTreeWidget *showList(Form1 *dialog, const QString &name);

// A child process started from now on goes with this process, whatever ends it, and may take at
// most addressSpace bytes (not under AddressSanitizer, which reserves far more than it uses).
void holdChild(QProcess *child, qint64 addressSpace);

// A list's rows from top to bottom, each as its first four cells joined by "|".
QStringList shownRows(const QTreeWidget *list);

// The widths of the header's sections, in logical order.
QList<int> sectionWidths(const QHeaderView *header);

// Sets or unsets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment
{
public:
    LocaleEnvironment();
    ~LocaleEnvironment();
    static void set(const char *name, const std::optional<QByteArray> &value);

    static constexpr const char *names[3] = {"LANG", "LC_ALL", "LC_MESSAGES"};

private:
    QList<std::optional<QByteArray>> saved;
};

// A null QString in a table row means the variable is unset.
std::optional<QByteArray> variable(const QString &value);

// Runs the dialog's start in a child process: the test executable itself, started again with
// HARNWICK_TEST_MAIN's child mode. The child makes folder its working directory, constructs the
// dialog there, answers the first modal box as answerNextBox does, and prints what it saw.
struct ChildRun
{
    int exitCode = -1;
    bool crashed = false;
    bool finished = false;
    bool dialogConstructed = false; // the constructor returned: no box ended the process
    // What the constructed dialog holds: the rows of its three lists, and the lengths of its
    // title, of its message and of the texts that the first 100 keys show when clicked.
    struct Shown
    {
        int keys = -1;
        int frames = -1;
        int modules = -1;
        qint64 titleLength = -1;
        qint64 messageLength = -1;
        qint64 keyTextLength = -1;
    } shown;
    SeenBox box;
    QByteArray standardError;
};
// Unprivileged: when this process is root, which reads every file, the child gives up root for
// the user nobody before it does anything else; folder is then opened to everyone.
ChildRun runDialogInChild(const QString &folder, const QString &answer = QStringLiteral("OK"),
                          const QStringList &extraEnvironment = {}, int timeoutMs = 60000,
                          bool unprivileged = false);

// Lets other users, nobody among them, list the folder and reach its files.
bool openToOthers(const QString &folder);

// Makes this process the user nobody of the group nogroup, without supplementary groups, for
// good; false when any step fails. Only root can.
bool becomeNobody();

// The child side; returns the exit code (when the dialog's constructor does not end the process).
int childMain(int argc, char **argv);
bool isChildRun();

// QTEST_MAIN, plus the child mode that runDialogInChild uses.
#define HARNWICK_TEST_MAIN(TestObject) \
    int main(int argc, char **argv) \
    { \
        if (isChildRun()) \
            return childMain(argc, argv); \
        QApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }

#endif // TESTS_TESTSUPPORT_H
