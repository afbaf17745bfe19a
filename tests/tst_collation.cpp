// The order of the key and module lists under the user's collation setting. Each case runs the
// dialog in a child process whose locale environment sets the collation apart from the language
// of the texts on screen, and compares the lists with QString::localeAwareCompare in that child.
#include <QCollator>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

#include "dialog/reportlist.h"
#include "testsupport.h"

namespace {

// Main checks only whether this variable is set to take the child branch. Its value is the folder
// holding report.xml, which the child makes its working directory.
const char childFolderVariable[] = "HARNWICK_TEST_COLLATION_FOLDER";

// Words that Swedish, German and English order differently: Swedish puts Ä and Ö after Z.
QStringList words()
{
    // The words are in no sorted order, so any order the lists show comes from sorting. "zebra"
    // and "Zebra" differ only in case, so the collation's case rule decides between them.
    return {QStringLiteral("zebra"),      QStringLiteral("\u00d6l"), QStringLiteral("apple"),
            QStringLiteral("\u00c4pfel"), QStringLiteral("o"),       QStringLiteral("Zebra"),
            QStringLiteral("\u00d6")};
}

// Each module by name and version; equal names are ordered by their versions.
QList<QStringList> modules()
{
    // Each word becomes a module at version "1". The two extra modules share the name "o", so
    // three rows tie in the first column and their versions decide. Following the Swedish rule
    // above that Ö comes after Z, they run 1, zebra, Ö.
    QList<QStringList> result;
    for (const QString &word : words())
        result.append({word, QStringLiteral("1")});
    result.append({QStringLiteral("o"), QStringLiteral("zebra")});
    result.append({QStringLiteral("o"), QStringLiteral("\u00d6")});
    return result;
}

// Labels and module texts go into the XML unescaped. This holds only because none of the words
// contains &, < or a quote.
QByteArray report()
{
    QByteArray children;
    for (const QString &word : words())
        children += "<key label=\"" + word.toUtf8() + "\">text</key>";
    for (const QStringList &module : modules()) {
        children += "<module><name>" + module.at(0).toUtf8() + "</name><version>"
            + module.at(1).toUtf8() + "</version></module>";
    }
    return reportXml(children);
}

// The first column where localeAwareCompare is nonzero decides the order. Rows equal in every
// column return false, as std::stable_sort needs, so their input order stays. Example: {"o","1"}
// against {"o","zebra"} ties on "o" and is decided by "1" against "zebra". It reads b at every
// index of a, so callers pass rows of equal length.
bool localeAwareLess(const QStringList &a, const QStringList &b)
{
    for (int column = 0; column < a.size(); ++column) {
        const int order = QString::localeAwareCompare(a.at(column), b.at(column));
        if (order != 0)
            return order < 0;
    }
    return false;
}

// Reads the first columns of each top-level row in display order, which is the order after the
// list's own sorting.
QList<QStringList> rows(const QTreeWidget *list, int columns)
{
    QList<QStringList> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts.append(list->topLevelItem(i)->text(column));
        result.append(texts);
    }
    return result;
}

// Wraps each string as a one-column row, so plain word lists can go through localeAwareLess and
// line() like module rows.
QList<QStringList> single(const QStringList &texts)
{
    QList<QStringList> result;
    for (const QString &text : texts)
        result.append({text});
    return result;
}

// Produces "NAME payload\n", where columns are joined by '|' and rows by ','. Base64 keeps spaces
// and newlines inside the texts out of the framing the parent splits on. Example:
// {{"o","1"},{"a","1"}} becomes "o|1,a|1" before encoding.
QByteArray line(const char *name, const QList<QStringList> &rows)
{
    QStringList joined;
    for (const QStringList &row : rows)
        joined.append(row.join(QLatin1Char('|')));
    return name + (' ' + joined.join(QLatin1Char(',')).toUtf8().toBase64()) + '\n';
}

// The child: the dialog on the report, its lists as shown, and the orders computed here.
int collationChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    // This must happen before Form1 is built, since the parent wrote the report as report.xml into
    // this folder and nowhere else.
    QDir::setCurrent(qEnvironmentVariable(childFolderVariable));
    Form1 dialog;
    dialog.resize(800, 600);
    dialog.show();
    // The Details tab must be current and the window exposed so the header click below lands on a
    // laid-out header. Exit code 2 makes the parent's exit check fail and print stderr.
    dialog.TabWidget2->setCurrentWidget(dialog.tab_3);
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 2;

    // COLLATION is read from the system locale and LANGUAGE from the default QLocale. The parent
    // compares each with the names its case expects.
    QByteArray out = "COLLATION " + QLocale::system().collation().name().toUtf8() + '\n'
        + "LANGUAGE " + QLocale().name().toUtf8() + '\n';
    out += line("KEYS", rows(dialog.informations, 1));
    QHeaderView *header = dialog.informations->header();
    // A click in the middle of section 0 flips the list to descending, which the parent compares
    // with EXPECTED_KEYS_DESCENDING.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                             header->height() / 2));
    out += line("KEYS_AFTER_CLICK", rows(dialog.informations, 1));
    out += line("MODULES", rows(dialog.loadedmodules, 2));

    // The expected orders are computed in this process, so they use the same locale settings that
    // the dialog saw.
    QList<QStringList> keys = single(words());
    std::stable_sort(keys.begin(), keys.end(), localeAwareLess);
    out += line("EXPECTED_KEYS", keys);
    std::reverse(keys.begin(), keys.end());
    out += line("EXPECTED_KEYS_DESCENDING", keys);
    QList<QStringList> expectedModules = modules();
    std::stable_sort(expectedModules.begin(), expectedModules.end(), localeAwareLess);
    out += line("EXPECTED_MODULES", expectedModules);

    // How the language of the texts on screen would order the keys.
    QStringList byLanguage = words();
    // QCollator is used as the comparator through its operator(), with the default locale's rules
    // rather than the system collation.
    const QCollator languageCollator {QLocale()};
    std::stable_sort(byLanguage.begin(), byLanguage.end(), languageCollator);
    out += line("LANGUAGE_ORDER", single(byLanguage));

    // Writes the raw bytes and flushes before returning, so the parent's readAllStandardOutput
    // gets every record.
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
    return 0;
}

} // namespace

class CollationTest : public QObject
{
    Q_OBJECT

private slots:
    void listsFollowCollationSetting_data();
    void listsFollowCollationSetting();
};

// Each row gives the child's locale assignments, the collation name QLocale::system() must report,
// and the name QLocale() must report. Example: LANG=sv_SE with LANGUAGE=en_US expects collation
// sv_SE with texts in en_US.
void CollationTest::listsFollowCollationSetting_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QString>("language");

    QTest::newRow("LC_COLLATE over LANG")
        << QStringList {"LANG=en_US.UTF-8", "LC_COLLATE=sv_SE.UTF-8"} << "sv_SE"
        << "en_US";
    QTest::newRow("LANGUAGE does not collate")
        << QStringList {"LANG=sv_SE.UTF-8", "LANGUAGE=en_US:en"} << "sv_SE"
        << "en_US";
    QTest::newRow("LC_MESSAGES does not collate")
        << QStringList {"LANG=de_DE.UTF-8", "LC_MESSAGES=sv_SE.UTF-8"} << "de_DE"
        << "sv_SE";
}

void CollationTest::listsFollowCollationSetting()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, collation);
    QFETCH(QString, language);

    // The report lives in a temporary folder that is removed when this function returns.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("report.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(report()) > 0);
    file.close();

    // The parent's locale variables are removed first, so only the case's assignments decide the
    // child's locale.
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_COLLATE", "LC_MESSAGES"})
        childEnvironment.remove(QLatin1String(name));
    // Splits at the first '=' only, so "LANGUAGE=en_US:en" keeps "en_US:en" as its value.
    for (const QString &assignment : std::as_const(environment))
        childEnvironment.insert(assignment.section(QLatin1Char('='), 0, 0),
                                assignment.section(QLatin1Char('='), 1));
    childEnvironment.insert(QLatin1String(childFolderVariable), folder.path());
    // The offscreen platform lets the child show and click the dialog without a display.
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    // Starts this same executable with no arguments; the folder variable sends its main into
    // collationChild.
    child.start(QCoreApplication::applicationFilePath(), {});
    // Waits up to 60000 ms for the child to finish.
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());

    // Splits each line at its first space into name and payload. The empty piece after the final
    // newline has no space and is skipped, and a repeated name keeps its last value.
    QMap<QByteArray, QByteArray> seen;
    for (const QByteArray &output : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = output.indexOf(' ');
        if (space > 0)
            seen.insert(output.left(space), output.mid(space + 1));
    }
    // An absent name decodes to an empty string, so a record the child never wrote fails the
    // comparisons below.
    const auto decoded = [&seen](const char *name) {
        return QString::fromUtf8(QByteArray::fromBase64(seen.value(name)));
    };

    // The environment splits the two as the case says, and they order the words differently.
    QCOMPARE(QString::fromUtf8(seen.value("COLLATION")), collation);
    QCOMPARE(QString::fromUtf8(seen.value("LANGUAGE")), language);
    // If both orders agreed, the checks below could not show whether the lists follow collation or
    // language.
    QVERIFY(decoded("LANGUAGE_ORDER") != decoded("EXPECTED_KEYS"));

    QCOMPARE(decoded("KEYS"), decoded("EXPECTED_KEYS"));
    QCOMPARE(decoded("KEYS_AFTER_CLICK"), decoded("EXPECTED_KEYS_DESCENDING"));
    QCOMPARE(decoded("MODULES"), decoded("EXPECTED_MODULES"));
}

int main(int argc, char **argv)
{
    // A set variable means this process is the child started by listsFollowCollationSetting.
    if (qEnvironmentVariableIsSet(childFolderVariable))
        return collationChild(argc, argv);
    QApplication app(argc, argv);
    CollationTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_collation.moc"
