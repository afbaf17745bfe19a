// What the sending tests share: a report naming a loopback server, the dialog on its Report
// page, and one press of the Report button with its boxes answered.
#ifndef TESTS_SENDSUPPORT_H
#define TESTS_SENDSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <list>
#include <memory>

#include "httppeer.h"
#include "testsupport.h"

class QPushButton;
class QTextBrowser;

constexpr int reportPage = 5;

QPushButton *reportButton(Form1 *dialog);
QTextBrowser *bugReport(Form1 *dialog);

// Table texts name the peer's port as PORT and a refusing one as DEAD.
QByteArray withPorts(QByteArray text, quint16 port, quint16 dead = 0);
QList<PeerAnswer> withPorts(QList<PeerAnswer> answers, quint16 port, quint16 dead = 0);

// A report with a title, a message and the given server text.
QByteArray serverReport(const QByteArray &server, const QByteArray &doctype = {});

// The dialog on the report, shown, with its Report page open.
std::unique_ptr<Form1> openOnReportPage(const QByteArray &xml);

// Answers the message boxes that open while it lives, in the order given, through answerNextBox
// at the moment each one is shown, and keeps what each showed.
class BoxAnswers : public QObject
{
public:
    explicit BoxAnswers(const QStringList &answers);
    ~BoxAnswers() override;

    std::list<SeenBox> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList answers;
};

// What one press of the Report button showed.
struct Attempt
{
    QList<SeenBox> boxes; // the confirmation first
    qint64 elapsedMs = 0; // from the press until report() returned

    const SeenBox *failureBox() const { return boxes.size() > 1 ? &boxes.at(1) : nullptr; }
};

// A gzip member holding data, as a server would send it with "Content-Encoding: gzip".
QByteArray gzip(const QByteArray &data);

Attempt pressReport(Form1 *dialog, const QStringList &answers = {QStringLiteral("Yes")});

#endif // TESTS_SENDSUPPORT_H
