// A real HTTP peer on 127.0.0.1 for tests of code that talks HTTP: it records what a client
// sends and answers with whatever bytes (or failures) a test asks for.
#ifndef TESTS_HTTPPEER_H
#define TESTS_HTTPPEER_H

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

// One accepted connection as the peer saw it.
struct PeerRequest
{
    QByteArray raw; // every byte received, head and body, as it arrived

    // Up to and including the first "\r\n\r\n"; all of raw while the head is incomplete.
    QByteArray head() const;
    // What follows the head.
    QByteArray body() const;
    // The head split at "\r\n", without the empty line that ends it.
    QList<QByteArray> headLines() const;
    // The first head line, e.g. "POST /x HTTP/1.0" or, to a proxy, "POST http://h/x HTTP/1.0".
    QByteArray requestLine() const;

    qint64 sent = 0; // bytes of the answer that the peer has sent
    // When each send that took bytes returned, in milliseconds since the connection was accepted:
    // what the peer did, however late the client comes to read it.
    QList<qint64> sendTimesMs;
    bool clientHungUp = false; // the peer saw the client close or reset the connection
};

// What the peer does on one connection.
struct PeerAnswer
{
    enum Kind {
        Reply,       // read the request as readBodyBytes says, send response, then close cleanly
        CloseAtOnce, // close right after accepting, reading nothing
        CloseAfterReading, // read as readBodyBytes says, then close without a word
        Silence,           // read the head, send nothing for silenceMs, then close
        ResetAtOnce,       // abort the connection with a TCP reset right after accepting
        ResetAfterReading, // read as readBodyBytes says, then abort with a TCP reset
        Endless, // read the head, send response, then numbered lines until the client hangs up
    };
    enum LengthLine { AddContentLength, NoContentLength };

    Kind kind = Reply;
    QByteArray response; // raw bytes sent back for Reply: status line, head and body
    // How much body to read before acting: -1 reads Content-Length bytes (none without one);
    // N >= 0 reads at most N, so a case can act while the client is still sending.
    int readBodyBytes = -1;
    int silenceMs = 0; // Silence ends early when the client hangs up
    // For Reply: after response, each piece is sent once the peer has waited pieceIntervalMs.
    QList<QByteArray> pieces;
    int pieceIntervalMs = 0;
    // For Reply: once all is sent the connection is held open for holdMs before it is closed,
    // or until the client hangs up.
    int holdMs = 0;
    // For Endless: "flood <n>" and this after each, n from 0. Sending stops once endlessMaxBytes
    // are sent or endlessMaxMs have passed, so that a client that never stops reading cannot
    // take all memory.
    char endlessSeparator = '\n';
    qint64 endlessMaxBytes = 0;
    int endlessMaxMs = 0;

    // "HTTP/1.0 <status> <reason>", the extra lines, a Content-Length line (unless an extra
    // line gives one or lengthLine says not to), the empty line and body.
    static PeerAnswer reply(int status, const QByteArray &body,
                            const QList<QByteArray> &extraHeadLines = {},
                            LengthLine lengthLine = AddContentLength);
    static PeerAnswer raw(const QByteArray &bytes);
    // bytes, then the connection held open for holdMs.
    static PeerAnswer held(const QByteArray &bytes, int holdMs);
    // head at once, then the pieces one by one, intervalMs apart, then a clean close.
    static PeerAnswer trickled(const QByteArray &head, const QList<QByteArray> &pieces,
                               int intervalMs);
    static PeerAnswer endless(const QByteArray &head, char separator, qint64 maxBytes, int maxMs);
    // The first size bytes that an Endless answer sends after its head.
    static QByteArray endlessBeginning(char separator, qint64 size);
    // An empty reply with a "Location: <location>" line.
    static PeerAnswer redirect(int status, const QByteArray &location);
    static PeerAnswer closeAtOnce();
    static PeerAnswer closeAfterReading(int readBodyBytes = -1);
    static PeerAnswer silence(int ms);
    static PeerAnswer resetAtOnce();
    static PeerAnswer resetAfterReading(int readBodyBytes = -1);
};

// Serves connections one after another in its own thread; the client under test is synchronous.
class HttpPeer
{
public:
    // Called with the head already read (as far as it came), so it can look at the request.
    using Answerer = std::function<PeerAnswer(int connectionIndex, const PeerRequest &soFar)>;

    // Listens right away at a port the kernel picks. Answer i serves the i-th connection, the
    // last one repeats; no answers at all means an empty "200 OK".
    explicit HttpPeer(QList<PeerAnswer> answers = {});
    // Stops promptly, whatever a connection is waiting for.
    ~HttpPeer();

    HttpPeer(const HttpPeer &) = delete;
    HttpPeer &operator=(const HttpPeer &) = delete;

    quint16 port() const;
    QByteArray url(const QByteArray &path = "/") const; // "http://127.0.0.1:<port><path>"

    // The next connection gets the first of these answers, and so on.
    void setAnswers(QList<PeerAnswer> answers);
    // Overrides the answer list while set; pass {} to return to it.
    void setAnswerer(Answerer answerer);

    // One per accepted connection, including what is still arriving.
    QList<PeerRequest> requests() const;
    int connectionCount() const;                         // accepted so far
    bool waitForConnections(int n, int timeoutMs) const; // until n are accepted
    bool waitForFinished(int n, int timeoutMs) const;    // until n are done and closed

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif // TESTS_HTTPPEER_H
