// A start without a usable report.xml: the warning box, then the end of the process with code 0
// before the dialog exists. Each case runs in a child process.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport.h"

namespace {

// Lays out report.xml in folder as the case says.
bool makeReport(const QString &folder, const QString &kind)
{
    // The report always lies at report.xml directly in folder; the "directory" kind makes a folder
    // at that very path, so the name exists but cannot be read as a file.
    const QString path = folder + QStringLiteral("/report.xml");
    // full is built for every kind because several kinds are cut from it or grown from it:
    // "truncated" keeps the bytes before the closing root tag, and "two roots" appends a second
    // root element after it.
    const QByteArray full = reportXml("<title>T</title><message>M</message>");
    QByteArray bytes;
    // "missing" writes nothing and still reports success, so the temporary folder stays without a
    // report.
    if (kind == QLatin1String("missing"))
        return true;
    if (kind == QLatin1String("directory"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("empty"))
        bytes = QByteArray();
    else if (kind == QLatin1String("declaration only"))
        bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    else if (kind == QLatin1String("truncated"))
        bytes = full.left(full.indexOf("</torvink-exception>"));
    else if (kind == QLatin1String("not well-formed"))
        bytes = reportXml("<title>T</message>");
    else if (kind == QLatin1String("two roots"))
        bytes = full + "<torvink-exception/>";
    else if (kind == QLatin1String("invalid UTF-8"))
        bytes = reportXml("<title>\xff\xfe broken</title>");
    else if (kind == QLatin1String("binary garbage"))
        bytes = QByteArray("\x00\x01\x02\x89PNG\r\n\x1a\n\xff\xd8\xff", 14).repeated(64);
    else if (kind == QLatin1String("unreadable") || kind == QLatin1String("well-formed"))
        bytes = full;
    else if (kind == QLatin1String("other root"))
        bytes = "<?xml version=\"1.0\"?><exception/>";
    else if (kind == QLatin1String("byte order mark"))
        bytes = "\xef\xbb\xbf" + full;
    else
        return false;

    QFile file(path);
    // A short write counts as failure, so a case never runs against a half-written report.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // Permissions are taken away only after the full content is written and the file closed; an
    // empty permission set leaves no one, the owner included, with read access.
    if (kind == QLatin1String("unreadable"))
        return file.setPermissions({});
    return true;
}

} // namespace

class TestFailureBox : public QObject
{
    Q_OBJECT

private slots:
    void noUsableReport_data();
    void noUsableReport();
    void usableReport_data();
    void usableReport();
};

void TestFailureBox::noUsableReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");

    // Each kind is crossed with each answer, 10 kinds by 3 answers giving 30 rows, so every way of
    // dismissing the box is tried with every broken report.
    const QStringList kinds {"missing",         "empty",         "declaration only", "truncated",
                             "not well-formed", "two roots",     "invalid UTF-8",    "directory",
                             "unreadable",      "binary garbage"};
    const QStringList answers {"OK", "<Escape>", "<Close>"};
    for (const QString &kind : kinds) {
        for (const QString &answer : answers)
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(answer)) << kind << answer;
    }
}

void TestFailureBox::noUsableReport()
{
    QFETCH(QString, kind);
    QFETCH(QString, answer);

    QTemporaryDir folder;
    // An unknown kind makes makeReport return false and fails here, instead of quietly running
    // with no report.
    QVERIFY(makeReport(folder.path(), kind));

    // Root reads every file: an unreadable report is met as nobody.
    const ChildRun run =
        runDialogInChild(folder.path(), answer, {}, 60000, kind == QLatin1String("unreadable"));
    // Whatever answer closes it, the box must be the same plain warning with a single OK button,
    // the child must exit with code 0, and the dialog must never have been built.
    QVERIFY2(run.finished, "the child did not end");
    QVERIFY2(!run.crashed, run.standardError.constData());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.box.seen, run.standardError.constData());
    QCOMPARE(run.box.caption, QStringLiteral("No report.xml"));
    QCOMPARE(run.box.text, QStringLiteral("Don't start this application directly!"));
    QCOMPARE(run.box.icon, QMessageBox::Warning);
    QCOMPARE(run.box.buttons, QStringList {"OK"});
    QCOMPARE(run.box.defaultButton, QStringLiteral("OK"));
    QVERIFY(!run.dialogConstructed);
}

void TestFailureBox::usableReport_data()
{
    QTest::addColumn<QString>("kind");

    // These kinds count as usable: a root of another name and a leading byte order mark still lead
    // to the dialog without the box.
    QTest::newRow("well-formed") << "well-formed";
    QTest::newRow("root of another name") << "other root";
    QTest::newRow("byte order mark") << "byte order mark";
}

void TestFailureBox::usableReport()
{
    QFETCH(QString, kind);

    QTemporaryDir folder;
    QVERIFY(makeReport(folder.path(), kind));

    const ChildRun run = runDialogInChild(folder.path());
    // On a hang or crash the child's standard error is shown as the failure message.
    QVERIFY2(run.finished && !run.crashed, run.standardError.constData());
    QVERIFY(!run.box.seen);
    QVERIFY(run.dialogConstructed);
}

HARNWICK_TEST_MAIN(TestFailureBox)

#include "tst_failurebox.moc"
