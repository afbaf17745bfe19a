// The percent-encoding that turns the report's server text into the request address.
#include <QTest>

#include "dialog/urlencode.h"

namespace {

// The characters that pass unchanged; every other byte becomes %XX.
const char kept[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                    ";/?:@&=+-_.!~*'()";

} // namespace

// Tests url_encode by feeding it NUL-terminated byte strings and comparing the result with the
// kept set. Bytes in kept must come back unchanged, and every other byte must come back as %XX in
// upper-case hex. Each *_data slot builds rows that its paired slot fetches and compares.
class TestUrlEncode : public QObject
{
    Q_OBJECT

private slots:
    void keptSet();
    void everyByte_data();
    void everyByte();
    void texts_data();
    void texts();
};

void TestUrlEncode::keptSet()
{
    // 62 letters and digits plus 17 punctuation marks make 79, so an accidental edit to kept fails
    // here first.
    QCOMPARE(qstrlen(kept), 79u);
    QCOMPARE(url_encode(kept), QString::fromLatin1(kept));
}

void TestUrlEncode::everyByte_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("encoded");

    // Starts at 1 because a zero byte would end the C string and leave url_encode with empty
    // input. For example, 0x20 expects "%20" and 0x61 expects "a".
    for (int byte = 1; byte <= 0xff; ++byte) {
        const char c = char(byte);
        const bool keep = QByteArray(kept).contains(c);
        QTest::addRow("0x%02x", byte)
            << QByteArray(1, c)
            << (keep ? QString(QLatin1Char(c)) : QString::asprintf("%%%02X", byte));
    }
}

void TestUrlEncode::everyByte()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, encoded);

    // constData hands the encoder a NUL-terminated pointer, which is the form url_encode takes.
    QCOMPARE(url_encode(input.constData()), encoded);
}

void TestUrlEncode::texts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("ordinary address")
        << QByteArray("http://bugs.example.org:8080/cgi-bin/submit.cgi?product=Torvink&v=2.1")
        << QStringLiteral("http://bugs.example.org:8080/cgi-bin/submit.cgi?product=Torvink&v=2.1");
    // The percent sign is not kept, so an existing escape is escaped again rather than passed
    // through.
    QTest::newRow("escape escaped again") << QByteArray("/%41") << QStringLiteral("/%2541");
    // Multibyte UTF-8 is encoded byte by byte, never as one character.
    QTest::newRow("u with diaeresis")
        << QByteArray("/m\xc3\xbcller") << QStringLiteral("/m%C3%BCller");
    QTest::newRow("blank") << QByteArray("/bug report") << QStringLiteral("/bug%20report");
    QTest::newRow("number sign") << QByteArray("/a#b") << QStringLiteral("/a%23b");
    QTest::newRow("leading blanks and line break")
        << QByteArray("  \nhttp://h/") << QStringLiteral("%20%20%0Ahttp://h/");
    QTest::newRow("the sixteen printable ones")
        << QByteArray(" \"#$%,<>[\\]^`{|}")
        << QStringLiteral("%20%22%23%24%25%2C%3C%3E%5B%5C%5D"
                          "%5E%60%7B%7C%7D");
    QTest::newRow("controls and DEL")
        << QByteArray("\x01\t\r\x1f\x7f") << QStringLiteral("%01%09%0D%1F%7F");
    QTest::newRow("high bytes, upper-case hex")
        << QByteArray("\x80\xab\xff") << QStringLiteral("%80%AB%FF");
    // The explicit length keeps the zero inside the array, but the encoder reads only up to it, so
    // " c d" is dropped.
    QTest::newRow("ends at the zero byte") << QByteArray("a b\0c d", 7) << QStringLiteral("a%20b");
}

void TestUrlEncode::texts()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, encoded);

    QCOMPARE(url_encode(input.constData()), encoded);
}

QTEST_APPLESS_MAIN(TestUrlEncode)
#include "tst_urlencode.moc"
