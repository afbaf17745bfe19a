/*
 * Helpers for the sending tests: they fill the PORT and DEAD placeholders in canned texts, build a
 * sample report, open the dialog on its Report page, and press Report while a BoxAnswers event
 * filter answers each message box as it shows. pressReport times the click and copies what every
 * box showed into an Attempt. gzip wraps qCompress output as a gzip member so a peer can send
 * compressed bodies.
 */
#include "sendsupport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

QPushButton *reportButton(Form1 *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("reportError"));
}

QTextBrowser *bugReport(Form1 *dialog)
{
    return dialog->findChild<QTextBrowser *>(QStringLiteral("bugReport"));
}

QByteArray withPorts(QByteArray text, quint16 port, quint16 dead)
{
    text.replace("PORT", QByteArray::number(port));
    // A dead port of 0 means there is no refusing port, so any DEAD in the text stays as it is.
    if (dead)
        text.replace("DEAD", QByteArray::number(dead));
    return text;
}

QList<PeerAnswer> withPorts(QList<PeerAnswer> answers, quint16 port, quint16 dead)
{
    for (PeerAnswer &answer : answers)
        answer.response = withPorts(answer.response, port, dead);
    return answers;
}

QByteArray serverReport(const QByteArray &server, const QByteArray &doctype)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype
        + "<torvink-exception><title>Access violation</title>"
          "<message>Read of address 00000000</message>"
          "<server>"
        + server + "</server></torvink-exception>\n";
}

std::unique_ptr<Form1> openOnReportPage(const QByteArray &xml)
{
    std::unique_ptr<Form1> dialog = openDialog(xml);
    dialog->show();
    // A dialog that never showed would let the presses below prove nothing.
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qFatal("the dialog was not exposed");
    dialog->TabWidget2->setCurrentIndex(reportPage);
    return dialog;
}

BoxAnswers::BoxAnswers(const QStringList &answers)
    : answers(answers)
{
    qApp->installEventFilter(this);
}

BoxAnswers::~BoxAnswers()
{
    qApp->removeEventFilter(this);
}

bool BoxAnswers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
        // A std::list keeps the address passed below valid while later boxes are appended.
        seen.emplace_back();
        // Boxes beyond the given answers are answered "OK".
        answerNextBox(answers.value(int(seen.size()) - 1, QStringLiteral("OK")), &seen.back());
    }
    // Returning false lets the box go on showing normally.
    return false;
}

Attempt pressReport(Form1 *dialog, const QStringList &answers)
{
    Attempt attempt;
    BoxAnswers watcher(answers);
    QElapsedTimer timer;
    timer.start();
    reportButton(dialog)->click();
    attempt.elapsedMs = timer.elapsed();
    for (const SeenBox &box : watcher.seen)
        attempt.boxes.append(box);
    return attempt;
}

QByteArray gzip(const QByteArray &data)
{
    const QByteArray zlib = qCompress(data, 9); // 4 length bytes, 2 header bytes, ..., adler32
    const QByteArray deflate = zlib.mid(6, zlib.size() - 6 - 4);
    // This is the CRC-32 of the uncompressed data, computed bit by bit, which the gzip trailer
    // needs.
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    member += deflate;
    // The trailer is the CRC, then the input size, each as four bytes with the least significant
    // byte first.
    for (quint32 value : {crc, quint32(data.size())}) {
        for (int i = 0; i < 4; ++i)
            member += char((value >> (8 * i)) & 0xff);
    }
    return member;
}
