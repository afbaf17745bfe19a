// Guards the loopback HTTP peer that the sending tests rely on.
#include <QElapsedTimer>
#include <QTest>

#include <libxml/nanohttp.h>
#include <libxml/xmlmemory.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

#include "httppeer.h"

namespace {

// What the nanohttp client got back from one POST.
struct Exchange
{
    // Set only when xmlNanoHTTPMethod gave back a context; when it stays false, status and body
    // keep their defaults of 0 and empty.
    bool hadContext = false;
    int status = 0;
    QByteArray body;
};

// Sends body as a POST through libxml's nanohttp client, then reads the status and the whole
// answer body in chunks of up to 4096 bytes until a read returns 0 or less, and closes the
// context.
Exchange post(const QByteArray &url, const QByteArray &body)
{
    Exchange result;
    char *contentType = nullptr;
    // The length is passed explicitly, so the body goes out byte for byte instead of being
    // measured up to a terminator.
    void *context = xmlNanoHTTPMethod(url.constData(), "POST", body.constData(), &contentType,
                                      nullptr, int(body.size()));
    // The content type is never used, so it is released straight away, before the context is
    // checked.
    xmlFree(contentType);
    if (!context)
        return result;
    result.hadContext = true;
    result.status = xmlNanoHTTPReturnCode(context);
    char buffer[4096];
    int n;
    while ((n = xmlNanoHTTPRead(context, buffer, sizeof buffer)) > 0)
        result.body.append(buffer, n);
    xmlNanoHTTPClose(context);
    return result;
}

// A plain blocking socket connected to the peer, for byte-exact control over what is sent.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // htons and htonl put the port and the loopback address into network byte order, as
    // sockaddr_in requires.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendText(int fd, const QByteArray &bytes)
{
    // MSG_NOSIGNAL keeps a send to a closed connection from raising SIGPIPE; the result is true
    // only if the whole buffer went out in this one call, so a partial send counts as failure.
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Reads until the peer closes, or at most maxBytes; each receive waits at most 10 seconds.
QByteArray receiveAll(int fd, qint64 maxBytes = std::numeric_limits<qint64>::max())
{
    QByteArray bytes;
    char buffer[65536];
    // maxBytes is checked only before each receive, so it decides when to stop asking, not the
    // size: with maxBytes 1 the function returns after the first receive, whatever that one
    // receive held.
    while (bytes.size() < maxBytes) {
        pollfd readable = {fd, POLLIN, 0};
        // A poll result other than 1 is a timeout (0) or an error (-1); either one ends the read
        // with what has come so far.
        if (::poll(&readable, 1, 10000) != 1)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close by the peer, and a negative value is an error.
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

class TestHttpPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void postIsRecorded();
    void replyReachesClient();
    void answererSeesHead();
    void headInPiecesAndBodyLimit();
    void closeAtOnceFailsClient();
    void destructorStopsSilence();
    void trickledPiecesComeApart();
    void heldUntilClientHangsUp();
    void endlessStopsAtItsBounds_data();
    void endlessStopsAtItsBounds();
    void endlessStopsWhenClientHangsUp();
};

void TestHttpPeer::initTestCase()
{
    // nanohttp writes with plain send(), so a peer that hangs up must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // A proxy from the environment would take the requests away from the peer.
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    // Runs once before any case, after the proxy variables are cleared.
    xmlNanoHTTPInit();
}

void TestHttpPeer::postIsRecorded()
{
    HttpPeer peer;
    // The body holds a CR LF CR LF pair of its own, so it shows that the peer takes only the first
    // blank line as the end of the head and records the rest whole.
    const QByteArray body = "a=1&b=\x01\xff\r\n\r\nend";
    // The client's result is ignored; only what the peer recorded is checked.
    post(peer.url("/x"), body);

    QVERIFY(peer.waitForFinished(1, 5000));
    const QList<PeerRequest> requests = peer.requests();
    QCOMPARE(requests.size(), 1);
    // The nanohttp client sends an HTTP/1.0 request line and a Content-Length equal to the body
    // size, 18 bytes here.
    QCOMPARE(requests.at(0).requestLine(), QByteArray("POST /x HTTP/1.0"));
    QCOMPARE(requests.at(0).body(), body);
    QVERIFY(
        requests.at(0).headLines().contains("Content-Length: " + QByteArray::number(body.size())));
}

void TestHttpPeer::replyReachesClient()
{
    // One scripted answer: status 201, the body "made it" and one extra header line.
    HttpPeer peer({PeerAnswer::reply(201, "made it", {"X-Extra: 1"})});
    const Exchange exchange = post(peer.url(), "q");

    QVERIFY(exchange.hadContext);
    QCOMPARE(exchange.status, 201);
    QCOMPARE(exchange.body, QByteArray("made it"));
}

void TestHttpPeer::answererSeesHead()
{
    HttpPeer peer;
    // The answerer gets the connection index and the request read so far; only connection 0 asking
    // for /first is redirected, so the client follows it to /second on a second connection and
    // gets 200 there.
    peer.setAnswerer([&peer](int index, const PeerRequest &soFar) {
        if (index == 0 && soFar.requestLine().startsWith("POST /first "))
            return PeerAnswer::redirect(302, peer.url("/second"));
        return PeerAnswer::reply(200, "end of chain");
    });
    const Exchange exchange = post(peer.url("/first"), "q");

    QCOMPARE(exchange.status, 200);
    QCOMPARE(exchange.body, QByteArray("end of chain"));
    QCOMPARE(peer.connectionCount(), 2);
    QVERIFY(peer.requests().at(1).requestLine().contains(" /second "));
}

void TestHttpPeer::headInPiecesAndBodyLimit()
{
    // Each of the two connections sends its head split inside the final CR LF pair, with a 50 ms
    // pause between the parts, and then 10 body bytes although Content-Length says 5. The first
    // answer stops at the 5 bytes of Content-Length; the second is capped at 3 by its own
    // argument.
    HttpPeer peer({PeerAnswer::closeAfterReading(), PeerAnswer::closeAfterReading(3)});
    for (int i = 0; i < 2; ++i) {
        const int fd = connectTo(peer.port());
        QVERIFY(fd >= 0);
        QVERIFY(sendText(fd, "POST /p HTTP/1.0\r\ncontent-LENGTH: 5\r"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(sendText(fd, "\n\r\n0123456789"));
        QVERIFY(peer.waitForFinished(i + 1, 5000));
        ::close(fd);
    }

    const QList<PeerRequest> requests = peer.requests();
    // The header name in mixed case is still taken as Content-Length, and the head lines hold no
    // trailing blank line.
    QCOMPARE(requests.at(0).headLines(),
             QList<QByteArray>({"POST /p HTTP/1.0", "content-LENGTH: 5"}));
    QCOMPARE(requests.at(0).body(), QByteArray("01234")); // just what Content-Length says
    QCOMPARE(requests.at(1).body(), QByteArray("012"));
}

void TestHttpPeer::closeAtOnceFailsClient()
{
    HttpPeer peer({PeerAnswer::closeAtOnce()});
    const Exchange exchange = post(peer.url(), "q");

    QVERIFY(peer.waitForConnections(1, 5000));
    // A connection dropped at once leaves the client with either no context or status 0; both
    // count as failure.
    QVERIFY(!exchange.hadContext || exchange.status == 0);
}

void TestHttpPeer::destructorStopsSilence()
{
    // The silence would hold the connection for 10 s without a word; the peer lives on the heap so
    // that reset can destroy it in the middle of that silence and be timed.
    auto peer = std::make_unique<HttpPeer>(QList<PeerAnswer> {PeerAnswer::silence(10000)});
    const int fd = connectTo(peer->port());
    QVERIFY(fd >= 0);
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    // value(0) gives an empty request while none is recorded, so this polls until the full head
    // has been read and the peer has entered its silence.
    QTRY_VERIFY(peer->requests().value(0).head().endsWith("\r\n\r\n"));

    QElapsedTimer timer;
    timer.start();
    peer.reset();
    // Destruction must finish well under the 10000 ms silence, here within 5000 ms.
    QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()));

    char byte;
    // A receive of 0 bytes means an orderly close with nothing sent.
    QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0)); // the peer closed without a word
    ::close(fd);
}

void TestHttpPeer::trickledPiecesComeApart()
{
    const int intervalMs = 400;
    // The head and then three pieces, each piece after a 400 ms pause.
    HttpPeer peer({PeerAnswer::trickled("HEAD\n", {"one\n", "two\n", "three\n"}, intervalMs)});
    const int fd = connectTo(peer.port());
    QVERIFY(fd >= 0);

    // Started before the request: however late the reads come on a busy machine, no piece can
    // be there before the pauses ahead of it have passed.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    // The whole answer is 5 + 4 + 4 + 6 = 19 bytes, the count the peer must report as sent.
    const QByteArray whole = "HEAD\none\ntwo\nthree\n";
    QByteArray received;
    QList<qint64> arrivals; // when each piece was first there in full
    while (received.size() < whole.size()) {
        const QByteArray bytes = receiveAll(fd, 1);
        if (bytes.isEmpty())
            break;
        received += bytes;
        // A late read may bring several pieces at once.
        arrivals.resize(received.count('\n'), timer.elapsed());
    }
    QCOMPARE(received, whole);
    QCOMPARE(arrivals.size(), 4);
    for (int i = 1; i < arrivals.size(); ++i) {
        // Piece i may not come before i pauses have passed, less 50 ms of timer slack: piece 3 no
        // earlier than 3 × 400 − 50 = 1150 ms.
        QVERIFY2(arrivals.at(i) >= i * intervalMs - 50,
                 qPrintable(QStringLiteral("piece %1 after %2 ms").arg(i).arg(arrivals.at(i))));
    }
    // After the 19 bytes nothing more may arrive before the end.
    QCOMPARE(receiveAll(fd), QByteArray()); // then a clean close
    ::close(fd);
    QVERIFY(peer.waitForFinished(1, 5000));
    const PeerRequest request = peer.requests().at(0);
    QCOMPARE(request.sent, qint64(19));
    // Sent apart, too, the head and then each piece in a send of its own after its pause: a
    // late reader above may have taken them together.
    const QList<qint64> sends = request.sendTimesMs;
    // One send time for the head and one for each of the three pieces.
    QCOMPARE(sends.size(), 4);
    for (int i = 1; i < sends.size(); ++i) {
        QVERIFY2(sends.at(i) - sends.at(i - 1) >= intervalMs - 50,
                 qPrintable(QStringLiteral("piece %1 sent %2 ms after the one before")
                                .arg(i)
                                .arg(sends.at(i) - sends.at(i - 1))));
    }
}

void TestHttpPeer::heldUntilClientHangsUp()
{
    HttpPeer peer({PeerAnswer::held("HTTP/1.0 200 OK\r\n\r\nbody", 60000)});
    const int fd = connectTo(peer.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    // 23 is the exact length of the held answer, so the read stops once it has arrived.
    QCOMPARE(receiveAll(fd, 23), QByteArray("HTTP/1.0 200 OK\r\n\r\nbody"));

    // Held: nothing more, and no end, for as long as the client waits.
    pollfd readable = {fd, POLLIN, 0};
    // A poll that gives 0 after 1000 ms means neither data nor a close; waitForFinished with 0 ms
    // checks without waiting.
    QCOMPARE(::poll(&readable, 1, 1000), 0);
    QVERIFY(!peer.waitForFinished(1, 0));

    QElapsedTimer timer;
    timer.start();
    ::close(fd);
    // Only the client's close ends the held exchange, far sooner than its 60000 ms, and the peer
    // records that the client hung up.
    QVERIFY(peer.waitForFinished(1, 5000));
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(peer.requests().at(0).clientHungUp);
}

void TestHttpPeer::endlessStopsAtItsBounds_data()
{
    QTest::addColumn<char>("separator");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("maxMs");

    // Two rows bounded by 300000 bytes within 60 s, with newline or space between items; one
    // bounded by 1000 ms with no usable byte bound.
    QTest::newRow("lines, byte bound") << '\n' << qint64(300000) << 60000;
    QTest::newRow("one line, byte bound") << ' ' << qint64(300000) << 60000;
    QTest::newRow("time bound") << '\n' << std::numeric_limits<qint64>::max() << 1000;
}

void TestHttpPeer::endlessStopsAtItsBounds()
{
    QFETCH(char, separator);
    QFETCH(qint64, maxBytes);
    QFETCH(int, maxMs);

    const QByteArray head = "HTTP/1.0 200 OK\r\n\r\n";
    HttpPeer peer({PeerAnswer::endless(head, separator, maxBytes, maxMs)});
    const int fd = connectTo(peer.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    QElapsedTimer timer;
    timer.start();

    // Only the time-bound row has maxMs below 60000.
    if (maxMs < 60000) {
        // Everything read and dropped: the peer stops by itself at its time.
        qint64 received = 0;
        // Each call gathers up to about 1 MiB, and the loop ends when a call brings nothing; the
        // bytes are only counted, so memory stays small however much the peer sends in its second.
        while (const qsizetype n = receiveAll(fd, 1 << 20).size())
            received += n;
        ::close(fd);
        // The peer must stop on its own no earlier than 100 ms before maxMs and no later than 5 s
        // after it.
        QVERIFY(timer.elapsed() >= maxMs - 100);
        QVERIFY(timer.elapsed() < maxMs + 5000);
        QVERIFY(peer.waitForFinished(1, 5000));
        // Every byte the peer counts as sent reached the client, and the end came from the peer,
        // not from a hang-up.
        QCOMPARE(peer.requests().at(0).sent, received);
        QVERIFY(!peer.requests().at(0).clientHungUp);
        return;
    }
    const QByteArray received = receiveAll(fd);
    ::close(fd);
    // The byte bound is exact: the head plus maxBytes, even if that cuts an item, with the content
    // that endlessBeginning describes.
    QCOMPARE(received.size(), head.size() + maxBytes);
    QVERIFY(received.startsWith(head));
    QVERIFY(received.mid(head.size()) == PeerAnswer::endlessBeginning(separator, maxBytes));
    QVERIFY(received.mid(head.size())
                .startsWith("flood 0" + QByteArray(1, separator) + "flood 1"
                            + QByteArray(1, separator)));
    QVERIFY(peer.waitForFinished(1, 5000));
    QCOMPARE(peer.requests().at(0).sent, head.size() + maxBytes);
}

void TestHttpPeer::endlessStopsWhenClientHangsUp()
{
    // A bound of 1 GiB and 60 s, far beyond the roughly 100000 bytes the client reads before
    // closing.
    const qint64 maxBytes = 1024 * 1024 * 1024;
    HttpPeer peer({PeerAnswer::endless("HTTP/1.0 200 OK\r\n\r\n", '\n', maxBytes, 60000)});
    const int fd = connectTo(peer.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    QCOMPARE(receiveAll(fd, 100000).left(7), QByteArray("HTTP/1."));
    ::close(fd);

    QVERIFY(peer.waitForFinished(1, 5000));
    const PeerRequest request = peer.requests().at(0);
    QVERIFY(request.clientHungUp);
    // Below maxBytes / 100, about 10.7 MB: the peer stops soon after the hang-up instead of
    // running on to its bound.
    QVERIFY(request.sent < maxBytes / 100);
}

QTEST_GUILESS_MAIN(TestHttpPeer)
#include "tst_httppeer.moc"
