// The files that report texts and server replies name as images or links: a device, a FIFO, a
// socket or a folder shows as a missing file does, and a regular file still shows. Each case runs
// in a process of its own, held to 3 GB and a time limit, so that a read without end fails the
// case rather than take the machine or hang the suite.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "dialog/guardedbrowser.h"
#include "dialog/guardedlabel.h"
#include "dialog/reportlist.h"
#include "httppeer.h"
#include "sendsupport.h"

namespace {

const char placeVariable[] = "HARNWICK_RESOURCE_PLACE";
const char linkVariable[] = "HARNWICK_RESOURCE_LINK";
const char styleVariable[] = "HARNWICK_RESOURCE_STYLE";
const char nameVariable[] = "HARNWICK_RESOURCE_NAME";

const QRgb red = qRgb(255, 0, 0);

// How many pixels of a widget, as it paints itself, are the red of the test picture.
int redPixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += line[x] == red;
    }
    return count;
}

QByteArray digest(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                    QCryptographicHash::Md5)
        .toHex();
}

// Clicks the browser's first link where it stands on the screen.
bool clickFirstLink(QTextBrowser *browser)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (!fragment.fragment().charFormat().isAnchor())
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(fragment.fragment().position() + 1);
            const QPoint at = browser->cursorRect(cursor).center() - QPoint(2, 0);
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

void print(const QByteArray &key, const QByteArray &value)
{
    const QByteArray line = key + ' ' + value + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

// What the HTTP error box shows, looked at once it is up, and then the box closed.
void watchErrorBox(int *red, QByteArray *seen)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, red, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->windowTitle() != QLatin1String("HTTP Error"))
            return;
        timer->stop();
        timer->deleteLater();
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        *red = label ? redPixels(label) : -1;
        *seen = label ? digest(label) : QByteArray();
        box->accept();
    });
    timer->start();
}

// The child: the dialog on a report that puts the markup in one place, the link there followed
// when there is one, and what the place then shows on standard output.
int resourceChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString place = qEnvironmentVariable(placeVariable);
    const bool link = qEnvironmentVariableIsSet(linkVariable);
    const bool style = qEnvironmentVariableIsSet(styleVariable);
    const QString name = qEnvironmentVariable(nameVariable);
    QString markup;
    if (style)
        markup = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                "href=\"%1\"></head><body><b>styled</b> text</body></html>")
                     .arg(name);
    else if (link)
        markup = QStringLiteral("<a href=\"%1\">follow</a> the link").arg(name);
    else
        markup = QStringLiteral("<img src=\"%1\"> picture").arg(name);
    // Too long for the box to show whole: it shows the beginning of the rendered text.
    const bool longBox = place == QLatin1String("long box");
    if (longBox)
        markup += QStringLiteral("<p>line</p>\n").repeated(40);
    const QByteArray text = markup.toHtmlEscaped().toUtf8();

    const bool box = place == QLatin1String("box") || longBox;
    const bool sent = place == QLatin1String("reply") || box;
    const int status = box ? 500 : 200;
    HttpPeer peer(
        {PeerAnswer::reply(status, markup.toUtf8(), {"Content-Type: text/html; charset=utf-8"})});
    QByteArray children =
        "<title>" + (place == QLatin1String("title") ? text : "Fault") + "</title>";
    if (place == QLatin1String("message"))
        children += "<message>" + text + "</message>";
    if (place == QLatin1String("key"))
        children += "<key label=\"k\">" + text + "</key>";
    if (sent)
        children += "<server>" + peer.url() + "</server>";
    QFile report(QStringLiteral("report.xml"));
    if (!report.open(QIODevice::WriteOnly) || report.write(reportXml(children)) < 0)
        return 2;
    report.close();

    Form1 dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 2;

    QWidget *shown = nullptr;
    QTextBrowser *browser = nullptr;
    int boxRed = -1;
    QByteArray boxSeen;
    if (place == QLatin1String("title")) {
        shown = dialog.title;
    } else if (place == QLatin1String("message")) {
        dialog.TabWidget2->setCurrentIndex(1);
        browser = dialog.message;
    } else if (place == QLatin1String("key")) {
        dialog.TabWidget2->setCurrentIndex(2);
        dialog.detail_clicked(dialog.informations->topLevelItem(0));
        browser = dialog.detailsBrowser;
    } else if (sent) {
        dialog.TabWidget2->setCurrentIndex(reportPage);
        answerNextBox(QStringLiteral("Yes"));
        watchErrorBox(&boxRed, &boxSeen);
        reportButton(&dialog)->click();
        browser = dialog.bugReport;
    }
    QApplication::processEvents();

    if (box) {
        print("RED", QByteArray::number(boxRed));
        print("DIGEST", boxSeen);
    } else if (link) {
        if (!browser || !clickFirstLink(browser))
            return 2;
        QApplication::processEvents();
        print("TEXT", browser->toPlainText().toUtf8().toBase64());
    } else {
        QWidget *widget = browser ? browser->viewport() : shown;
        print("RED", QByteArray::number(redPixels(widget)));
        print("DIGEST", digest(widget));
    }
    return 0;
}

struct ChildResult
{
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    int red = -1;
    QByteArray digest;
    QString text;
};

// One case in a child process of its own, in folder, held to 3 GB of address space and killed
// after 30 seconds.
ChildResult runChild(const QString &folder, const QString &place, bool link, const QString &name,
                     bool style = false)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(placeVariable), place);
    if (link)
        environment.insert(QLatin1String(linkVariable), QStringLiteral("1"));
    if (style)
        environment.insert(QLatin1String(styleVariable), QStringLiteral("1"));
    environment.insert(QLatin1String(nameVariable), name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *proxy : {"http_proxy", "HTTP_PROXY", "no_proxy"})
        environment.remove(QLatin1String(proxy));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    holdChild(&child, 3000000000);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});

    ChildResult result;
    result.finished = child.waitForFinished(30000);
    if (!result.finished) {
        child.kill();
        child.waitForFinished();
    }
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    result.exitCode = child.exitCode();
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QByteArray value = line.mid(line.indexOf(' ') + 1);
        if (line.startsWith("RED "))
            result.red = value.toInt();
        else if (line.startsWith("DIGEST "))
            result.digest = value;
        else if (line.startsWith("TEXT "))
            result.text = QString::fromUtf8(QByteArray::fromBase64(value));
    }
    return result;
}

} // namespace

class TestBrowserResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void images_data();
    void images();
    void links_data();
    void links();
    void styleSheets_data();
    void styleSheets();
    void paintedAsTheToolkitPaints_data();
    void paintedAsTheToolkitPaints();

private:
    // The name a table row uses for a kind of file in the folder.
    QString nameFor(const QString &kind, bool link) const;
    void addRows(const QStringList &places);

    QTemporaryDir folder;
    int listening = -1;
    // How each place paints an image whose file is missing.
    QHash<QString, QByteArray> missingDigests;
};

void TestBrowserResources::initTestCase()
{
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());

    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(red);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("red.png"))));
    QFile sheet(dir.filePath(QStringLiteral("red.css")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    QVERIFY(sheet.write("b { color: #ff0000; }\n") > 0);
    sheet.close();
    QFile target(dir.filePath(QStringLiteral("target.html")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    QVERIFY(target.write("<p>TARGET TEXT</p>\n") > 0);
    target.close();

    QVERIFY(dir.mkdir(QStringLiteral("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
    // A socket that listens for as long as the test runs.
    listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listening >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("socket")));
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    qstrcpy(address.sun_path, socketPath.constData());
    QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(listening, 1), 0);

    struct stat status;
    QCOMPARE(::stat(socketPath.constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(::stat("/dev/zero", &status), 0);
    QVERIFY(S_ISCHR(status.st_mode));
}

void TestBrowserResources::cleanupTestCase()
{
    if (listening >= 0)
        ::close(listening);
}

QString TestBrowserResources::nameFor(const QString &kind, bool link) const
{
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("missing"))
        return link ? QStringLiteral("missing.html") : QStringLiteral("missing.png");
    const QString regular = link ? QStringLiteral("target.html") : QStringLiteral("red.png");
    if (kind == QLatin1String("regular"))
        return regular;
    if (kind == QLatin1String("regular, absolute"))
        return QDir(folder.path()).filePath(regular);
    if (kind == QLatin1String("regular, file URL"))
        return QUrl::fromLocalFile(QDir(folder.path()).filePath(regular)).toString();
    return kind; // fifo, socket and folder by those names
}

void TestBrowserResources::addRows(const QStringList &places)
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("kind");
    const QStringList kinds = {QStringLiteral("missing"),
                               QStringLiteral("device"),
                               QStringLiteral("fifo"),
                               QStringLiteral("socket"),
                               QStringLiteral("folder"),
                               QStringLiteral("regular"),
                               QStringLiteral("regular, absolute"),
                               QStringLiteral("regular, file URL")};
    for (const QString &place : places) {
        for (const QString &kind : kinds)
            QTest::addRow("%s, %s", qPrintable(place), qPrintable(kind)) << place << kind;
    }
}

void TestBrowserResources::images_data()
{
    addRows({QStringLiteral("key"), QStringLiteral("message"), QStringLiteral("reply"),
             QStringLiteral("title"), QStringLiteral("box")});
}

void TestBrowserResources::images()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);

    const ChildResult run = runChild(folder.path(), place, false, nameFor(kind, false));
    QVERIFY2(run.finished, "the child did not finish in time");
    QVERIFY2(!run.crashed, "the child crashed");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.digest.isEmpty());

    if (kind.startsWith(QLatin1String("regular"))) {
        // The six by four red picture, whole.
        QCOMPARE(run.red, 24);
    } else {
        QCOMPARE(run.red, 0);
        // Shown as a missing file is: the same broken picture, the same text around it.
        if (!missingDigests.contains(place)) {
            const ChildResult missing =
                runChild(folder.path(), place, false, nameFor(QStringLiteral("missing"), false));
            QVERIFY(missing.finished && missing.exitCode == 0 && !missing.digest.isEmpty());
            missingDigests.insert(place, missing.digest);
        }
        QCOMPARE(run.digest, missingDigests.value(place));
    }
}

void TestBrowserResources::links_data()
{
    addRows({QStringLiteral("key"), QStringLiteral("message"), QStringLiteral("reply")});
}

void TestBrowserResources::links()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);

    const ChildResult run = runChild(folder.path(), place, true, nameFor(kind, true));
    QVERIFY2(run.finished, "the child did not finish in time");
    QVERIFY2(!run.crashed, "the child crashed");
    QCOMPARE(run.exitCode, 0);
    // The browser shows the linked file, or nothing at all, as for a missing one.
    QCOMPARE(run.text.trimmed(),
             kind.startsWith(QLatin1String("regular")) ? QStringLiteral("TARGET TEXT") : QString());
}

void TestBrowserResources::styleSheets_data()
{
    addRows({QStringLiteral("key"), QStringLiteral("message"), QStringLiteral("reply"),
             QStringLiteral("title"), QStringLiteral("box"), QStringLiteral("long box")});
}

// A style sheet is read while the markup is parsed, before anything is laid out or painted.
void TestBrowserResources::styleSheets()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);

    QString name = nameFor(kind, false);
    name.replace(QLatin1String("red.png"), QLatin1String("red.css"));
    const ChildResult run = runChild(folder.path(), place, false, name, true);
    QVERIFY2(run.finished, "the child did not finish in time");
    QVERIFY2(!run.crashed, "the child crashed");
    QCOMPARE(run.exitCode, 0);
    // A regular sheet still applies: the bold word in its red. The long box shows plain text.
    const bool applies = kind.startsWith(QLatin1String("regular")) && place != "long box";
    QCOMPARE(run.red > 0, applies);
}

void TestBrowserResources::paintedAsTheToolkitPaints_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("missing.png");
    QTest::newRow("regular file") << QStringLiteral("red.png");
}

// A missing picture is the toolkit's broken one, and a regular file is drawn as the toolkit
// draws it: a guarded browser and label paint what the plain ones paint.
void TestBrowserResources::paintedAsTheToolkitPaints()
{
    QFETCH(QString, name);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString markup = QStringLiteral("<img src=\"%1\"> picture").arg(name);

    QTextBrowser plainBrowser;
    GuardedBrowser guardedBrowser;
    QLabel plainLabel;
    GuardedLabel guardedLabel;
    for (QTextBrowser *browser : {&plainBrowser, static_cast<QTextBrowser *>(&guardedBrowser)}) {
        browser->resize(200, 100);
        browser->setText(markup);
    }
    for (QLabel *label : {&plainLabel, static_cast<QLabel *>(&guardedLabel)}) {
        label->setText(markup);
        label->resize(label->sizeHint());
    }
    const QImage fromPlainBrowser = plainBrowser.viewport()->grab().toImage();
    const QImage fromGuardedBrowser = guardedBrowser.viewport()->grab().toImage();
    const QImage fromPlainLabel = plainLabel.grab().toImage();
    const QImage fromGuardedLabel = guardedLabel.grab().toImage();
    QDir::setCurrent(previous);

    QCOMPARE(guardedLabel.sizeHint(), plainLabel.sizeHint());
    QCOMPARE(fromGuardedBrowser, fromPlainBrowser);
    QCOMPARE(fromGuardedLabel, fromPlainLabel);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(placeVariable))
        return resourceChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBrowserResources test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserresources.moc"
