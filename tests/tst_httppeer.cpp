// Guards the loopback HTTP peer that the sending tests rely on.
#include <QElapsedTimer>
#include <QTest>

#include <libxml/nanohttp.h>
#include <libxml/xmlmemory.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "httppeer.h"

namespace {

// What the nanohttp client got back from one POST.
struct Exchange
{
    bool hadContext = false;
    int status = 0;
    QByteArray body;
};

Exchange post(const QByteArray &url, const QByteArray &body)
{
    Exchange result;
    char *contentType = nullptr;
    void *context = xmlNanoHTTPMethod(url.constData(), "POST", body.constData(), &contentType,
                                      nullptr, int(body.size()));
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
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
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
};

void TestHttpPeer::initTestCase()
{
    // nanohttp writes with plain send(), so a peer that hangs up must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // A proxy from the environment would take the requests away from the peer.
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    xmlNanoHTTPInit();
}

void TestHttpPeer::postIsRecorded()
{
    HttpPeer peer;
    const QByteArray body = "a=1&b=\x01\xff\r\n\r\nend";
    post(peer.url("/x"), body);

    QVERIFY(peer.waitForFinished(1, 5000));
    const QList<PeerRequest> requests = peer.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).requestLine(), QByteArray("POST /x HTTP/1.0"));
    QCOMPARE(requests.at(0).body(), body);
    QVERIFY(
        requests.at(0).headLines().contains("Content-Length: " + QByteArray::number(body.size())));
}

void TestHttpPeer::replyReachesClient()
{
    HttpPeer peer({PeerAnswer::reply(201, "made it", {"X-Extra: 1"})});
    const Exchange exchange = post(peer.url(), "q");

    QVERIFY(exchange.hadContext);
    QCOMPARE(exchange.status, 201);
    QCOMPARE(exchange.body, QByteArray("made it"));
}

void TestHttpPeer::answererSeesHead()
{
    HttpPeer peer;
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
    QVERIFY(!exchange.hadContext || exchange.status == 0);
}

void TestHttpPeer::destructorStopsSilence()
{
    auto peer = std::make_unique<HttpPeer>(QList<PeerAnswer> {PeerAnswer::silence(10000)});
    const int fd = connectTo(peer->port());
    QVERIFY(fd >= 0);
    QVERIFY(sendText(fd, "GET / HTTP/1.0\r\n\r\n"));
    QTRY_VERIFY(peer->requests().value(0).head().endsWith("\r\n\r\n"));

    QElapsedTimer timer;
    timer.start();
    peer.reset();
    QVERIFY2(timer.elapsed() < 2000, QByteArray::number(timer.elapsed()));

    char byte;
    QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0)); // the peer closed without a word
    ::close(fd);
}

QTEST_GUILESS_MAIN(TestHttpPeer)
#include "tst_httppeer.moc"
