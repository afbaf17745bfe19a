/*
 * Support code for the dialog tests: temporary report folders that become the working directory,
 * answers to modal boxes, readers for the dialog's lists, saving and restoring locale variables,
 * and a child mode in which the test executable runs itself again. runDialogInChild passes the
 * report folder and the answer through environment variables. isChildRun detects those variables,
 * and childMain constructs Form1 and prints CONSTRUCTED, a SHOWN line and, at exit, a BOX block.
 * The parent parses these lines back into a ChildRun. answerNextBox only polls for a box, so it
 * must be called before the action that opens one.
 */
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dialog/reportlist.h"

// The member dir is built first, creating the folder, and then previous records the old directory
// before the body switches into the new one.
ReportFolder::ReportFolder()
    : previous(QDir::currentPath())
{
    QDir::setCurrent(dir.path());
}

ReportFolder::ReportFolder(const QByteArray &reportXml)
    : ReportFolder()
{
    write(QStringLiteral("report.xml"), reportXml);
}

// The destructor body runs before the QTemporaryDir member is destroyed, so the process has
// already left the folder when it is removed.
ReportFolder::~ReportFolder()
{
    QDir::setCurrent(previous);
}

// An open that fails or a short write aborts the whole test run through qFatal, so no test goes on
// with a partial file.
void ReportFolder::write(const QString &fileName, const QByteArray &bytes) const
{
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray reportXml(const QByteArray &children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<torvink-exception>" + children
        + "</torvink-exception>\n";
}

// The folder and the directory change end when this returns, so only what Form1 reads while it is
// being constructed comes from reportXml.
std::unique_ptr<Form1> openDialog(const QByteArray &reportXml)
{
    ReportFolder folder(reportXml);
    return std::make_unique<Form1>();
}

// The timer is parented to qApp and ticks every 10 ms. A tick that finds no visible modal
// QMessageBox does nothing, so the timer waits until one appears. It then stops and deletes
// itself, so exactly one box is answered.
void answerNextBox(const QString &answer, SeenBox *seen)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (seen) {
            seen->seen = true;
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->textFormat = box->textFormat();
            seen->detailedText = box->detailedText();
            seen->icon = box->icon();
            seen->buttons.clear();
            // Action-role buttons whose text contains "Details" are left out. Every other button
            // is recorded in the box's order.
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) != QMessageBox::ActionRole
                    || !button->text().contains(QLatin1String("Details")))
                    seen->buttons.append(button->text());
            }
            seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        }
        if (answer == QLatin1String("<Escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (answer == QLatin1String("<Close>")) {
            box->close();
        } else {
            // Button text must match exactly. An unknown answer logs a warning and closes the box,
            // so the test does not hang behind it.
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            qWarning("no button %s in the box", qPrintable(answer));
            box->close();
        }
    });
    timer->start();
}

QTreeWidget *showList(Form1 *dialog, const QString &name)
{
    auto *list = dialog->findChild<QTreeWidget *>(name);
    if (!list)
        return nullptr;
    dialog->resize(800, 600);
    dialog->show();
    // This shows the tab page that holds the list. Null is returned when the window is never
    // exposed.
    dialog->TabWidget2->setCurrentWidget(list->parentWidget());
    return QTest::qWaitForWindowExposed(dialog) ? list : nullptr;
}

void holdChild(QProcess *child, qint64 addressSpace)
{
    // The modifier runs in the child between fork and exec. PR_SET_PDEATHSIG kills the child with
    // SIGKILL when the parent thread dies. RLIMIT_AS sets both soft and hard limits, so passing 1
    // << 30 caps the child at 1 GiB of address space.
    child->setChildProcessModifier([addressSpace] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#ifndef __SANITIZE_ADDRESS__
        const rlimit cap = {rlim_t(addressSpace), rlim_t(addressSpace)};
        ::setrlimit(RLIMIT_AS, &cap);
#else
        Q_UNUSED(addressSpace);
#endif
    });
}

QStringList shownRows(const QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        QStringList cells;
        // Exactly four columns are read, and missing cells are empty. For example, a row with
        // cells "a" and "b" gives "a|b||".
        for (int column = 0; column < 4; ++column)
            cells.append(item->text(column));
        result.append(cells.join(QLatin1Char('|')));
    }
    return result;
}

QList<int> sectionWidths(const QHeaderView *header)
{
    QList<int> widths;
    for (int i = 0; i < header->count(); ++i)
        widths.append(header->sectionSize(i));
    return widths;
}

LocaleEnvironment::LocaleEnvironment()
{
    // The saved values follow the order of names, and nullopt marks an unset variable. This lets
    // the destructor tell an empty variable from an absent one.
    for (const char *name : names)
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
}

LocaleEnvironment::~LocaleEnvironment()
{
    for (int i = 0; i < 3; ++i)
        set(names[i], saved.at(i));
}

void LocaleEnvironment::set(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

std::optional<QByteArray> variable(const QString &value)
{
    // A null QString means the variable is unset. An empty but non-null one sets it to the empty
    // value.
    return value.isNull() ? std::nullopt : std::optional(value.toUtf8());
}

namespace {

const char childFolderVariable[] = "HARNWICK_TEST_CHILD_FOLDER";
const char childAnswerVariable[] = "HARNWICK_TEST_CHILD_ANSWER";
const char childUnprivilegedVariable[] = "HARNWICK_TEST_CHILD_UNPRIVILEGED";

// Base64 keeps each field on a single output line even when a caption or text contains newlines.
QByteArray field(const QString &text)
{
    return text.toUtf8().toBase64();
}

QString unfield(const QByteArray &line)
{
    return QString::fromUtf8(QByteArray::fromBase64(line));
}

} // namespace

bool isChildRun()
{
    return qEnvironmentVariableIsSet(childFolderVariable);
}

int childMain(int argc, char **argv)
{
    // Privileges are dropped before QApplication exists. Exit code 4 tells the parent that this
    // step failed.
    if (qEnvironmentVariableIsSet(childUnprivilegedVariable) && !becomeNobody()) {
        fputs("the child cannot become nobody\n", stderr);
        return 4;
    }
    QApplication app(argc, argv);
    QDir::setCurrent(qEnvironmentVariable(childFolderVariable));
    // seen is static so the capture-less atexit handler can still reach it after childMain
    // returns.
    static SeenBox seen;
    answerNextBox(qEnvironmentVariable(childAnswerVariable), &seen);
    // Whatever ends the process, what the box showed is printed first.
    std::atexit([] {
        if (!seen.seen)
            return;
        // The block is six lines: BOX, caption, text, buttons joined by newlines, default button,
        // and the icon number. runDialogInChild reads these at offsets 0 to 5.
        QByteArray out = "BOX\n" + field(seen.caption) + '\n' + field(seen.text) + '\n'
            + field(seen.buttons.join(QLatin1Char('\n'))) + '\n' + field(seen.defaultButton) + '\n'
            + QByteArray::number(int(seen.icon)) + '\n';
        fwrite(out.constData(), 1, size_t(out.size()), stdout);
        fflush(stdout);
    });
    Form1 dialog;
    fputs("CONSTRUCTED\n", stdout);
    fflush(stdout);
    // Character counts of the documents, not copies of their texts, which may be gigabytes.
    qint64 keyTextLength = 0;
    // At most the first 100 key rows are clicked. characterCount includes the final paragraph
    // separator, hence the -1: an empty document counts 1 and yields 0.
    for (int row = 0; row < qMin(dialog.informations->topLevelItemCount(), 100); ++row) {
        dialog.detail_clicked(dialog.informations->topLevelItem(row));
        keyTextLength += dialog.detailsBrowser->document()->characterCount() - 1;
    }
    const QByteArray shown = "SHOWN " + QByteArray::number(dialog.informations->topLevelItemCount())
        + ' ' + QByteArray::number(dialog.stacktrace->topLevelItemCount()) + ' '
        + QByteArray::number(dialog.loadedmodules->topLevelItemCount()) + ' '
        + QByteArray::number(dialog.title->text().size()) + ' '
        + QByteArray::number(dialog.message->document()->characterCount() - 1) + ' '
        + QByteArray::number(keyTextLength) + '\n';
    fwrite(shown.constData(), 1, size_t(shown.size()), stdout);
    fflush(stdout);
    // Exit code 3 tells the parent that childMain ran to its end, rather than the process ending
    // inside the dialog's constructor.
    return 3;
}

bool openToOthers(const QString &folder)
{
    // The mode is 0705: the owner gets everything, others may list and enter, and the group gets
    // nothing.
    return QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                     | QFileDevice::ExeOther);
}

bool becomeNobody()
{
    const passwd *user = getpwnam("nobody");
    const group *nogroup = getgrnam("nogroup");
    if (!user)
        return false;
    // Without a nogroup entry, nobody's own primary group is used.
    const gid_t gid = nogroup ? nogroup->gr_gid : user->pw_gid;
    // Groups and gid are changed before the uid, because once the uid is nobody, those calls would
    // no longer be permitted.
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0
        || setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0)
        return false;
    // Giving up root makes the process undumpable, and LeakSanitizer could then no longer
    // stop its threads to look for leaks.
    return prctl(PR_SET_DUMPABLE, 1) == 0 && geteuid() == user->pw_uid;
}

ChildRun runDialogInChild(const QString &folder, const QString &answer,
                          const QStringList &extraEnvironment, int timeoutMs, bool unprivileged)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lives until the child has ended: see below.
    QTemporaryDir sanitizerFiles;
    // Without root, unprivileged has no effect and the child keeps this process's user.
    if (unprivileged && geteuid() == 0) {
        environment.insert(QLatin1String(childUnprivilegedVariable), QStringLiteral("1"));
        openToOthers(folder);
        // A sanitized child reads its leak suppressions when it ends, by then as nobody, who may
        // not reach the file where the checkout lies: it gets a copy that it can read.
        const QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
        const QRegularExpressionMatch suppressions =
            QRegularExpression(QStringLiteral("(?:^|:)suppressions=([^:]+)")).match(leakOptions);
        const QString copy = sanitizerFiles.filePath(QStringLiteral("lsan.supp"));
        if (suppressions.hasMatch() && openToOthers(sanitizerFiles.path())
            && QFile::copy(suppressions.captured(1), copy)) {
            QString options = leakOptions;
            options.replace(suppressions.capturedStart(1), suppressions.capturedLength(1), copy);
            environment.insert(QStringLiteral("LSAN_OPTIONS"), options);
        }
    }
    environment.insert(QLatin1String(childFolderVariable), folder);
    environment.insert(QLatin1String(childAnswerVariable), answer);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &assignment : extraEnvironment) {
        // Each assignment is split at its first '=', so "ASAN_OPTIONS=a=1:b=2" sets ASAN_OPTIONS
        // to "a=1:b=2".
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    child.setProcessEnvironment(environment);
    // The same executable is started without arguments. HARNWICK_TEST_MAIN sees the folder
    // variable and enters childMain.
    child.start(QCoreApplication::applicationFilePath(), {});

    ChildRun run;
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished) {
        // On a timeout the child is killed and then waited for without a limit, so its exit status
        // and output are final before they are read.
        child.kill();
        child.waitForFinished();
    }
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.standardError = child.readAllStandardError();
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) == "CONSTRUCTED")
            run.dialogConstructed = true;
        if (lines.at(i).startsWith("SHOWN ")) {
            const QList<QByteArray> figures = lines.at(i).split(' ');
            // A missing figure reads as -1, the same as the Shown defaults.
            auto figure = [&figures](int n) { return figures.value(n, "-1").toLongLong(); };
            run.shown = {int(figure(1)), int(figure(2)), int(figure(3)),
                         figure(4),      figure(5),      figure(6)};
        }
        // A BOX block with fewer than five following lines is ignored.
        if (lines.at(i) == "BOX" && i + 5 < lines.size()) {
            run.box.seen = true;
            run.box.caption = unfield(lines.at(i + 1));
            run.box.text = unfield(lines.at(i + 2));
            run.box.buttons = unfield(lines.at(i + 3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            run.box.defaultButton = unfield(lines.at(i + 4));
            run.box.icon = QMessageBox::Icon(lines.at(i + 5).toInt());
        }
    }
    return run;
}
