// libFuzzer target: the input as report.xml, read by the dialog as at start-up (the parse, the
// title, message, frames, keys, modules, server and the preview), and the same bytes through the
// address encoding and the preview's escaping, each checked against what it must give.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "dialog/entitylimit.h"
#include "dialog/form1.h"
#include "dialog/markup.h"
#include "dialog/reportlist.h"
#include "dialog/urlencode.h"

namespace {

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_report: %s\n", what);
    std::abort();
}

// The library's parse messages would only slow the run down.
void dropXmlMessage(void *, const char *, ...) { }

void dropQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool keptByUrlEncode(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != '\0' && std::strchr(";/?:@&=+-_.!~*'()", c));
}

int upperHexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every byte up to the first zero comes out as itself when it is in the set, as "%XX" in upper
// case otherwise; decoding the result gives the input back.
void checkUrlEncode(const std::string &text)
{
    const QString encoded = url_encode(text.c_str());
    std::string decoded;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded.at(i).unicode();
        if (c == '%') {
            check(i + 2 < encoded.size(), "url_encode: escape cut off");
            const int high = upperHexValue(encoded.at(i + 1).unicode());
            const int low = upperHexValue(encoded.at(i + 2).unicode());
            check(high >= 0 && low >= 0, "url_encode: escape without two upper-case hex digits");
            const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
            check(!keptByUrlEncode(byte), "url_encode: escaped a byte of the kept set");
            decoded += static_cast<char>(byte);
            i += 2;
        } else {
            check(c < 0x80 && keptByUrlEncode(static_cast<unsigned char>(c)),
                  "url_encode: a byte outside the kept set came through");
            decoded += static_cast<char>(c);
        }
    }
    check(decoded == text.c_str(), "url_encode: decoding does not give the input back");
}

// Appended after what the buffer held; none of & < > " ' stands bare, and replacing the five
// entity references gives the input back up to its first zero byte.
void checkEscapedMarkup(const std::string &text)
{
    static const char prefix[] = "kept";
    QByteArray escaped(prefix);
    appendEscapedMarkup(&escaped, text.c_str());
    check(escaped.startsWith(prefix), "appendEscapedMarkup: overwrote what the buffer held");

    static const char *const entities[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string decoded;
    const char *c = escaped.constData() + std::strlen(prefix);
    const char *end = escaped.constData() + escaped.size();
    while (c < end) {
        check(*c != '<' && *c != '>' && *c != '"' && *c != '\'' && *c != '\0',
              "appendEscapedMarkup: a bare markup character or zero byte");
        if (*c != '&') {
            decoded += *c++;
            continue;
        }
        bool known = false;
        for (const auto &entity : entities) {
            const std::size_t length = std::strlen(entity[0]);
            if (std::size_t(end - c) >= length && std::memcmp(c, entity[0], length) == 0) {
                decoded += entity[1];
                c += length;
                known = true;
                break;
            }
        }
        check(known, "appendEscapedMarkup: an ampersand that starts no entity reference");
    }
    check(decoded == text.c_str(), "appendEscapedMarkup: unescaping does not give the input back");

    QByteArray untouched(prefix);
    appendEscapedMarkup(&untouched, nullptr);
    check(untouched == prefix, "appendEscapedMarkup: a null text changed the buffer");
}

// The text a QTextDocument gives back for plain characters: it keeps no-break spaces and
// line and paragraph separators in its own forms.
QString asDocumentPlainText(QString text)
{
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The preview shows the serialised document character for character.
void checkPreview(Form1 *dialog)
{
    auto *bugReport = dialog->findChild<QTextBrowser *>(QStringLiteral("bugReport"));
    check(bugReport, "no bugReport");
    if (!dialog->reportError->isEnabled())
        return;
    xmlDoc *document = xmlParseFile("report.xml");
    check(document, "the report parsed once but not twice");
    xmlChar *serialised = nullptr;
    int length = 0;
    xmlDocDumpFormatMemoryEnc(document, &serialised, &length, "utf-8", 1);
    QString expected =
        asDocumentPlainText(QString::fromUtf8(reinterpret_cast<const char *>(serialised), length));
    std::free(serialised);
    xmlFreeDoc(document);
    while (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    check(bugReport->toPlainText().contains(expected),
          "the preview does not show the serialised report as it is");
}

// Each fuzzing process reads its own report.xml, from a folder of its own.
QTemporaryDir &reportFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The dialog reads report.xml from the working folder; libFuzzer's own paths, relative ones
// too, are read and written from the folder that it was started in.
class InReportFolder
{
public:
    InReportFolder()
        : started(QDir::currentPath())
    {
        check(QDir::setCurrent(reportFolder().path()), "cannot enter the working folder");
    }
    ~InReportFolder() { check(QDir::setCurrent(started), "cannot go back to the start folder"); }

private:
    const QString started;
};

// What an input's entities may stand for. Near the dialog's own limit a report takes some ten
// seconds and gigabytes to open, past the fuzzer's time-out; the bad-input tests open such.
constexpr std::size_t fuzzedReferencedText = 10000000;

void writeReport(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen("report.xml", "wb");
    check(file, "cannot write report.xml");
    check(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write report.xml");
    check(std::fclose(file) == 0, "cannot write report.xml");
}

void readReport(const uint8_t *data, size_t size)
{
    const InReportFolder inFolder;
    writeReport(data, size);
    // A report that does not parse, or whose entities stand for too much text, ends the process
    // in the failure box, which the tests cover: here only reports that the dialog goes on with
    // count, and of those only the ones whose entities stand for little text.
    xmlDoc *document = xmlParseFile("report.xml");
    const bool accepted = document && !referencesTooLarge(document, fuzzedReferencedText);
    xmlFreeDoc(document);
    if (!accepted)
        return;

    // The box runs the only event loop that construction can meet: should the dialog refuse the
    // report after all, the timer says so rather than waiting for the box to be answered.
    QTimer boxWatch;
    boxWatch.setInterval(0);
    QObject::connect(&boxWatch, &QTimer::timeout, [] {
        check(!QApplication::activeModalWidget(), "the dialog refused a report that parsed");
    });
    boxWatch.start();
    auto dialog = std::make_unique<Form1>();
    boxWatch.stop();

    // What a reader does next: open each page, the Report page included, and click keys: the
    // first (twice: the second click keeps the text), the last, and where there is no row.
    for (int page = 0; page < dialog->TabWidget2->count(); ++page)
        dialog->TabWidget2->setCurrentIndex(page);
    check(!dialog->reportError->isHidden(), "the Report button is hidden on its page");
    dialog->TabWidget2->setCurrentIndex(0);
    check(dialog->reportError->isHidden(), "the Report button shows on the About page");
    if (QTreeWidgetItem *first = dialog->informations->topLevelItem(0)) {
        dialog->detail_clicked(first);
        dialog->detail_clicked(first);
        dialog->detail_clicked(
            dialog->informations->topLevelItem(dialog->informations->topLevelItemCount() - 1));
    }
    dialog->detail_clicked(nullptr);

    checkPreview(dialog.get());

    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "en_US.UTF-8");
    qInstallMessageHandler(dropQtMessage);
    xmlSetGenericErrorFunc(nullptr, dropXmlMessage);

    static int argc = 1;
    static char name[] = "fuzz_report";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);

    check(reportFolder().isValid(), "no working folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkUrlEncode(text);
    checkEscapedMarkup(text);
    readReport(data, size);
    return 0;
}
