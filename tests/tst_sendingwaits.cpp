// Sending to servers that hold the connection open: each wait of the HTTP client lasts its fixed
// 60 seconds, so CTest runs every function here as a test of its own, beside the others.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "httppeer.h"
#include "platform/programicon.h"
#include "sendsupport.h"

Q_DECLARE_METATYPE(PeerAnswer)

namespace {

// Longer than the client waits: only the client ends these connections in time.
constexpr int holdMs = 150000;

// One wait of the client, and not two.
void verifyOneWait(qint64 elapsedMs)
{
    QVERIFY2(elapsedMs >= 55000 && elapsedMs < 100000, qPrintable(QString::number(elapsedMs)));
}

QList<QByteArray> split(const QByteArray &bytes, int pieceSize)
{
    QList<QByteArray> pieces;
    for (qsizetype from = 0; from < bytes.size(); from += pieceSize)
        pieces.append(bytes.mid(from, pieceSize));
    return pieces;
}

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + " of a reply that comes slowly\n";
    return text;
}

} // namespace

class TestSendingWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void silentServer();
    void bodyStops();
    void slowButSteady_data();
    void slowButSteady();
};

void TestSendingWaits::initTestCase()
{
    Platform::ignoreBrokenPipe();
    for (const char *name : {"http_proxy", "HTTP_PROXY", "no_proxy"})
        qunsetenv(name);
}

// The server reads the request and never answers: the failure box, empty, after one wait.
void TestSendingWaits::silentServer()
{
    HttpPeer peer({PeerAnswer::silence(holdMs)});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));
    const QString preview = bugReport(dialog.get())->toHtml();

    const Attempt attempt = pressReport(dialog.get());

    verifyOneWait(attempt.elapsedMs);
    QCOMPARE(attempt.boxes.size(), 2);
    QCOMPARE(attempt.failureBox()->caption, QStringLiteral("HTTP Error"));
    QCOMPARE(attempt.failureBox()->text, QString());
    QCOMPARE(attempt.failureBox()->icon, QMessageBox::Warning);
    QCOMPARE(bugReport(dialog.get())->toHtml(), preview);
    QVERIFY(reportButton(dialog.get())->isEnabled());
    QVERIFY(peer.waitForFinished(1, 5000));
    QVERIFY(peer.requests().at(0).clientHungUp);
}

// A head and 16 bytes, then nothing: the 16 bytes on the page after one wait.
void TestSendingWaits::bodyStops()
{
    HttpPeer peer({PeerAnswer::held("HTTP/1.0 200 OK\r\n\r\nsixteen bytes ..", holdMs)});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));

    const Attempt attempt = pressReport(dialog.get());

    verifyOneWait(attempt.elapsedMs);
    QCOMPARE(attempt.boxes.size(), 1);
    QCOMPARE(bugReport(dialog.get())->toPlainText(), QStringLiteral("sixteen bytes .."));
    QVERIFY(!reportButton(dialog.get())->isEnabled());
    QVERIFY(peer.waitForFinished(1, 5000));
    QVERIFY(peer.requests().at(0).clientHungUp);
}

void TestSendingWaits::slowButSteady_data()
{
    QTest::addColumn<PeerAnswer>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimumMs"); // until the last piece is sent

    // Every piece is smaller than a read, and the whole is several reads long.
    const QByteArray plain = numberedLines(150);
    QTest::newRow("plain") << PeerAnswer::trickled("HTTP/1.0 200 OK\r\n\r\n", split(plain, 1000),
                                                   1500)
                           << QString::fromLatin1(plain)
                           << int((split(plain, 1000).size() - 1) * 1500);
    const QByteArray inflated = numberedLines(600);
    const QByteArray compressed = gzip(inflated);
    QTest::newRow("gzip") << PeerAnswer::trickled(
        "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n", split(compressed, 300), 1000)
                          << QString::fromLatin1(inflated)
                          << int((split(compressed, 300).size() - 1) * 1000);
}

// Pieces that come a second or two apart, each sooner than the client's wait ends: all of them.
void TestSendingWaits::slowButSteady()
{
    QFETCH(PeerAnswer, answer);
    QFETCH(QString, text);
    QFETCH(int, minimumMs);

    QVERIFY(answer.pieces.size() >= 4);
    HttpPeer peer({answer});
    auto dialog =
        openOnReportPage(serverReport(withPorts("http://127.0.0.1:PORT/submit", peer.port())));

    const Attempt attempt = pressReport(dialog.get());

    QVERIFY2(attempt.elapsedMs >= minimumMs && attempt.elapsedMs < 55000,
             qPrintable(QString::number(attempt.elapsedMs)));
    QCOMPARE(attempt.boxes.size(), 1);
    QCOMPARE(bugReport(dialog.get())->toPlainText(), text);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSendingWaits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendingwaits.moc"
