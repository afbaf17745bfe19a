#include "httppeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A client that neither sends nor reads for this long is given up on, so a broken test
// cannot hold the peer's thread for good.
constexpr int StallTimeoutMs = 10000;
// After a reply the peer reads on until the client closes, so the client sees a clean end of
// the body rather than a reset; but not longer than this.
constexpr int ReadAfterReplyMs = 2000;
constexpr int ChunkSize = 64 * 1024;
constexpr char HeadEnd[] = "\r\n\r\n";
constexpr int HeadEndSize = 4;

int msLeft(Clock::time_point deadline)
{
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max()));
}

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf("\r\n", from);
        if (end < 0)
            end = text.size();
        lines.append(text.mid(from, end - from));
        from = end + 2;
    }
    return lines;
}

// The index of the first line that is a header named name (any case), or -1.
qsizetype headerIndex(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0 && lines.at(i).left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The Content-Length a complete head gives, or -1.
qint64 contentLength(const QByteArray &head)
{
    const QList<QByteArray> lines = splitLines(head).mid(1);
    const qsizetype i = headerIndex(lines, "content-length");
    if (i < 0)
        return -1;
    const QByteArray &line = lines.at(i);
    bool ok = false;
    const qint64 length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QByteArray reasonPhrase(int status)
{
    static const struct
    {
        int status;
        const char *reason;
    } phrases[] = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {411, "Length Required"},
        {413, "Payload Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    for (const auto &phrase : phrases) {
        if (phrase.status == status)
            return phrase.reason;
    }
    return "Status";
}

// Appends "flood <n><separator>" for n = *line, *line + 1, ... until text holds at least size
// bytes.
void appendFloodLines(QByteArray *text, qint64 *line, qsizetype size, char separator)
{
    while (text->size() < size)
        *text += "flood " + QByteArray::number((*line)++) + separator;
}

PeerAnswer ofKind(PeerAnswer::Kind kind)
{
    PeerAnswer answer;
    answer.kind = kind;
    return answer;
}

// Where a connection reports what happens on it.
struct ConnectionLog
{
    std::function<void(const QByteArray &)> received;
    std::function<void(qint64)> sent;
    std::function<void()> clientHungUp;
};

// One accepted connection, served as a PeerAnswer says, and reported to its log.
// The socket is non-blocking and every wait also watches the wake-up fd, so the peer can stop
// at any point.
class Connection
{
public:
    Connection(int fd, int wakeFd, ConnectionLog log);
    ~Connection();

    void readHead();
    void act(const PeerAnswer &answer);

private:
    short waitFor(int events, int timeoutMs);
    ssize_t receive(size_t maxBytes, int flags);
    void takeHeadBytes(qsizetype count);
    qint64 readNow(qint64 maxBytes);
    qint64 readSome(qint64 maxBytes, int timeoutMs);
    void readBody(int readBodyBytes);
    void readFor(int ms);
    void pause(int ms);
    bool sendAll(const QByteArray &bytes);
    void sendPieces(const PeerAnswer &answer);
    void sendEndless(const PeerAnswer &answer);
    void reset();
    void noteEnd(ssize_t result);

    int m_fd;
    int m_wakeFd;
    ConnectionLog m_log;
    std::vector<char> m_buffer;
    QByteArray m_head;
    qint64 m_contentLength = -1;
    qint64 m_bodyRead = 0;
    bool m_headDone = false;
    bool m_readDone = false;   // the client closed, failed or stalled, or the peer is stopping
    bool m_clientGone = false; // the client closed or reset the connection
    bool m_stopped = false;
};

Connection::Connection(int fd, int wakeFd, ConnectionLog log)
    : m_fd(fd)
    , m_wakeFd(wakeFd)
    , m_log(std::move(log))
    , m_buffer(ChunkSize)
{
}

// After a receive or send that gave result: an end of the stream, a reset or a broken pipe means
// the client has gone.
void Connection::noteEnd(ssize_t result)
{
    if (m_clientGone || (result < 0 && errno != ECONNRESET && errno != EPIPE))
        return;
    m_clientGone = true;
    m_log.clientHungUp();
}

Connection::~Connection()
{
    ::close(m_fd);
}

// The socket's poll events, 0 on timeout, or -1 once the peer is stopping.
short Connection::waitFor(int events, int timeoutMs)
{
    if (m_stopped)
        return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{m_fd, short(events), 0}, {m_wakeFd, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, msLeft(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return POLLERR;
    if (fds[1].revents != 0) {
        m_stopped = true;
        return -1;
    }
    return ready == 0 ? 0 : fds[0].revents;
}

ssize_t Connection::receive(size_t maxBytes, int flags)
{
    ssize_t n;
    do {
        n = ::recv(m_fd, m_buffer.data(), std::min(maxBytes, m_buffer.size()), flags);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Peeks first and then takes only up to the end of the head, so the body count is exact.
void Connection::readHead()
{
    while (!m_headDone && !m_readDone) {
        if (waitFor(POLLIN, StallTimeoutMs) <= 0) {
            m_readDone = true;
            return;
        }
        const ssize_t peeked = receive(m_buffer.size(), MSG_PEEK);
        if (peeked <= 0) {
            m_readDone = peeked == 0 || errno != EAGAIN;
            if (m_readDone)
                noteEnd(peeked);
            continue;
        }
        const QByteArray seen = m_head + QByteArray(m_buffer.data(), peeked);
        const qsizetype end = seen.indexOf(HeadEnd, std::max<qsizetype>(0, m_head.size() - 3));
        takeHeadBytes(end < 0 ? peeked : end + HeadEndSize - m_head.size());
    }
}

void Connection::takeHeadBytes(qsizetype count)
{
    const ssize_t n = receive(size_t(count), 0);
    if (n <= 0) {
        m_readDone = n == 0 || errno != EAGAIN;
        if (m_readDone)
            noteEnd(n);
        return;
    }
    const QByteArray bytes(m_buffer.data(), n);
    m_head += bytes;
    m_log.received(bytes);
    // Only whole peeked spans end at the first terminator, so an end here is that one.
    if (m_head.endsWith(HeadEnd)) {
        m_headDone = true;
        m_contentLength = contentLength(m_head);
    }
}

// Reads what is there, at most maxBytes; the end of the stream or an error ends reading.
qint64 Connection::readNow(qint64 maxBytes)
{
    const ssize_t n = receive(size_t(maxBytes), 0);
    if (n > 0) {
        m_log.received(QByteArray(m_buffer.data(), n));
        return n;
    }
    m_readDone = n == 0 || errno != EAGAIN;
    if (m_readDone)
        noteEnd(n);
    return 0;
}

// Like readNow once data comes; waiting in vain for timeoutMs ends reading too.
qint64 Connection::readSome(qint64 maxBytes, int timeoutMs)
{
    if (waitFor(POLLIN, timeoutMs) <= 0) {
        m_readDone = true;
        return 0;
    }
    return readNow(maxBytes);
}

void Connection::readBody(int readBodyBytes)
{
    qint64 limit = std::max<qint64>(m_contentLength, 0);
    if (readBodyBytes >= 0)
        limit =
            m_contentLength < 0 ? readBodyBytes : std::min<qint64>(readBodyBytes, m_contentLength);
    while (m_bodyRead < limit && !m_readDone)
        m_bodyRead += readSome(limit - m_bodyRead, StallTimeoutMs);
}

// Records whatever comes for ms, or until the client hangs up.
void Connection::readFor(int ms)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_readDone && msLeft(deadline) > 0)
        readSome(m_buffer.size(), msLeft(deadline));
}

// Waits ms, taking whatever the client sends meanwhile, unlike readFor not ending its reading
// when nothing comes; ends early when the client hangs up.
void Connection::pause(int ms)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_clientGone && msLeft(deadline) > 0) {
        const short events = waitFor(POLLIN, msLeft(deadline));
        if (events < 0)
            return;
        if (events != 0)
            readNow(m_buffer.size());
    }
}

// Keeps reading while it sends, so a client that is still sending its own body cannot
// deadlock against a large response. False when not all could be sent.
bool Connection::sendAll(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const short events = waitFor(POLLOUT | (m_readDone ? 0 : POLLIN), StallTimeoutMs);
        if (events <= 0)
            return false;
        if (events & POLLIN)
            readNow(m_buffer.size());
        if (!(events & (POLLOUT | POLLERR | POLLHUP)))
            continue;
        const ssize_t n =
            ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            noteEnd(n);
            return false;
        }
        if (n > 0) {
            sent += n;
            m_log.sent(n);
        }
    }
    return true;
}

void Connection::sendPieces(const PeerAnswer &answer)
{
    if (!sendAll(answer.response))
        return;
    for (const QByteArray &piece : answer.pieces) {
        pause(answer.pieceIntervalMs);
        if (m_clientGone || m_stopped || !sendAll(piece))
            return;
    }
}

// Makes the lines in chunks as it goes, so that they cost no memory however many are sent.
void Connection::sendEndless(const PeerAnswer &answer)
{
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(answer.endlessMaxMs);
    if (!sendAll(answer.response))
        return;
    qint64 total = 0;
    QByteArray chunk;
    chunk.reserve(ChunkSize + 64);
    for (qint64 line = 0; total < answer.endlessMaxBytes && msLeft(deadline) > 0;) {
        chunk.clear();
        appendFloodLines(&chunk, &line, ChunkSize, answer.endlessSeparator);
        chunk.truncate(std::min<qint64>(chunk.size(), answer.endlessMaxBytes - total));
        if (!sendAll(chunk))
            return;
        total += chunk.size();
    }
}

// A zero linger time makes close() send a reset instead of a clean end.
void Connection::reset()
{
    const linger abort = {1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void Connection::act(const PeerAnswer &answer)
{
    switch (answer.kind) {
    case PeerAnswer::CloseAtOnce:
        return;
    case PeerAnswer::ResetAtOnce:
        reset();
        return;
    case PeerAnswer::ResetAfterReading:
        readHead();
        readBody(answer.readBodyBytes);
        reset();
        return;
    case PeerAnswer::CloseAfterReading:
        readHead();
        readBody(answer.readBodyBytes);
        return;
    case PeerAnswer::Silence:
        readHead();
        readFor(answer.silenceMs);
        return;
    case PeerAnswer::Reply:
        readHead();
        readBody(answer.readBodyBytes);
        sendPieces(answer);
        pause(answer.holdMs);
        ::shutdown(m_fd, SHUT_WR);
        readFor(ReadAfterReplyMs);
        return;
    case PeerAnswer::Endless:
        readHead();
        readBody(answer.readBodyBytes);
        sendEndless(answer);
        return;
    }
}

} // namespace

QByteArray PeerRequest::head() const
{
    const qsizetype end = raw.indexOf(HeadEnd);
    return end < 0 ? raw : raw.left(end + HeadEndSize);
}

QByteArray PeerRequest::body() const
{
    const qsizetype end = raw.indexOf(HeadEnd);
    return end < 0 ? QByteArray() : raw.mid(end + HeadEndSize);
}

QList<QByteArray> PeerRequest::headLines() const
{
    QByteArray text = head();
    if (text.endsWith(HeadEnd))
        text.chop(HeadEndSize);
    return splitLines(text);
}

QByteArray PeerRequest::requestLine() const
{
    return headLines().value(0);
}

PeerAnswer PeerAnswer::reply(int status, const QByteArray &body,
                             const QList<QByteArray> &extraHeadLines, LengthLine lengthLine)
{
    QByteArray bytes =
        "HTTP/1.0 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const QByteArray &line : extraHeadLines)
        bytes += line + "\r\n";
    if (lengthLine == AddContentLength && headerIndex(extraHeadLines, "content-length") < 0)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return raw(bytes + "\r\n" + body);
}

PeerAnswer PeerAnswer::raw(const QByteArray &bytes)
{
    PeerAnswer answer;
    answer.response = bytes;
    return answer;
}

PeerAnswer PeerAnswer::held(const QByteArray &bytes, int holdMs)
{
    PeerAnswer answer = raw(bytes);
    answer.holdMs = holdMs;
    return answer;
}

PeerAnswer PeerAnswer::trickled(const QByteArray &head, const QList<QByteArray> &pieces,
                                int intervalMs)
{
    PeerAnswer answer = raw(head);
    answer.pieces = pieces;
    answer.pieceIntervalMs = intervalMs;
    return answer;
}

PeerAnswer PeerAnswer::endless(const QByteArray &head, char separator, qint64 maxBytes, int maxMs)
{
    PeerAnswer answer = ofKind(Endless);
    answer.response = head;
    answer.endlessSeparator = separator;
    answer.endlessMaxBytes = maxBytes;
    answer.endlessMaxMs = maxMs;
    return answer;
}

QByteArray PeerAnswer::endlessBeginning(char separator, qint64 size)
{
    QByteArray text;
    qint64 line = 0;
    appendFloodLines(&text, &line, size, separator);
    text.truncate(size);
    return text;
}

PeerAnswer PeerAnswer::redirect(int status, const QByteArray &location)
{
    return reply(status, {}, {"Location: " + location});
}

PeerAnswer PeerAnswer::closeAtOnce()
{
    return ofKind(CloseAtOnce);
}

PeerAnswer PeerAnswer::closeAfterReading(int readBodyBytes)
{
    PeerAnswer answer = ofKind(CloseAfterReading);
    answer.readBodyBytes = readBodyBytes;
    return answer;
}

PeerAnswer PeerAnswer::silence(int ms)
{
    PeerAnswer answer = ofKind(Silence);
    answer.silenceMs = ms;
    return answer;
}

PeerAnswer PeerAnswer::resetAtOnce()
{
    return ofKind(ResetAtOnce);
}

PeerAnswer PeerAnswer::resetAfterReading(int readBodyBytes)
{
    PeerAnswer answer = ofKind(ResetAfterReading);
    answer.readBodyBytes = readBodyBytes;
    return answer;
}

class HttpPeer::Private
{
public:
    ~Private();

    bool listen();
    void run();
    void serve(int fd);
    int beginConnection();
    void record(int index, const QByteArray &bytes);
    void noteSent(int index, qint64 bytes);
    void noteHungUp(int index);
    void endConnection();
    PeerAnswer answerFor(int index, Connection &connection);
    PeerAnswer listedAnswer(int index) const;

    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    quint16 port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QList<PeerAnswer> answers;
    int answersFrom = 0; // the connection that gets answers.first()
    Answerer answerer;
    QList<PeerRequest> requests;
    QList<Clock::time_point> accepted; // when each connection was
    int finished = 0;
};

HttpPeer::Private::~Private()
{
    for (int fd : {listenFd, wakePipe[0], wakePipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HttpPeer::Private::listen()
{
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) < 0)
        return false;
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr *>(&address), size) < 0
        || ::listen(listenFd, 16) < 0
        || ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &size) < 0)
        return false;
    port = ntohs(address.sin_port);
    return true;
}

void HttpPeer::Private::run()
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            serve(fd);
    }
}

void HttpPeer::Private::serve(int fd)
{
    const int index = beginConnection();
    {
        ConnectionLog log {[this, index](const QByteArray &bytes) { record(index, bytes); },
                           [this, index](qint64 bytes) { noteSent(index, bytes); },
                           [this, index] { noteHungUp(index); }};
        Connection connection(fd, wakePipe[0], std::move(log));
        connection.act(answerFor(index, connection));
    }
    endConnection();
}

int HttpPeer::Private::beginConnection()
{
    std::lock_guard<std::mutex> lock(mutex);
    requests.append(PeerRequest());
    accepted.append(Clock::now());
    changed.notify_all();
    return int(requests.size()) - 1;
}

void HttpPeer::Private::record(int index, const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    requests[index].raw += bytes;
}

void HttpPeer::Private::noteSent(int index, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    requests[index].sent += bytes;
    requests[index].sendTimesMs.append(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - accepted.at(index))
            .count());
}

void HttpPeer::Private::noteHungUp(int index)
{
    std::lock_guard<std::mutex> lock(mutex);
    requests[index].clientHungUp = true;
}

void HttpPeer::Private::endConnection()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++finished;
    changed.notify_all();
}

// The answerer runs unlocked, so it may call back into the peer (url(), requests()).
PeerAnswer HttpPeer::Private::answerFor(int index, Connection &connection)
{
    Answerer ask;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!answerer)
            return listedAnswer(index);
        ask = answerer;
    }
    connection.readHead();
    PeerRequest soFar;
    {
        std::lock_guard<std::mutex> lock(mutex);
        soFar = requests.at(index);
    }
    return ask(index, soFar);
}

PeerAnswer HttpPeer::Private::listedAnswer(int index) const
{
    if (answers.isEmpty())
        return PeerAnswer::reply(200, {});
    const qsizetype i = std::clamp<qsizetype>(index - answersFrom, 0, answers.size() - 1);
    return answers.at(i);
}

HttpPeer::HttpPeer(QList<PeerAnswer> answers)
    : d(new Private)
{
    d->answers = std::move(answers);
    // A peer that never listened would pass every test of an unreachable server.
    if (!d->listen())
        qFatal("HttpPeer: cannot listen on 127.0.0.1: %s", strerror(errno));
    d->thread = std::thread([this] { d->run(); });
}

HttpPeer::~HttpPeer()
{
    if (!d->thread.joinable())
        return;
    // The byte is never read, so every later wait in the thread sees it too.
    const char wake = 'x';
    while (::write(d->wakePipe[1], &wake, 1) < 0 && errno == EINTR) { }
    d->thread.join();
}

quint16 HttpPeer::port() const
{
    return d->port;
}

QByteArray HttpPeer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(d->port) + path;
}

void HttpPeer::setAnswers(QList<PeerAnswer> answers)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->answers = std::move(answers);
    d->answersFrom = int(d->requests.size());
}

void HttpPeer::setAnswerer(Answerer answerer)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->answerer = std::move(answerer);
}

QList<PeerRequest> HttpPeer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

int HttpPeer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->requests.size());
}

bool HttpPeer::waitForConnections(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, n] { return d->requests.size() >= n; });
}

bool HttpPeer::waitForFinished(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, n] { return d->finished >= n; });
}
