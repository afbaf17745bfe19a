// The program's start: the argument vector, the Win32 stand-in, the locale name, the catalogue
// search, and the whole entry point run in a child process from a folder of its own.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "dialog/localename.h"
#include "platform/win32.h"
#include "testsupport.h"

// The real entry point, so that a child process can run the start-up exactly as the program does.
#include "app/winmain.cpp"

namespace {

// Presence of this variable switches main into running the real entry point; its value is the show
// state passed on.
const char winMainShowStateVariable[] = "HARNWICK_TEST_WINMAIN_SHOW";
// Holds the command-line tail in Base64, so any bytes, an empty tail included, pass through the
// environment.
const char winMainTailVariable[] = "HARNWICK_TEST_WINMAIN_TAIL";
// Names how observeStartup closes the dialog: "<Escape>", "<Close>" or anything else, which clicks
// the close button.
const char winMainCloseVariable[] = "HARNWICK_TEST_WINMAIN_CLOSE";

// For example, catalogue("german") gives TEST_CATALOGUE_DIR + "/german.qm".
QString catalogue(const char *name)
{
    return QStringLiteral(TEST_CATALOGUE_DIR "/") + QLatin1String(name) + QStringLiteral(".qm");
}

// Translates the marker that tells the test catalogues apart.
QString marker(const QTranslator &translator)
{
    // An empty translator gives an empty string here, which the catalogue tests expect when
    // nothing is loaded.
    return translator.translate("Form1", "CATALOGUE");
}

// Runs fn in a child process that has given up root for the user nobody, and gives the bytes
// that fn returned there; nullopt when the child could not give up root or did not end well.
template<typename Fn> std::optional<QByteArray> asNobody(Fn fn)
{
    // Child writes fn's bytes to the pipe and leaves; the parent reads them all, then checks how
    // the child ended.
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Exit code 2 marks a failed switch to nobody, 3 a failed write; the parent turns both
        // into nullopt.
        if (!becomeNobody())
            _exit(2);
        const QByteArray result = fn();
        qsizetype written = 0;
        // Repeats write until every byte is out, since one call may write only part of the buffer.
        while (written < result.size()) {
            const ssize_t n =
                write(fds[1], result.constData() + written, size_t(result.size() - written));
            if (n <= 0)
                _exit(3);
            written += n;
        }
        // _exit skips the exit handlers and static destructors that the child has copied from the
        // parent process.
        _exit(0);
    }
    // The parent must close its own write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    QByteArray result;
    char piece[4096];
    ssize_t n;
    // pid > 0 skips reading when fork failed; the check below then returns nullopt.
    while (pid > 0 && (n = read(fds[0], piece, sizeof piece)) > 0)
        result.append(piece, n);
    close(fds[0]);
    int status = 0;
    // Output counts only if the child ended normally with code 0; a signal, a failed wait or a
    // failed fork all give nullopt.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

// Makes the working directory another one while the object lives.
class CurrentDirectory
{
public:
    // Only records the working directory; the caller changes it, and the destructor returns to the
    // recorded one so later tests start from the same place.
    CurrentDirectory()
        : previous(QDir::currentPath())
    {
    }
    ~CurrentDirectory() { QDir::setCurrent(previous); }

private:
    QString previous;
};

// For example, "/tmp/a b" becomes "Z:\tmp\a b".
QString windowsPath(const QString &path)
{
    return QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// What the start-up showed when run by the real entry point in a child process.
struct StartupRun
{
    // Stays -1 unless the child's exit code is read.
    int exitCode = -1;
    bool finished = false;
    bool crashed = false;
    // True only once an ARGUMENTS line arrived, proof that observeStartup found the dialog and
    // printed.
    bool observed = false;
    QStringList arguments;
    QString direction;
    QString currentPath;
    QString caption;
    QString title;
    QString about;
    bool visible = false;
    // Used as the failure message when the child crashed or printed nothing.
    QByteArray standardError;
};

// Base64 of the UTF-8 keeps each value on one output line, even the arguments, which are joined by
// newlines.
QByteArray field(const QString &text)
{
    return text.toUtf8().toBase64();
}

QString unfield(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text));
}

// Copies this test executable into programFolder and runs it there as the program, with the
// working directory startFolder: its main hands WinMain the tail and the show state.
StartupRun runWinMain(const QString &programFolder, const QString &startFolder, int showState,
                      const QByteArray &tail, const QStringList &environment = {},
                      const QString &closeBy = QStringLiteral("<Escape>"))
{
    // The executable name is fixed, so the program's first argument is the same in every run.
    const QString program = programFolder + QStringLiteral("/Harnwick.exe");
    // A hard link where the file system allows it: the process still sees itself in this folder.
    const QString self = QCoreApplication::applicationFilePath();
    // A file already present is reused; otherwise a hard link is tried first and a copy second,
    // and the run aborts if both fail.
    if (!QFile::exists(program)
        && ::link(QFile::encodeName(self).constData(), QFile::encodeName(program).constData()) != 0
        && !QFile::copy(self, program))
        qFatal("cannot copy the test program to %s", qPrintable(program));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(winMainShowStateVariable), QString::number(showState));
    env.insert(QLatin1String(winMainTailVariable), QString::fromLatin1(tail.toBase64()));
    env.insert(QLatin1String(winMainCloseVariable), closeBy);
    // The offscreen platform lets the child show its dialog without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // "NAME=value" sets a variable and a bare "NAME" removes it; for example, "LC_MESSAGES"
    // deletes that variable from the child's environment.
    for (const QString &assignment : environment) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals < 0)
            env.remove(assignment);
        else
            env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(startFolder);
    // No arguments: the child's main takes the tail and the show state from the environment.
    child.start(program, {});

    StartupRun run;
    // A child that is still running after 60 seconds is killed, so finished reports a hang.
    run.finished = child.waitForFinished(60000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    run.standardError = child.readAllStandardError();
    // Each line is a key, a blank and a Base64 value; lines with unknown keys, such as the empty
    // one after the last newline, are ignored.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QString value = unfield(line.mid(space + 1));
        if (key == "ARGUMENTS") {
            run.observed = true;
            run.arguments = value.split(QLatin1Char('\n'));
        } else if (key == "DIRECTION") {
            run.direction = value;
        } else if (key == "CWD") {
            run.currentPath = value;
        } else if (key == "CAPTION") {
            run.caption = value;
        } else if (key == "TITLE") {
            run.title = value;
        } else if (key == "ABOUT") {
            run.about = value;
        } else if (key == "VISIBLE") {
            run.visible = value == QLatin1String("yes");
        }
    }
    return run;
}

// In the child: once the event loop runs, print what the start-up made and close the dialog.
void observeStartup()
{
    // Only the child copies carry this variable; in a test run this function does nothing.
    if (!qEnvironmentVariableIsSet(winMainShowStateVariable))
        return;
    // Queued, so it runs once the event loop has started, after the entry point has built and
    // shown the dialog.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            Form1 *dialog = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *form = qobject_cast<Form1 *>(widget))
                    dialog = form;
            }
            // Without a dialog nothing is printed, and runWinMain leaves observed false.
            if (!dialog)
                return;
            const auto print = [](const char *key, const QString &value) {
                std::printf("%s %s\n", key, field(value).constData());
            };
            print("ARGUMENTS", QCoreApplication::arguments().join(QLatin1Char('\n')));
            print("DIRECTION",
                  dialog->layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                               : QStringLiteral("ltr"));
            print("CWD", QDir::currentPath());
            print("CAPTION", dialog->windowTitle());
            print("TITLE", dialog->title->text());
            print("ABOUT", dialog->message_2->toPlainText());
            print("VISIBLE", dialog->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"));
            // Flushes at once, since stdout into a pipe is buffered and the dialog is closed right
            // after.
            std::fflush(stdout);

            // Any value other than the two markers clicks the close button; winMainExitCode passes
            // "&Close" for that.
            const QString closeBy = qEnvironmentVariable(winMainCloseVariable);
            if (closeBy == QLatin1String("<Escape>"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (closeBy == QLatin1String("<Close>"))
                dialog->close();
            else
                dialog->closeButton->click();
        },
        Qt::QueuedConnection);
}

} // namespace

// Registers observeStartup to run when the application object is built, both in test runs and in
// child runs.
Q_COREAPP_STARTUP_FUNCTION(observeStartup)

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void makeArguments_data();
    void makeArguments();
    void commandLineTail_data();
    void commandLineTail();
    void cutAtLastBackslash_data();
    void cutAtLastBackslash();
    void setCurrentDirectory_data();
    void setCurrentDirectory();
    void moduleFileName();
    void moduleFileNameTruncated_data();
    void moduleFileNameTruncated();
    void enterProgramFolder();
    void localeName_data();
    void localeName();
    void loadCatalogue_data();
    void loadCatalogue();
    void catalogueTranslatesDialog();
    void winMainArguments_data();
    void winMainArguments();
    void winMainFolderAndCatalogue_data();
    void winMainFolderAndCatalogue();
    void winMainExitCode_data();
    void winMainExitCode();
    void programReadsReportInItsFolder_data();
    void programReadsReportInItsFolder();
};

// Count is the number of arguments handed on: 1 for a show state of 0 or below, otherwise 2.
void TestStartup::makeArguments_data()
{
    QTest::addColumn<int>("showState");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("count");

    // Quotes and doubled blanks are included to show that the tail is never split into words.
    const QByteArray words = "-style \"Fusion\"  two  words 'quoted' \"a b\"";
    QTest::newRow("hidden, empty tail") << 0 << QByteArray() << 1;
    QTest::newRow("hidden, words") << 0 << words << 1;
    QTest::newRow("normal, empty tail") << 1 << QByteArray() << 2;
    QTest::newRow("normal, words") << 1 << words << 2;
    QTest::newRow("default, empty tail") << 10 << QByteArray() << 2;
    QTest::newRow("default, words") << 10 << words << 2;
    QTest::newRow("negative show state") << -1 << words << 1;
}

void TestStartup::makeArguments()
{
    QFETCH(int, showState);
    QFETCH(QByteArray, tail);
    QFETCH(int, count);

    // commandLine must stay alive and writable, because the vector points into it.
    QByteArray commandLine = tail; // a buffer of its own, as WinMain receives it
    Startup::Arguments arguments = Startup::makeArguments(commandLine.data(), showState);
    QCOMPARE(arguments.count, count);
    QCOMPARE(QByteArray(arguments.vector[0]), QByteArray("Harnwick.exe"));
    // The tail itself, not a copy: unsplit and unchanged, whatever the count.
    QVERIFY(arguments.vector[1] == commandLine.data());
    QCOMPARE(QByteArray(arguments.vector[1]), tail);
    // The third slot is null, which ends the vector even when count is 2.
    QVERIFY(arguments.vector[2] == nullptr);
}

// Rows give the arguments after the program's name and the single command-line string they must
// join into.
void TestStartup::commandLineTail_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("none") << QStringList() << QByteArray("");
    QTest::newRow("one") << QStringList {"-reverse"} << QByteArray("-reverse");
    QTest::newRow("joined by one blank") << QStringList {"a", "b", "c"} << QByteArray("a b c");
    // An argument holding a blank or a tab is quoted, and an empty one becomes a pair of quotes.
    QTest::newRow("blank") << QStringList {"two words"} << QByteArray("\"two words\"");
    QTest::newRow("tab") << QStringList {"a\tb"} << QByteArray("\"a\tb\"");
    QTest::newRow("empty") << QStringList {""} << QByteArray("\"\"");
    QTest::newRow("empty between") << QStringList {"a", "", "b"} << QByteArray("a \"\" b");
    QTest::newRow("quote") << QStringList {"say \"hi\""} << QByteArray(R"("say \"hi\"")");
    QTest::newRow("backslash alone")
        << QStringList {"C:\\dir\\file"} << QByteArray("C:\\dir\\file");
    // Backslashes before a quote are doubled and the quote escaped: a\"b becomes "a\\\"b".
    QTest::newRow("backslash before quote") << QStringList {"a\\\"b"} << QByteArray(R"("a\\\"b")");
    QTest::newRow("two backslashes before quote")
        << QStringList {"a\\\\\"b"} << QByteArray(R"("a\\\\\"b")");
    // A trailing backslash inside quotes is doubled so it cannot escape the closing quote; without
    // quotes it stays single.
    QTest::newRow("backslash at the end of a quoted one")
        << QStringList {"C:\\my dir\\"} << QByteArray(R"("C:\my dir\\")");
    QTest::newRow("backslash at the end, unquoted") << QStringList {"dir\\"} << QByteArray("dir\\");
    QTest::newRow("mixed") << QStringList {"-style", "fusion", "x y", "z"}
                           << QByteArray("-style fusion \"x y\" z");
}

// Builds an argv as main receives it: the program's path first, which gives no part of the tail,
// then the UTF-8 arguments and a null end.
void TestStartup::commandLineTail()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, tail);

    QList<QByteArray> storage {"/usr/bin/Harnwick"};
    for (const QString &argument : arguments)
        storage.append(argument.toUtf8());
    QList<char *> argv;
    for (QByteArray &argument : storage)
        argv.append(argument.data());
    argv.append(nullptr);

    QCOMPARE(QByteArray(Platform::commandLineTail(int(storage.size()), argv.data())), tail);
}

// Each path becomes the part before its last backslash; a path without one stays as it is.
void TestStartup::cutAtLastBackslash_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("drive root") << QByteArray("Z:\\Harnwick.exe") << QByteArray("Z:");
    QTest::newRow("nested") << QByteArray("Z:\\opt\\harn wick\\Harnwick.exe")
                            << QByteArray("Z:\\opt\\harn wick");
    QTest::newRow("trailing backslash") << QByteArray("Z:\\opt\\") << QByteArray("Z:\\opt");
    QTest::newRow("no backslash") << QByteArray("Harnwick.exe") << QByteArray("Harnwick.exe");
    QTest::newRow("slashes are no backslashes")
        << QByteArray("/opt/Harnwick") << QByteArray("/opt/Harnwick");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TestStartup::cutAtLastBackslash()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);

    // A writable copy, since the cut is made in place in the buffer.
    QByteArray buffer = path;
    Startup::cutAtLastBackslash(buffer.data());
    QCOMPARE(QByteArray(buffer.constData()), folder);
}

// "Z:" stands for the root of the file system, and backslashes are turned into separators.
void TestStartup::setCurrentDirectory_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for a fresh temporary folder
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("drive alone is the root") << QStringLiteral("Z:") << true << QStringLiteral("/");
    QTest::newRow("drive root cut from the program's path")
        << QStringLiteral("cut:Z:\\Harnwick.exe") << true << QStringLiteral("/");
    QTest::newRow("backslashes become slashes")
        << QStringLiteral("Z:@") << true << QStringLiteral("@");
    QTest::newRow("folder with a blank")
        << QStringLiteral("Z:@\\with blank") << true << QStringLiteral("@/with blank");
    // A folder that does not exist leaves the working directory unchanged and gives failure.
    QTest::newRow("missing folder") << QStringLiteral("Z:@\\missing") << false << QString();
    QTest::newRow("private-use character is a backslash within a name")
        << QStringLiteral("Z:@\\crash\uf05creports") << true << QStringLiteral("@/crash\\reports");
    // Here the backslash separates, so crash/reports is looked for; only a folder whose name
    // contains a backslash exists, and the call fails.
    QTest::newRow("a backslash still separates")
        << QStringLiteral("Z:@\\crash\\reports") << false << QString();
}

void TestStartup::setCurrentDirectory()
{
    QFETCH(QString, path);
    QFETCH(bool, changed);
    QFETCH(QString, expected);

    QTemporaryDir temporary;
    QVERIFY(QDir().mkpath(temporary.path() + QStringLiteral("/with blank")));
    QVERIFY(QDir().mkpath(temporary.path() + QStringLiteral("/crash\\reports")));
    // The canonical path keeps comparisons with currentPath exact even where the temporary folder
    // lies behind a symbolic link.
    const QString canonical = QFileInfo(temporary.path()).canonicalFilePath();
    // For example, a canonical "/tmp/x" gives "Z:\tmp\x", minus its "Z:", so "Z:@" becomes
    // "Z:\tmp\x".
    path.replace(QLatin1Char('@'), windowsPath(canonical).mid(2));
    expected.replace(QLatin1Char('@'), canonical);

    CurrentDirectory restore;
    const QString before = QDir::currentPath();
    QByteArray buffer = path.toUtf8();
    if (buffer.startsWith("cut:")) {
        buffer.remove(0, 4);
        Startup::cutAtLastBackslash(buffer.data());
    }
    // A non-zero result means success; on failure the directory must not have moved.
    QCOMPARE(SetCurrentDirectoryA(buffer.constData()) != 0, changed);
    QCOMPARE(QDir::currentPath(), changed ? expected : before);
}

void TestStartup::moduleFileName()
{
    char path[4096];
    // Filling with 'x' first means strlen only ends where the call wrote a terminator.
    std::memset(path, 'x', sizeof path);
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path);

    const QString real = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    QCOMPARE(QString::fromLatin1(path), windowsPath(real));
    QCOMPARE(length, DWORD(std::strlen(path)));
    QCOMPARE(GetLastError(), DWORD(ERROR_SUCCESS));

    // Windows gives the executable's path for a null module as well.
    char again[4096];
    // A null module gives the same path and the same length as the program's own handle.
    QCOMPARE(GetModuleFileNameA(nullptr, again, sizeof again), length);
    QCOMPARE(QByteArray(again), QByteArray(path));

    // A named module gives a null handle.
    QCOMPARE(GetModuleHandleA("kernel32.dll"), nullptr);
}

void TestStartup::moduleFileNameTruncated_data()
{
    // For example, a length of 40 gives a buffer of 41 for "exact fit", 40 for "no room for the
    // zero", 31 for "ten bytes short" and 1 for "one byte".
    QTest::addColumn<int>("shortBy"); // buffer size relative to length + 1 for the zero

    QTest::newRow("exact fit") << 0;
    QTest::newRow("no room for the zero") << 1;
    QTest::newRow("ten bytes short") << 10;
    QTest::newRow("one byte") << -1;
}

void TestStartup::moduleFileNameTruncated()
{
    QFETCH(int, shortBy);

    char full[4096];
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), full, sizeof full);
    // A length above 12 keeps the "ten bytes short" buffer at least three bytes long.
    QVERIFY(length > 12);
    const DWORD size = shortBy < 0 ? 1 : length + 1 - DWORD(shortBy);

    // Eight guard bytes after the given size catch any write past it.
    QByteArray buffer(int(size) + 8, '#');
    const DWORD result = GetModuleFileNameA(GetModuleHandleA(nullptr), buffer.data(), size);
    // Only an exact fit succeeds; any shorter buffer returns its own size and sets
    // ERROR_INSUFFICIENT_BUFFER.
    if (shortBy == 0) {
        QCOMPARE(result, length);
        QCOMPARE(GetLastError(), DWORD(ERROR_SUCCESS));
    } else {
        QCOMPARE(result, size);
        QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    }
    // The buffer always ends in a terminator after size - 1 characters of the path; a one-byte
    // buffer holds the terminator alone.
    QCOMPARE(QByteArray(buffer.constData()), QByteArray(full, int(size) - 1));
    // Nothing is written past the buffer.
    QCOMPARE(buffer.mid(int(size)), QByteArray(8, '#'));
}

void TestStartup::enterProgramFolder()
{
    CurrentDirectory restore;
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    // Started from an unrelated folder, the call must leave the working directory at the
    // executable's canonical folder.
    QVERIFY(Startup::enterProgramFolder());
    QCOMPARE(QDir::currentPath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

// A null QString marks an unset variable, kept apart from "" so rows can tell an unset variable
// from an empty one.
void TestStartup::localeName_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("name");

    const QString unset;
    // A non-empty LANG is returned whole, code set included, and wins over LC_ALL.
    QTest::newRow("LANG as it stands") << "de_DE.UTF-8"
                                       << "fr_FR" << unset << "de_DE.UTF-8";
    QTest::newRow("LANG C") << "C"
                            << "fr_FR" << unset << "C";
    // An empty LANG counts as unset: LC_ALL is used instead, cut to its language.
    QTest::newRow("empty LANG counts as unset") << ""
                                                << "de_DE.UTF-8" << unset << "de";
    QTest::newRow("unset LANG, LC_ALL") << unset << "de_DE.UTF-8"
                                        << "fr_FR"
                                        << "de";
    QTest::newRow("unset LANG, LC_MESSAGES") << unset << unset << "fr_FR.UTF-8"
                                             << "fr";
    // An empty LC_ALL passes the choice on to LC_MESSAGES.
    QTest::newRow("empty LC_ALL passes on") << unset << ""
                                            << "fr_FR"
                                            << "fr";
    QTest::newRow("modifier") << unset << "de_DE@euro" << unset << "de";
    QTest::newRow("language alone") << unset << "nl" << unset << "nl";
    // "C.UTF-8" and "POSIX" both give "C", as does having none of the three variables set.
    QTest::newRow("C locale") << unset << "C.UTF-8" << unset << "C";
    QTest::newRow("POSIX locale") << ""
                                  << "POSIX" << unset << "C";
    QTest::newRow("nothing set") << unset << unset << unset << "C";
}

void TestStartup::localeName()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, name);

    LocaleEnvironment restore;
    LocaleEnvironment::set("LANG", variable(lang));
    LocaleEnvironment::set("LC_ALL", variable(lcAll));
    LocaleEnvironment::set("LC_MESSAGES", variable(lcMessages));

    QCOMPARE(::localeName(), name);
    // The catalogue's base name is the fixed prefix with the locale name appended.
    QCOMPARE(Startup::catalogueBaseName(), QStringLiteral("Torvink.Exception.") + name);
}

void TestStartup::loadCatalogue_data()
{
    // Each file is "name=kind": kind is a test catalogue (german, french, generic), "garbage",
    // "empty", "dir" or "unreadable" (a german catalogue that cannot be read).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("marker"); // empty: the translator stays empty

    const QString de = QStringLiteral("Torvink.Exception.de_DE");
    // Candidates are the bare name and the name with ".qm"; the bare one is tried first and wins.
    QTest::newRow("the name with .qm")
        << QStringList {"Torvink.Exception.de_DE.qm=german"} << de << true << "german";
    QTest::newRow("bare name before .qm")
        << QStringList {"Torvink.Exception.de_DE=french", "Torvink.Exception.de_DE.qm=german"} << de
        << true << "french";
    // When no candidate exists, the name is cut at its last '_' or '.', and the search repeats
    // with the shorter name.
    QTest::newRow("country cut") << QStringList {"Torvink.Exception.de.qm=german",
                                                 "Torvink.Exception.qm=generic"}
                                 << de << true << "german";
    QTest::newRow("full name before the shorter one")
        << QStringList {"Torvink.Exception.de_DE.qm=german", "Torvink.Exception.de.qm=french"} << de
        << true << "german";
    QTest::newRow("catalogue for every locale")
        << QStringList {"Torvink.Exception.qm=generic"} << de << true << "generic";
    // Locale C still reaches the catalogue for every locale, by cutting ".C".
    QTest::newRow("catalogue for every locale, C") << QStringList {"Torvink.Exception.qm=generic"}
                                                   << "Torvink.Exception.C" << true << "generic";
    QTest::newRow("own catalogue before the one for every locale")
        << QStringList {"Torvink.Exception.qm=generic", "Torvink.Exception.fr.qm=french"}
        << "Torvink.Exception.fr_FR" << true << "french";
    // With a code set, the cut first removes ".UTF-8", then "_DE", and so on.
    QTest::newRow("code set cut first")
        << QStringList {"Torvink.Exception.de_DE.qm=german", "Torvink.Exception.de.qm=french"}
        << "Torvink.Exception.de_DE.UTF-8" << true << "german";
    QTest::newRow("code set, then country")
        << QStringList {"Torvink.Exception.de.qm=german", "Torvink.Exception.qm=generic"}
        << "Torvink.Exception.de_DE.UTF-8" << true << "german";
    // Cutting goes on down to the first part of the name.
    QTest::newRow("shortest name") << QStringList {"Torvink.qm=generic"} << de << true << "generic";
    // A candidate that exists but fails to load ends the search with failure, even when a later
    // candidate would load.
    QTest::newRow("garbage ends the search")
        << QStringList {"Torvink.Exception.de_DE.qm=garbage", "Torvink.Exception.de.qm=german"}
        << de << false << "";
    QTest::newRow("empty bare file ends the search")
        << QStringList {"Torvink.Exception.de_DE=empty", "Torvink.Exception.de_DE.qm=german"} << de
        << false << "";
    QTest::newRow("garbage for every locale")
        << QStringList {"Torvink.Exception.qm=garbage", "Torvink.qm=generic"} << de << false << "";
    // Directories and unreadable files are not candidates; the search passes over them and goes
    // on.
    QTest::newRow("directory is no file")
        << QStringList {"Torvink.Exception.de_DE.qm=dir", "Torvink.Exception.de.qm=german"} << de
        << true << "german";
    QTest::newRow("bare directory is no file")
        << QStringList {"Torvink.Exception.de_DE=dir", "Torvink.Exception.de_DE.qm=french"} << de
        << true << "french";
    QTest::newRow("unreadable file is passed over")
        << QStringList {"Torvink.Exception.de_DE.qm=unreadable", "Torvink.Exception.de.qm=french"}
        << de << true << "french";
    // Names must match exactly, case included, with ".qm" once; a ".ts" file is no candidate.
    QTest::newRow("other names are not candidates")
        << QStringList {"Torvink.Exception.fr.qm=french", "Torvink.Exception.de_DE.ts=german",
                        "torvink.exception.qm=generic", "Torvink.Exception.de_DE.qm.qm=german"}
        << de << false << "";
    QTest::newRow("no candidate") << QStringList() << de << false << "";
    // A name without any '_' or '.' gives only its own candidates.
    QTest::newRow("no candidate, no delimiter") << QStringList() << "Torvink" << false << "";
}

// Builds each data row's files in a fresh folder, then runs the search there and compares a single
// summary string.
void TestStartup::loadCatalogue()
{
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    QFETCH(QString, marker);

    ReportFolder folder; // made current: the start-up looks in "."
    for (const QString &file : files) {
        const QString fileName = file.section(QLatin1Char('='), 0, 0);
        const QString kind = file.section(QLatin1Char('='), 1);
        const QString path = folder.path() + QLatin1Char('/') + fileName;
        if (kind == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("garbage")) {
            // A 20-byte pattern repeated 16 times gives 320 bytes that are no catalogue.
            folder.write(fileName, QByteArray("not a catalogue \x01\x02\xff", 20).repeated(16));
        } else if (kind == QLatin1String("empty")) {
            folder.write(fileName, QByteArray());
        } else if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::copy(catalogue("german"), path));
            // Removes every permission, so the copy exists but cannot be read.
            QVERIFY(QFile::setPermissions(path, {}));
        } else {
            QVERIFY(QFile::copy(catalogue(qPrintable(kind)), path));
        }
    }

    // Returns one byte string, found, translator empty and marker, so the same comparison works
    // for a run in a forked child; for example, a german load gives "1 0 german" and a failed one
    // "0 1 ".
    auto search = [&name] {
        QTranslator translator;
        QByteArray data;
        const bool found = Startup::loadCatalogue(&translator, &data, name, QStringLiteral("."));
        return QByteArray::number(found) + ' ' + QByteArray::number(translator.isEmpty()) + ' '
            + ::marker(translator).toUtf8();
    };
    const QByteArray expected =
        QByteArray::number(loaded) + ' ' + QByteArray::number(!loaded) + ' ' + marker.toUtf8();
    // Root reads every file: where one must not be readable, the search runs as nobody.
    if (geteuid() == 0 && files.join(QLatin1Char(',')).contains(QLatin1String("=unreadable"))) {
        QVERIFY(openToOthers(folder.path()));
        const std::optional<QByteArray> found = asNobody(search);
        QVERIFY2(found, "the search did not run as nobody");
        QCOMPARE(*found, expected);
    } else {
        QCOMPARE(search(), expected);
    }
}

void TestStartup::catalogueTranslatesDialog()
{
    QTranslator translator;
    QByteArray data;
    {
        ReportFolder folder;
        QVERIFY(QFile::copy(catalogue("german"), folder.path() + "/Torvink.Exception.de.qm"));
        QVERIFY(Startup::loadCatalogue(&translator, &data, "Torvink.Exception.de_DE.UTF-8", "."));
    }
    // The translator is installed only while the dialog is built; its texts, set then, stay after
    // removal.
    QVERIFY(qApp->installTranslator(&translator));
    auto dialog = openDialog(reportXml("<message>Nachricht</message>"));
    qApp->removeTranslator(&translator);

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Torvink-Ausnahme"));
    QCOMPARE(dialog->message_2->toPlainText(),
             QStringLiteral("Dieses Fenster zeigt den Fehlerbericht."));
    QCOMPARE(dialog->TabWidget2->tabText(0), QStringLiteral("Ü&ber"));
    QCOMPARE(dialog->closeButton->text(), QStringLiteral("&Schließen"));
    QCOMPARE(dialog->title->text(), QStringLiteral("Ausnahme ohne Titel"));
    // Texts without an entry stay English, texts from the report untranslated.
    QCOMPARE(dialog->TabWidget2->tabText(1), QStringLiteral("&Information"));
    // The report's own message is shown unchanged.
    QCOMPARE(dialog->message->toPlainText(), QStringLiteral("Nachricht"));
}

// The toolkit gets the tail only for a positive show state, and always as a single argument.
void TestStartup::winMainArguments_data()
{
    QTest::addColumn<int>("showState");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("direction");

    const QString name = QStringLiteral("Harnwick.exe");
    // With show state 0 the tail is never handed on, so "-reverse" has no effect.
    QTest::newRow("hidden: the toolkit sees the name alone")
        << 0 << QByteArray("-reverse") << QStringList {name} << "ltr";
    QTest::newRow("hidden, empty tail") << 0 << QByteArray() << QStringList {name} << "ltr";
    QTest::newRow("negative show state")
        << -1 << QByteArray("-reverse") << QStringList {name} << "ltr";
    // A tail of "-reverse" alone is one toolkit option: the toolkit takes it out of the arguments
    // and lays out right to left.
    QTest::newRow("normal: a toolkit option takes effect")
        << 1 << QByteArray("-reverse") << QStringList {name} << "rtl";
    QTest::newRow("default: a toolkit option takes effect")
        << 10 << QByteArray("-reverse") << QStringList {name} << "rtl";
    // An empty tail is still passed on, as an empty argument.
    QTest::newRow("default, empty tail is an argument")
        << 10 << QByteArray() << QStringList {name, ""} << "ltr";
    // Several words stay one argument that the toolkit does not recognise, so nothing is reversed.
    QTest::newRow("default, several words are one argument")
        << 10 << QByteArray("-reverse \"two words\" 'x'")
        << QStringList {name, "-reverse \"two words\" 'x'"} << "ltr";
}

void TestStartup::winMainArguments()
{
    QFETCH(int, showState);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, arguments);
    QFETCH(QString, direction);

    // The report lies in the program's folder while the child starts in another folder.
    QTemporaryDir program;
    QTemporaryDir start;
    QFile report(program.filePath("report.xml"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write(reportXml("<title>Arguments</title>"));
    report.close();

    const StartupRun run = runWinMain(program.path(), start.path(), showState, tail);
    QVERIFY2(run.finished && !run.crashed, run.standardError.constData());
    QVERIFY2(run.observed, run.standardError.constData());
    QCOMPARE(run.arguments, arguments);
    QCOMPARE(run.direction, direction);
    // The dialog is shown the same way whatever the show state.
    QVERIFY(run.visible);
    QCOMPARE(run.title, QStringLiteral("Arguments"));
    QCOMPARE(run.exitCode, 0);
}

// LC_ALL is always "de_DE.UTF-8" and LC_MESSAGES removed; LANG and the catalogues' places vary.
void TestStartup::winMainFolderAndCatalogue_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("programFolderCatalogue"); // "" for none
    QTest::addColumn<QString>("startFolderCatalogue");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("about");

    const QString english = QStringLiteral("Torvink.Exception");
    const QString intro = QStringLiteral("INTRO TEXT");
    QTest::newRow("no catalogue") << "de_DE.UTF-8"
                                  << ""
                                  << "" << english << intro;
    QTest::newRow("catalogue in the program folder") << "de_DE.UTF-8"
                                                     << "Torvink.Exception.de.qm"
                                                     << ""
                                                     << "Torvink-Ausnahme"
                                                     << "Dieses Fenster zeigt den Fehlerbericht.";
    QTest::newRow("catalogue in the start folder only")
        << "de_DE.UTF-8"
        << ""
        << "Torvink.Exception.de.qm" << english << intro;
    // A French locale finds no matching catalogue in the program's folder, so the texts stay
    // English.
    QTest::newRow("catalogue of another language") << "fr_FR.UTF-8"
                                                   << "Torvink.Exception.de.qm"
                                                   << "" << english << intro;
    // With an empty LANG the locale comes from LC_ALL, cut to "de", which finds the German
    // catalogue.
    QTest::newRow("empty LANG, language from LC_ALL") << ""
                                                      << "Torvink.Exception.de.qm"
                                                      << ""
                                                      << "Torvink-Ausnahme"
                                                      << "Dieses Fenster zeigt den Fehlerbericht.";
}

void TestStartup::winMainFolderAndCatalogue()
{
    QFETCH(QString, lang);
    QFETCH(QString, programFolderCatalogue);
    QFETCH(QString, startFolderCatalogue);
    QFETCH(QString, caption);
    QFETCH(QString, about);

    QTemporaryDir temporary;
    QTemporaryDir start;
    // A folder name with a blank and a letter outside ASCII survives the round trip.
    const QString program = temporary.path() + QString::fromUtf8("/Harn wick \u00fc");
    QVERIFY(QDir().mkpath(program));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Reports with different titles in both folders show which folder the start-up read.
    QVERIFY(write(program + "/report.xml", reportXml("<title>Program folder</title>")));
    QVERIFY(write(start.filePath("report.xml"), reportXml("<title>Start folder</title>")));
    if (!programFolderCatalogue.isEmpty())
        QVERIFY(QFile::copy(catalogue("german"), program + "/" + programFolderCatalogue));
    if (!startFolderCatalogue.isEmpty())
        QVERIFY(QFile::copy(catalogue("german"), start.filePath(startFolderCatalogue)));

    const StartupRun run = runWinMain(program, start.path(), SW_SHOWDEFAULT, {},
                                      {"LANG=" + lang, "LC_ALL=de_DE.UTF-8", "LC_MESSAGES"});
    QVERIFY2(run.finished && !run.crashed, run.standardError.constData());
    QVERIFY2(run.observed, run.standardError.constData());
    // Start-up moved into the program's folder, so both its report and its catalogue come from
    // there and never from the start folder.
    QCOMPARE(run.currentPath, QFileInfo(program).canonicalFilePath());
    QCOMPARE(run.title, QStringLiteral("Program folder"));
    QCOMPARE(run.caption, caption);
    QCOMPARE(run.about, about);
    QCOMPARE(run.exitCode, 0);
}

void TestStartup::winMainExitCode_data()
{
    QTest::addColumn<QString>("closeBy");

    // "&Close" matches neither marker, so observeStartup clicks the close button.
    QTest::newRow("Close button") << "&Close";
    QTest::newRow("Escape") << "<Escape>";
    QTest::newRow("close box") << "<Close>";
}

// However the dialog is closed, the event loop must end and the program exit with code 0.
void TestStartup::winMainExitCode()
{
    QFETCH(QString, closeBy);

    QTemporaryDir program;
    QFile report(program.filePath("report.xml"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write(reportXml("<title>Exit</title><server>http://127.0.0.1:9/</server>"));
    report.close();

    const StartupRun run =
        runWinMain(program.path(), program.path(), SW_SHOWDEFAULT, {}, {}, closeBy);
    QVERIFY2(run.finished, "the event loop did not end when the dialog was closed");
    QVERIFY2(!run.crashed, run.standardError.constData());
    QVERIFY(run.observed);
    QCOMPARE(run.exitCode, 0);
}

void TestStartup::programReadsReportInItsFolder_data()
{
    // Names with backslashes check that a backslash in a real folder or file name is not mistaken
    // for a path separator.
    QTest::addColumn<QString>("folder"); // the program's folder, within the start folder
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("startedBy"); // "absolute path", "relative path" or "PATH"

    const QString backslash = QStringLiteral("crash\\reports");
    const QString program = QStringLiteral("Harnwick");
    QTest::newRow("backslash in the folder name, by absolute path")
        << backslash << program << "absolute path";
    QTest::newRow("backslash in the folder name, through PATH") << backslash << program << "PATH";
    QTest::newRow("backslash in the folder name, by relative path")
        << backslash << program << "relative path";
    QTest::newRow("blanks and letters outside ASCII")
        << QStringLiteral("Harn wick \u00fc\u00df") << program << "absolute path";
    QTest::newRow("blanks, letters outside ASCII and a backslash, through PATH")
        << QStringLiteral("Fehler\\berichte f\u00fcr mich") << program << "PATH";
    // Covers a trailing backslash, a folder named by one backslash, and backslashes in two nested
    // folders.
    QTest::newRow("folder name ending in a backslash")
        << QStringLiteral("reports\\") << program << "relative path";
    QTest::newRow("folder name that is a backslash alone")
        << QStringLiteral("\\") << program << "absolute path";
    QTest::newRow("backslashes in two folders")
        << QStringLiteral("a\\b/c\\d") << program << "relative path";
    QTest::newRow("backslash in the program's file name")
        << QStringLiteral("reports") << QStringLiteral("Harn\\wick") << "PATH";
}

// The built program, copied into its folder and started from the folder above, which holds a
// decoy report.xml. Both reports are named pipes, so the one that the program opens tells which
// folder it read its report in.
void TestStartup::programReadsReportInItsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, startedBy);

    QTemporaryDir temporary;
    const QString start = QFileInfo(temporary.path()).canonicalFilePath();
    const QString programFolder = start + QLatin1Char('/') + folder;
    QVERIFY(QDir().mkpath(programFolder));
    const QString program = programFolder + QLatin1Char('/') + fileName;
    // Copies the built program itself instead of linking this test executable.
    QVERIFY(QFile::copy(QStringLiteral(TEST_PROGRAM), program));
    const QString ownReport = programFolder + QStringLiteral("/report.xml");
    const QString decoy = start + QStringLiteral("/report.xml");
    // Both reports are named pipes readable only by the owner.
    for (const QString &report : {ownReport, decoy})
        QVERIFY(mkfifo(QFile::encodeName(report).constData(), 0600) == 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString typed = program;
    if (startedBy == QLatin1String("PATH")) {
        typed = fileName;
        // Puts the program's folder first in PATH, so the bare file name resolves to the copy.
        environment.insert(QStringLiteral("PATH"),
                           programFolder + QLatin1Char(':') + environment.value("PATH"));
    } else if (startedBy == QLatin1String("relative path")) {
        // Relative to start, the child's working directory.
        typed = folder + QLatin1Char('/') + fileName;
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(start);
    // As a shell starts a name typed at its prompt: a bare one is looked up in PATH.
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\""), typed});
    QVERIFY(child.waitForStarted());
    // The test never closes the program, so on every exit path, failures included, the guard kills
    // it and waits.
    const auto end = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished();
    });

    // A pipe opens for writing only once the program has opened it for reading.
    QString readFrom;
    int writeEnd = -1;
    const QDeadlineTimer deadline(60000);
    while (readFrom.isEmpty() && !deadline.hasExpired()) {
        for (const QString &report : {ownReport, decoy}) {
            // A non-blocking open for writing fails while no process has the pipe open for
            // reading, so the first pipe that opens is the one the program reads.
            writeEnd = open(QFile::encodeName(report).constData(), O_WRONLY | O_NONBLOCK);
            if (writeEnd >= 0) {
                readFrom = report;
                break;
            }
        }
        // Waiting 10 ms paces the polling and also stops it early if the program has already
        // ended.
        if (readFrom.isEmpty() && child.waitForFinished(10))
            break;
    }
    QVERIFY2(!readFrom.isEmpty(), child.readAllStandardError().constData());
    const QByteArray report = reportXml("<title>Own report</title>");
    // Writing a report and closing the pipe lets the program's read finish instead of blocking.
    const bool written =
        write(writeEnd, report.constData(), size_t(report.size())) == report.size();
    close(writeEnd);
    QVERIFY(written);

    QCOMPARE(readFrom, ownReport);
    // The program's working directory, read from /proc, must be its own folder.
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(child.processId())),
             programFolder);
}

int main(int argc, char **argv)
{
    // A child started by runWinMain runs the real entry point with the decoded tail and show state
    // instead of the tests.
    if (qEnvironmentVariableIsSet(winMainShowStateVariable)) {
        // Static, so the writable buffer that WinMain receives lasts as long as the process.
        static QByteArray tail = QByteArray::fromBase64(qgetenv(winMainTailVariable));
        return WinMain(GetModuleHandleA(nullptr), nullptr, tail.data(),
                       qEnvironmentVariableIntValue(winMainShowStateVariable));
    }
    QApplication app(argc, argv);
    // Fixes the DPI at 96 so that sizes do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_startup.moc"
