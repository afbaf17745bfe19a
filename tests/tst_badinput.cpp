// Heavy and hostile input: oversized and deeply nested reports, entity bombs, external
// references, garbage, contradicting encodings, broken catalogues and a program path longer
// than the start-up's buffer. Each must end in the dialog or in the failure box with exit code
// 0, never in a crash or a hang; the dangerous ones run in a child process with a deadline.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>
#include <QTreeWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <libxml/parser.h>

#include "app/startup.h"
#include "dialog/entitylimit.h"
#include "dialog/reportlist.h"
#include "httppeer.h"
#include "testsupport.h"

namespace {

// Child processes started by this test honour these before anything else runs.
const char memoryLimitVariable[] = "HARNWICK_TEST_MEMORY_LIMIT_MB";
const char folderProbeVariable[] = "HARNWICK_TEST_FOLDER_PROBE";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// A runaway child must fail its allocations, not take the machine's memory from everything
// else. AddressSanitizer reserves a huge address space, so there the limit is its own RSS one.
const bool childMemoryLimited = [] {
    const char *limit = std::getenv(memoryLimitVariable);
    if (!limit || addressSanitizer)
        return false;
    rlimit bound;
    bound.rlim_cur = bound.rlim_max = rlim_t(std::strtoull(limit, nullptr, 10)) << 20;
    return setrlimit(RLIMIT_AS, &bound) == 0;
}();

// The folder probe: from the given start folder, let the start-up enter the program's folder,
// then print whether it did and where the process now stands.
const bool folderProbeRan = [] {
    const char *start = std::getenv(folderProbeVariable);
    if (!start)
        return false;
    if (chdir(start) != 0)
        _exit(2);
    const bool entered = Startup::enterProgramFolder();
    static char where[16384];
    if (!getcwd(where, sizeof where))
        std::strcpy(where, "?");
    std::printf("ENTERED %d\n%s\n", entered ? 1 : 0, where);
    std::fflush(stdout);
    _exit(0);
}();

// Enough for the 100 MB report; the entity cases, small files all, get far less.
constexpr int childMemoryLimitMb = 6144;
constexpr int childDeadlineMs = 90000;

QStringList guardedChildEnvironment(int memoryLimitMb)
{
    QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
    if (!sanitizerOptions.isEmpty())
        sanitizerOptions += ':';
    sanitizerOptions += "hard_rss_limit_mb=" + QByteArray::number(memoryLimitMb);
    return {QLatin1String(memoryLimitVariable) + '=' + QString::number(memoryLimitMb),
            QStringLiteral("ASAN_OPTIONS=") + QString::fromLatin1(sanitizerOptions)};
}

enum class Outcome { Dialog, Box };

const char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Writes bytes as report.xml into a folder of its own and starts the dialog on it in a child.
ChildRun startOn(const QByteArray &bytes, QTemporaryDir *folder = nullptr,
                 int memoryLimitMb = childMemoryLimitMb, int deadlineMs = childDeadlineMs)
{
    QTemporaryDir own;
    QTemporaryDir *dir = folder ? folder : &own;
    QFile file(dir->filePath(QStringLiteral("report.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.close();
    return runDialogInChild(dir->path(), QStringLiteral("OK"),
                            guardedChildEnvironment(memoryLimitMb), deadlineMs);
}

// The child ended as outcome says: the dialog constructed, or the failure box and exit code 0.
bool endedAs(const ChildRun &run, Outcome outcome, QByteArray *why)
{
    const QByteArray error = run.standardError.right(2000);
    if (!run.finished) {
        *why = "the child did not end within the deadline";
        return false;
    }
    if (run.crashed) {
        *why = "the child crashed:\n" + error;
        return false;
    }
    const bool dialog = run.dialogConstructed && !run.box.seen;
    const bool box = !run.dialogConstructed && run.box.seen && run.exitCode == 0
        && run.box.caption == QLatin1String("No report.xml")
        && run.box.text == QLatin1String("Don't start this application directly!");
    if ((outcome == Outcome::Dialog && dialog) || (outcome == Outcome::Box && box))
        return true;
    *why = "dialog " + QByteArray::number(run.dialogConstructed) + ", box "
        + QByteArray::number(run.box.seen) + " \"" + run.box.caption.toUtf8() + "\", exit code "
        + QByteArray::number(run.exitCode) + ":\n" + error;
    return false;
}

// How many keys the dialog lists, how long their texts are in all, and how long its message is.
QString textFigures(const ChildRun &run)
{
    return QStringLiteral("%1 keys, %2 characters of key text, %3 of message")
        .arg(run.shown.keys)
        .arg(run.shown.keyTextLength)
        .arg(run.shown.messageLength);
}

#define VERIFY_ENDED_AS(run, outcome) \
    do { \
        QByteArray why; \
        QVERIFY2(endedAs(run, outcome, &why), why.constData()); \
    } while (false)

// Every text that the dialog shows a person, page by page; each key's text is clicked into view.
QStringList shownTexts(Form1 *dialog)
{
    QStringList texts {dialog->windowTitle(), dialog->title->text(),
                       dialog->message_2->toPlainText(), dialog->message->toPlainText(),
                       dialog->bugReport->toPlainText()};
    for (QTreeWidget *list : std::initializer_list<QTreeWidget *> {
             dialog->informations, dialog->stacktrace, dialog->loadedmodules}) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = list->topLevelItem(row);
            for (int column = 0; column < list->columnCount(); ++column)
                texts << item->text(column);
            if (list == dialog->informations) {
                dialog->detail_clicked(item);
                texts << dialog->detailsBrowser->toPlainText();
            }
        }
    }
    return texts;
}

// Many ordinary elements of every kind that the dialog lists, about totalBytes in all.
struct LargeReport
{
    QByteArray bytes;
    int frames = 0;
    int keys = 0;
    int modules = 0;
};

LargeReport largeReport(qsizetype totalBytes)
{
    LargeReport report;
    report.bytes.reserve(totalBytes + 4096);
    report.bytes = declaration;
    report.bytes += "<torvink-exception>\n  <title>A large report</title>\n"
                    "  <message>Many frames, keys and modules.</message>\n  <stacktrace>\n";
    const qsizetype third = totalBytes / 3;
    while (report.bytes.size() < third) {
        const QByteArray n = QByteArray::number(report.frames++);
        report.bytes += "    <stackframe module=\"module" + n + ".dll\" source=\"src/file" + n
            + ".cpp\" line=\"" + n + "\" function=\"Ledger::Book" + n
            + "::balance(int, const char *)\"/>\n";
    }
    report.bytes += "  </stacktrace>\n";
    while (report.bytes.size() < 2 * third) {
        const QByteArray n = QByteArray::number(report.keys++);
        report.bytes += "  <key label=\"Setting " + n + "\">The value of setting " + n
            + " at the time of the failure.</key>\n";
    }
    while (report.bytes.size() < totalBytes) {
        const QByteArray n = QByteArray::number(report.modules++);
        report.bytes += "  <module><name>library" + n + ".dll</name><version>1.0." + n
            + "</version><description>Library " + n
            + "</description><path>C:\\Program Files\\Ledger\\library" + n
            + ".dll</path></module>\n";
    }
    report.bytes += "  <server>http://127.0.0.1:9/</server>\n</torvink-exception>\n";
    return report;
}

QByteArray nested(int levels, const QByteArray &innermost)
{
    // The root and the message are two of the levels.
    const int inner = levels - 2;
    return declaration + QByteArray("<torvink-exception><message>")
        + QByteArray("<b>").repeated(inner) + innermost + QByteArray("</b>").repeated(inner)
        + "</message></torvink-exception>";
}

QByteArray withInternalSubset(const QByteArray &declarations, const QByteArray &children)
{
    return declaration + QByteArray("<!DOCTYPE torvink-exception [\n") + declarations
        + "]>\n<torvink-exception>" + children + "</torvink-exception>\n";
}

// Entities that each stand for fanOut copies of the one before; the first holds leafBytes.
QByteArray entityChain(int levels, int leafBytes, int fanOut)
{
    QByteArray declarations = "<!ENTITY e0 \"" + QByteArray(leafBytes, 'a') + "\">\n";
    for (int level = 1; level < levels; ++level) {
        declarations += "<!ENTITY e" + QByteArray::number(level) + " \""
            + ("&e" + QByteArray::number(level - 1) + ';').repeated(fanOut) + "\">\n";
    }
    return declarations;
}

QByteArray reference(int level, int times)
{
    return ("&e" + QByteArray::number(level) + ';').repeated(times);
}

// e1 stands for 100,000,000 bytes, one for a single byte.
QByteArray limitEntities()
{
    return entityChain(2, 1000000, 100) + "<!ENTITY one \"x\">\n";
}

// The most text that a report's entity references may stand for: 200 MB.
constexpr qint64 entityTextLimit = 200000000;

// How many references to e1 stand for exactly as much text as a report may hold.
constexpr int usesAtTheLimit = int(entityTextLimit / 100000000);

QByteArray atTheLimit()
{
    return reference(1, usesAtTheLimit);
}

const char secretMarker[] = "SECRET-7f3a9c-MARKER";

// The German test catalogue, built from catalogues/german.ts with the tests.
QByteArray germanCatalogue()
{
    QFile file(QStringLiteral(TEST_CATALOGUE_DIR "/german.qm"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no catalogue %s", qPrintable(file.fileName()));
    return file.readAll();
}

// A path of exactly length bytes, made of folders inside base, that ends in fileName.
QByteArray pathOfLength(const QByteArray &base, const QByteArray &fileName, int length)
{
    QByteArray path = base;
    const int segment = 200;
    while (length - path.size() - 1 - fileName.size() > segment + 1)
        path += '/' + QByteArray(segment, 'd');
    const int last = length - int(path.size()) - 2 - int(fileName.size());
    if (last > 0)
        path += '/' + QByteArray(last, 'e');
    return path + '/' + fileName;
}

// Copies the file at the absolute path from to the name to in the working directory.
bool copyExecutable(const QByteArray &from, const char *to)
{
    QFile source(QString::fromLocal8Bit(from));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    const int fd = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0700);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    return close(fd) == 0 && written == bytes.size();
}

// Runs fn with the working directory walked into folder one relative step at a time: the
// whole path may be longer than the system lets a single call take.
template<typename Fn> bool inFolder(const QByteArray &folder, bool create, Fn fn)
{
    const QByteArray before = QDir::currentPath().toLocal8Bit();
    bool ok = chdir("/") == 0;
    for (const QByteArray &step : folder.split('/')) {
        if (!ok || step.isEmpty())
            continue;
        if (create && mkdir(step.constData(), 0700) != 0 && errno != EEXIST)
            ok = false;
        if (ok && chdir(step.constData()) != 0)
            ok = false;
    }
    if (ok)
        ok = fn();
    return chdir(before.constData()) == 0 && ok;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void largeReport();
    void parserLimits_data();
    void parserLimits();
    void entityExpansion_data();
    void entityExpansion();
    void entityExpansionAtTheLimit();
    void referencedTextLimit_data();
    void referencedTextLimit();
    void externalReferences_data();
    void externalReferences();
    void binaryGarbage_data();
    void binaryGarbage();
    void contradictingEncodings_data();
    void contradictingEncodings();
    void brokenCatalogue_data();
    void brokenCatalogue();
    void programPathLongerThanBuffer_data();
    void programPathLongerThanBuffer();
};

void TestBadInput::largeReport()
{
    const LargeReport report = ::largeReport(100 * 1000 * 1000);
    QVERIFY(report.bytes.size() >= 100 * 1000 * 1000);

    // The sanitizers' own bookkeeping roughly doubles the memory and triples the time.
    const int memoryLimitMb = addressSanitizer ? 2 * childMemoryLimitMb : childMemoryLimitMb;
    QElapsedTimer timer;
    timer.start();
    const ChildRun run = startOn(report.bytes, nullptr, memoryLimitMb, 5 * childDeadlineMs);
    qInfo("100 MB report (%d frames, %d keys, %d modules): dialog constructed after %.1f s",
          report.frames, report.keys, report.modules, timer.elapsed() / 1000.0);
    VERIFY_ENDED_AS(run, Outcome::Dialog);
    QCOMPARE(run.shown.frames, report.frames);
    QCOMPARE(run.shown.keys, report.keys);
    QCOMPARE(run.shown.modules, report.modules);
    QCOMPARE(run.shown.titleLength, qint64(qstrlen("A large report")));
    QCOMPARE(run.shown.messageLength, qint64(qstrlen("Many frames, keys and modules.")));
}

void TestBadInput::parserLimits_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message"); // for the dialog, the message page's text

    const int limit = 10000000; // the library's longest text node by default
    const QByteArray x10m(limit, 'x');
    QTest::newRow("text node at the limit")
        << reportXml("<message>" + x10m + "</message>") << Outcome::Dialog << QString(x10m);
    QTest::newRow("text node one byte over")
        << reportXml("<message>" + x10m + "x</message>") << Outcome::Box << QString();
    QTest::newRow("CDATA section over the limit")
        << reportXml("<key label=\"k\"><![CDATA[" + x10m + "x]]></key>") << Outcome::Box
        << QString();
    QTest::newRow("attribute value over the limit")
        << reportXml("<key label=\"" + x10m + "x\">k</key>") << Outcome::Box << QString();
    QTest::newRow("one text as many nodes, each within the limit")
        << reportXml("<message>" + (x10m.left(limit / 2) + "<!-- -->").repeated(3) + "</message>")
        << Outcome::Dialog << QString(x10m.left(limit / 2).repeated(3));
    QTest::newRow("nesting at the limit: 257 levels")
        << nested(257, "deepest") << Outcome::Dialog << QStringLiteral("deepest");
    QTest::newRow("one level deeper") << nested(258, "deepest") << Outcome::Box << QString();
    QTest::newRow("a million levels") << nested(1000000, "deepest") << Outcome::Box << QString();
    QTest::newRow("a million levels, never closed")
        << declaration + QByteArray("<torvink-exception>") + QByteArray("<b>").repeated(1000000)
        << Outcome::Box << QString();
}

void TestBadInput::parserLimits()
{
    QFETCH(QByteArray, report);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);

    VERIFY_ENDED_AS(startOn(report), outcome);
    if (outcome == Outcome::Dialog) {
        auto dialog = openDialog(report);
        QCOMPARE(dialog->message->toPlainText().size(), message.size());
        QCOMPARE(dialog->message->toPlainText(), message);
    }
}

void TestBadInput::entityExpansion_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("figures"); // for the dialog, what textFigures gives

    // The classic: ten entities, each ten of the one before, 10^9 copies of "lol".
    QByteArray laughs = "<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \""
            + ("&lol" + QByteArray::number(i - 1) + ';').repeated(10) + "\">\n";
    }
    QTest::newRow("billion laughs")
        << withInternalSubset(laughs, "<message>&lol9;</message>") << Outcome::Box << QString();
    QTest::newRow("billion laughs in an attribute")
        << withInternalSubset(laughs, "<key label=\"&lol9;\">k</key>") << Outcome::Box << QString();
    QTest::newRow("entities that refer to each other") << withInternalSubset(
        "<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n", "<message>&a;</message>")
                                                       << Outcome::Box << QString();
    QTest::newRow("entity that refers to itself")
        << withInternalSubset("<!ENTITY a \"x&a;\">\n", "<message>&a;</message>") << Outcome::Box
        << QString();

    QTest::newRow("a modest entity, used a hundred times") << withInternalSubset(
        entityChain(1, 1000, 0), "<message>" + reference(0, 100) + "</message>")
                                                           << Outcome::Dialog
                                                           << "0 keys, 0 characters of key text, "
                                                              "100000 of message";
    QByteArray elevenKeys;
    for (int i = 0; i < 11; ++i)
        elevenKeys += "<key label=\"k" + QByteArray::number(i) + "\">&e0;</key>";
    QTest::newRow("one 1 MiB entity in eleven keys: more than the library takes in one text")
        << withInternalSubset(entityChain(1, 1 << 20, 0), elevenKeys)
        << Outcome::Dialog
        // 1048576 characters each; the message is the one saying that there is none.
        << "11 keys, 11534336 characters of key text, 46 of message";
    QTest::newRow("one byte more than the limit, in keys") << withInternalSubset(
        limitEntities(), "<key label=\"k\">" + atTheLimit() + "</key><key label=\"x\">&one;</key>")
                                                           << Outcome::Box << QString();

    // Flat and shallow expansions that the library's own density check lets through: small
    // files that stand for gigabytes of text once the dialog reads them.
    QTest::newRow("one 100 kB entity 20,000 times: 2 GB of message") << withInternalSubset(
        entityChain(1, 100000, 0), "<message>" + reference(0, 20000) + "</message>")
                                                                     << Outcome::Box << QString();
    const QByteArray twoLevels = entityChain(2, 100000, 100); // 10 MB each reference
    QTest::newRow("two levels: 2 GB of title")
        << withInternalSubset(twoLevels, "<title>" + reference(1, 200) + "</title>") << Outcome::Box
        << QString();
    QTest::newRow("two levels: 2 GB of key text")
        << withInternalSubset(twoLevels, "<key label=\"k\">" + reference(1, 200) + "</key>")
        << Outcome::Box << QString();
    QTest::newRow("two levels: 2 GB of module name")
        << withInternalSubset(twoLevels, "<module><name>" + reference(1, 200) + "</name></module>")
        << Outcome::Box << QString();
    QTest::newRow("two levels: 2 GB of server address") << withInternalSubset(
        twoLevels, "<server>http://127.0.0.1:9/" + reference(1, 200) + "</server>")
                                                        << Outcome::Box << QString();
    QTest::newRow("two levels: 2 GB in a frame's attribute")
        << withInternalSubset(twoLevels,
                              "<stacktrace><stackframe module=\"m\" source=\"s\" line=\"1\" "
                              "function=\""
                                  + reference(1, 200) + "\"/></stacktrace>")
        << Outcome::Box << QString();
    // Nested one level more, the library's check catches it.
    QTest::newRow("three levels: 100 GB of message") << withInternalSubset(
        entityChain(3, 100000, 100), "<message>" + reference(2, 100) + "</message>")
                                                     << Outcome::Box << QString();
}

void TestBadInput::entityExpansion()
{
    QFETCH(QByteArray, report);
    QFETCH(Outcome, outcome);
    QFETCH(QString, figures);

    // A file of a few hundred kilobytes at most: it must not take gigabytes or half a minute.
    QElapsedTimer timer;
    timer.start();
    const ChildRun run = startOn(report, nullptr, 2048, 30000);
    qInfo("ended after %.1f s: %s", timer.elapsed() / 1000.0,
          run.dialogConstructed ? "dialog"
              : run.box.seen    ? "box"
                                : "neither");
    VERIFY_ENDED_AS(run, outcome);
    if (outcome == Outcome::Dialog)
        QCOMPARE(textFigures(run), figures);
}

void TestBadInput::entityExpansionAtTheLimit()
{
    // All of it in the message, where text costs the most memory: about ten times its size.
    const QByteArray report =
        withInternalSubset(limitEntities(), "<message>" + atTheLimit() + "</message>");
    const int memoryLimitMb = addressSanitizer ? 2 * childMemoryLimitMb : childMemoryLimitMb;
    QElapsedTimer timer;
    timer.start();
    const ChildRun run = startOn(report, nullptr, memoryLimitMb, 5 * childDeadlineMs);
    qInfo("entities that stand for %lld bytes: dialog constructed after %.1f s", entityTextLimit,
          timer.elapsed() / 1000.0);
    VERIFY_ENDED_AS(run, Outcome::Dialog);
    QCOMPARE(run.shown.messageLength, entityTextLimit);
}

void TestBadInput::referencedTextLimit_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("tooLarge");

    const QByteArray entities = limitEntities() + "<!ENTITY e1x \"&e1;x\">\n";
    const QByteArray limit = atTheLimit();
    QTest::newRow("at the limit, in the message")
        << withInternalSubset(entities, "<message>" + limit + "</message>") << false;
    QTest::newRow("one byte over, in the message")
        << withInternalSubset(entities, "<message>" + limit + "&one;</message>") << true;
    QTest::newRow("text written out counts for nothing")
        << withInternalSubset(entities, "<message>a" + limit + "b</message><title>t</title>")
        << false;
    QTest::newRow("an entity's own text counts") << withInternalSubset(
        entities, "<message>" + reference(1, usesAtTheLimit - 1) + "&e1x;</message>")
                                                 << true;
    QTest::newRow("at the limit, over the title, a key and a module") << withInternalSubset(
        entities,
        "<title>&e1;</title><key label=\"k\">" + reference(1, usesAtTheLimit - 2)
            + "</key><module><name>&e1;</name></module>") << false;
    QTest::newRow("one byte over, in a module's name at any depth") << withInternalSubset(
        entities,
        "<key label=\"k\">" + limit + "</key><a><b><module><name>&one;</name></module></b></a>")
                                                                    << true;
    QTest::newRow("one byte over, in an attribute") << withInternalSubset(
        entities, "<message>" + limit + "</message><key label=\"&one;\">k</key>")
                                                    << true;
    QTest::newRow("entities declared but not used count for nothing")
        << withInternalSubset(entities + "<!ENTITY e2 \"" + reference(1, 100) + "\">\n",
                              "<message>" + limit + "</message>")
        << false;
}

void TestBadInput::referencedTextLimit()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, tooLarge);

    xmlDoc *document = xmlParseMemory(report.constData(), int(report.size()));
    QVERIFY(document);
    const bool refused = referencesTooLarge(document);
    xmlFreeDoc(document);
    QCOMPARE(refused, tooLarge);
}

void TestBadInput::externalReferences_data()
{
    QTest::addColumn<QByteArray>("declarations"); // the internal subset; "-" for none
    QTest::addColumn<QByteArray>("doctype");      // a whole DOCTYPE instead, when set
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<Outcome>("outcome");

    // {folder} stands for the folder of the report and its secrets, {outside} for the port of a
    // peer that must never be asked, {server} for the port of the bug-tracking server.
    const QByteArray entity = "<!ENTITY secret SYSTEM \"secret.txt\">\n";
    QTest::newRow("external entity in the message")
        << entity << QByteArray() << QByteArray("<message>&secret;</message>") << Outcome::Dialog;
    QTest::newRow("external entity in the title, by absolute path")
        << QByteArray("<!ENTITY secret SYSTEM \"{folder}/secret.txt\">\n") << QByteArray()
        << QByteArray("<title>&secret;</title>") << Outcome::Dialog;
    QTest::newRow("external entity in a key, by file URL")
        << QByteArray("<!ENTITY secret SYSTEM \"file://{folder}/secret.txt\">\n") << QByteArray()
        << QByteArray("<key label=\"k\">before &secret; after</key>") << Outcome::Dialog;
    QTest::newRow("external entity in a module")
        << entity << QByteArray()
        << QByteArray("<module><name>m</name><description>&secret;</description></module>")
        << Outcome::Dialog;
    QTest::newRow("external entity in the server address")
        << entity << QByteArray()
        << QByteArray("<server>http://127.0.0.1:{server}/&secret;</server>") << Outcome::Dialog;
    QTest::newRow("external entity over HTTP")
        << QByteArray("<!ENTITY secret SYSTEM \"http://127.0.0.1:{outside}/secret\">\n")
        << QByteArray() << QByteArray("<message>&secret;</message>") << Outcome::Dialog;
    QTest::newRow("external parameter entity in the internal subset")
        << QByteArray("<!ENTITY % outside SYSTEM \"secret.dtd\">\n%outside;\n") << QByteArray()
        << QByteArray("<key>k</key>") << Outcome::Dialog;
    // Without the file's declarations the entity counts as undeclared.
    QTest::newRow("entity declared in an external parameter entity")
        << QByteArray("<!ENTITY % outside SYSTEM \"secret.dtd\">\n%outside;\n") << QByteArray()
        << QByteArray("<message>&inside;</message>") << Outcome::Box;
    QTest::newRow("external DTD") << QByteArray()
                                  << QByteArray(
                                         "<!DOCTYPE torvink-exception SYSTEM \"secret.dtd\">\n")
                                  << QByteArray("<message>&inside;</message><key>k</key>")
                                  << Outcome::Dialog;
    QTest::newRow("XInclude")
        << QByteArray() << QByteArray()
        << QByteArray("<message><xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                      "href=\"secret.txt\" parse=\"text\"/></message>")
        << Outcome::Dialog;
    QTest::newRow("external entity in an attribute")
        << entity << QByteArray()
        << QByteArray("<stacktrace><stackframe module=\"&secret;\" source=\"s\" line=\"1\" "
                      "function=\"f\"/></stacktrace>")
        << Outcome::Box;
}

void TestBadInput::externalReferences()
{
    QFETCH(QByteArray, declarations);
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, children);
    QFETCH(Outcome, outcome);

    // Answers with the secret, should anything ever ask it.
    HttpPeer outside({PeerAnswer::reply(200, secretMarker)});
    HttpPeer server({PeerAnswer::reply(200, "<p>Thank you</p>")});

    QTemporaryDir folder;
    auto fill = [&](QByteArray text) {
        return text.replace("{folder}", folder.path().toUtf8())
            .replace("{outside}", QByteArray::number(outside.port()))
            .replace("{server}", QByteArray::number(server.port()));
    };
    QByteArray report = declaration;
    if (!doctype.isEmpty())
        report += doctype;
    else if (!declarations.isEmpty())
        report += "<!DOCTYPE torvink-exception [\n" + fill(declarations) + "]>\n";
    // A frame of our own shows that the rest of the report is still read.
    report += "<torvink-exception><stacktrace><stackframe module=\"witness\" source=\"s\" "
              "line=\"1\" function=\"f\"/></stacktrace>"
        + fill(children);
    if (!children.contains("<server>"))
        report += "<server>" + server.url("/bugs") + "</server>";
    report += "</torvink-exception>\n";

    const QByteArray secretText = QByteArray("secret text: ") + secretMarker + '\n';
    const QByteArray secretDtd = QByteArray("<!ENTITY inside \"") + secretMarker
        + "\">\n<!ATTLIST key label CDATA \"" + secretMarker + "\">\n";
    for (const auto &[name, bytes] :
         {std::pair {"secret.txt", secretText}, std::pair {"secret.dtd", secretDtd}}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    VERIFY_ENDED_AS(startOn(report, &folder), outcome);
    if (outcome != Outcome::Dialog)
        return;

    std::unique_ptr<Form1> dialog;
    {
        // Opened in the folder that holds the secret, as the program would be.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        dialog = std::make_unique<Form1>();
        QDir::setCurrent(previous);
    }
    const QStringList texts = shownTexts(dialog.get());
    for (const QString &text : texts)
        QVERIFY2(!text.contains(QLatin1String(secretMarker)), qPrintable(text.left(200)));
    // The report still shows: the reference is left unresolved, not the report dropped.
    QVERIFY(!dialog->stacktrace->findItems(QStringLiteral("witness"), Qt::MatchExactly).isEmpty());

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    answerNextBox(QStringLiteral("Yes"));
    dialog->reportError->click();
    QDir::setCurrent(previous);
    QVERIFY(server.waitForFinished(1, 10000));
    const QByteArray request = server.requests().value(0).raw;
    QVERIFY(request.startsWith("POST /"));
    QVERIFY2(!request.contains(secretMarker), request.constData());
    QCOMPARE(outside.connectionCount(), 0);
    // The reply was shown, so the whole send went through.
    QCOMPARE(dialog->bugReport->toPlainText(), QStringLiteral("Thank you"));
}

void TestBadInput::binaryGarbage_data()
{
    QTest::addColumn<QByteArray>("report");

    QRandomGenerator random(20240611);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QTest::newRow("a megabyte of random bytes") << noise;
    QTest::newRow("random bytes after a declaration") << declaration + noise;
    QTest::newRow("random bytes inside the message") << reportXml(
        "<message>" + noise.left(4096).replace('<', ' ').replace('&', ' ') + "</message>");
    QTest::newRow("zero bytes") << QByteArray(4096, '\0');
    QTest::newRow("a zero byte in the title") << reportXml(QByteArray("<title>a\0b</title>", 18));
    QTest::newRow("a control character in the title") << reportXml("<title>a\x01"
                                                                   "b</title>");
    QTest::newRow("a character reference to a control character")
        << reportXml("<title>a&#1;b</title>");
    QTest::newRow("random bytes after the root element")
        << reportXml("<title>T</title>") + noise.left(4096);
    QTest::newRow("UTF-8 byte order mark, then random bytes") << "\xef\xbb\xbf" + noise;
    QTest::newRow("gzip magic, then random bytes") << "\x1f\x8b\x08\x00" + noise;
}

void TestBadInput::binaryGarbage()
{
    QFETCH(QByteArray, report);

    VERIFY_ENDED_AS(startOn(report), Outcome::Box);
}

void TestBadInput::contradictingEncodings_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("title");

    const QString text = QStringLiteral("Caf\u00e9 \u00fc");
    const QString body = QStringLiteral("<torvink-exception><title>") + text
        + QStringLiteral("</title></torvink-exception>");
    auto declared = [&](const char *encoding) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"") + QLatin1String(encoding)
            + QStringLiteral("\"?>") + body;
    };
    auto utf16le = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    auto utf16be = [&](const QString &s) {
        QByteArray bytes = utf16le(s);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    };

    // The byte order mark tells how the bytes are to be read; a declaration cannot undo that.
    QTest::newRow("UTF-16LE byte order mark, declared UTF-8")
        << "\xff\xfe" + utf16le(declared("UTF-8")) << Outcome::Dialog << text;
    QTest::newRow("UTF-16BE byte order mark, declared UTF-8")
        << "\xfe\xff" + utf16be(declared("UTF-8")) << Outcome::Dialog << text;
    QTest::newRow("UTF-16LE without byte order mark, declared UTF-8")
        << utf16le(declared("UTF-8")) << Outcome::Dialog << text;
    QTest::newRow("UTF-8 byte order mark, declared UTF-16")
        << "\xef\xbb\xbf" + declared("UTF-16").toUtf8() << Outcome::Box << QString();
    QTest::newRow("UTF-8 without byte order mark, declared UTF-16")
        << declared("UTF-16").toUtf8() << Outcome::Box << QString();
    // The library follows the declaration here and reads each UTF-8 byte as a character.
    QTest::newRow("UTF-8 byte order mark, declared ISO-8859-1")
        << "\xef\xbb\xbf" + declared("ISO-8859-1").toUtf8() << Outcome::Dialog
        << QString::fromLatin1(text.toUtf8());
    QTest::newRow("Latin-1 bytes, declared UTF-8")
        << declared("UTF-8").toLatin1() << Outcome::Box << QString();
    QTest::newRow("Latin-1 bytes, no declaration") << body.toLatin1() << Outcome::Box << QString();
    QTest::newRow("unknown encoding name")
        << declared("x-unheard-of").toUtf8() << Outcome::Box << QString();
    QTest::newRow("UTF-32 byte order mark") << QByteArray("\xff\xfe\x00\x00", 4)
            + QByteArray(reinterpret_cast<const char *>(declared("UTF-8").toUcs4().constData()),
                         declared("UTF-8").size() * 4)
                                            << Outcome::Box << QString();
}

void TestBadInput::contradictingEncodings()
{
    QFETCH(QByteArray, report);
    QFETCH(Outcome, outcome);
    QFETCH(QString, title);

    VERIFY_ENDED_AS(startOn(report), outcome);
    if (outcome == Outcome::Dialog)
        QCOMPARE(openDialog(report)->title->text(), title);
}

void TestBadInput::brokenCatalogue_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<bool>("loads"); // the toolkit takes it for a valid, empty catalogue

    const QByteArray good = germanCatalogue();
    // Magic number, a language block "de_DE", then the hash table's block of 56 bytes.
    QVERIFY(good.size() > 64 && good.at(16) == '\xa7' && good.mid(21, 5) == "de_DE");
    // The toolkit reads blocks as long as a whole block head follows; none does here.
    QTest::newRow("the magic number alone") << good.left(16) << true;
    QTest::newRow("cut after the language block") << good.left(26) << true;
    QTest::newRow("cut in the next block's head") << good.left(30) << true;
    QTest::newRow("cut in the hash table") << good.left(40) << false;
    QTest::newRow("cut in half") << good.left(good.size() / 2) << false;
    QTest::newRow("last byte missing") << good.left(good.size() - 1) << false;
    QByteArray hugeBlock = good.left(16);
    hugeBlock += QByteArray("\x42\x7f\xff\xff\xff", 5) + good.mid(21);
    QTest::newRow("block length past the end") << hugeBlock << false;
    QFile source(QStringLiteral(TEST_DATA_DIR "/catalogues/german.ts"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QTest::newRow("the catalogue's source text") << source.readAll() << false;
    QTest::newRow("a report instead") << reportXml("<title>T</title>") << false;
    QTest::newRow("a megabyte of zero bytes") << QByteArray(1 << 20, '\0') << false;
}

void TestBadInput::brokenCatalogue()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(bool, loads);

    QTranslator translator;
    QByteArray data;
    {
        ReportFolder folder;
        folder.write(QStringLiteral("Torvink.Exception.de.qm"), catalogue);
        QCOMPARE(Startup::loadCatalogue(&translator, &data, QStringLiteral("Torvink.Exception.de"),
                                        QStringLiteral(".")),
                 loads);
    }
    // Nothing of a broken catalogue is used, not even the entries before the break.
    QVERIFY(translator.isEmpty());
    qApp->installTranslator(&translator); // as the start-up does, whatever the load gave
    auto dialog = openDialog(reportXml("<message>M</message>"));
    qApp->removeTranslator(&translator);

    // The built-in English texts, where the German catalogue would have replaced them.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Torvink.Exception"));
    QCOMPARE(dialog->message_2->toPlainText(), QStringLiteral("INTRO TEXT"));
    QCOMPARE(dialog->TabWidget2->tabText(0), QStringLiteral("&About"));
    QCOMPARE(dialog->closeButton->text(), QStringLiteral("&Close"));
    QCOMPARE(dialog->title->text(), QStringLiteral("Untitled Exception"));
}

void TestBadInput::programPathLongerThanBuffer_data()
{
    QTest::addColumn<int>("pathLength"); // of the program's real path, in bytes
    QTest::addColumn<bool>("entered");

    // The Windows form is "Z:" and the path; with its zero it must fit in 4096 bytes.
    QTest::newRow("fits with its zero") << 4093 << true;
    QTest::newRow("no room for the zero") << 4094 << false;
    QTest::newRow("one byte more") << 4095 << false;
    QTest::newRow("longer than the system gives a program's path") << 4500 << false;
}

void TestBadInput::programPathLongerThanBuffer()
{
    QFETCH(int, pathLength);
    QFETCH(bool, entered);

    QTemporaryDir top;
    QTemporaryDir start;
    const QByteArray base = QFileInfo(top.path()).canonicalFilePath().toLocal8Bit();
    const QByteArray program = pathOfLength(base, "probe", pathLength);
    QCOMPARE(program.size(), pathLength);
    const QByteArray folder = program.left(program.lastIndexOf('/'));
    const QByteArray self =
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toLocal8Bit();

    QVERIFY(inFolder(folder, true, [&] { return copyExecutable(self, "probe"); }));

    // Started from within its folder by a relative name, as no absolute one this long would do.
    int pipeFds[2];
    QVERIFY(pipe(pipeFds) == 0);
    const QByteArray startPath = QFileInfo(start.path()).canonicalFilePath().toLocal8Bit();
    const QByteArray probeSetting = folderProbeVariable + ('=' + startPath);
    std::vector<char *> environment;
    for (char **variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    environment.push_back(const_cast<char *>(probeSetting.constData()));
    environment.push_back(nullptr);
    char probeName[] = "probe";
    char *const arguments[] = {probeName, nullptr};
    pid_t child = -1;
    QVERIFY(inFolder(folder, false, [&] {
        child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            execve("./probe", arguments, environment.data());
            _exit(127);
        }
        return child > 0;
    }));
    close(pipeFds[1]);
    QByteArray output;
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);

    // The folders are too deep for QTemporaryDir's own removal.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), top.path()}), 0);

    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, output.constData());
    const QList<QByteArray> lines = output.split('\n');
    QVERIFY2(lines.size() >= 2, output.constData());
    QCOMPARE(lines.at(0), entered ? QByteArray("ENTERED 1") : QByteArray("ENTERED 0"));
    // Refused, the program stays where it was started; it never lands in a cut-off folder.
    QCOMPARE(lines.at(1), entered ? folder : startPath);
}

HARNWICK_TEST_MAIN(TestBadInput)

#include "tst_badinput.moc"
