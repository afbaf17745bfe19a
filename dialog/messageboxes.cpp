#include "messageboxes.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>

#include "localresource.h"
#include "richtext.h"

namespace {

// A box without an escape button: Escape and the close box reject it rather than doing nothing.
class QuestionBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel))
            reject();
        else
            QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override { QDialog::closeEvent(event); }
};

// What a reader sees of markup: its rendered text, without head, style or script, pictures, or
// lines with nothing on them, of which a page's layout can make dozens.
QString renderedText(const QString &markup)
{
    QObject owner;
    auto *document = new QTextDocument(&owner);
    // The reply is the server's: the style sheets its markup names must not be read as named.
    guardDocumentResources(document);
    document->setHtml(markup);
    QStringList lines =
        document->toPlainText().remove(QChar::ObjectReplacementCharacter).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int askToSend(QWidget *parent, const QString &caption, const QString &text, const QString &yes,
              const QString &no)
{
    QuestionBox box(QMessageBox::Information, caption, QString(), QMessageBox::NoButton, parent);
    box.setTextFormat(autoTextFormat(text));
    box.setText(text);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::ActionRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::ActionRole);
    box.setDefaultButton(yesButton);
    box.exec();
    if (box.clickedButton() == yesButton)
        return 0;
    if (box.clickedButton() == noButton)
        return 1;
    return -1;
}

QString textBeginning(const QString &text, int maxLines, int maxCharacters)
{
    // Where the line after the first maxLines lines begins, or -1 when there are not that many.
    qsizetype next = 0;
    for (int line = 0; line < maxLines && next >= 0; ++line) {
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), next);
        next = lineEnd < 0 ? -1 : lineEnd + 1;
    }
    const bool tooManyLines = next >= 0 && next < text.size();
    if (!tooManyLines && text.size() <= maxCharacters)
        return text;
    qsizetype end = qMin<qsizetype>(tooManyLines ? next - 1 : text.size(), maxCharacters);
    // A character outside the BMP is two code units: keep it whole or not at all.
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

void showHttpError(QWidget *parent, const QString &caption, const QString &reply)
{
    QMessageBox box(QMessageBox::Warning, caption, QString(), QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    const bool rich = looksLikeRichText(reply);
    const QString readable = rich ? renderedText(reply) : reply;
    // Markup with nothing to read once rendered shows its source: the box must not be empty.
    const bool blankPage = rich && readable.isEmpty();
    if (textBeginning(reply) == reply && !blankPage) {
        box.setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        box.setText(reply);
    } else {
        // A message box neither scrolls nor wraps well: it shows the beginning of what the reply
        // says, and the whole reply goes into its details. The beginning of an error page's
        // source is often all head and style, with nothing to read.
        box.setTextFormat(Qt::PlainText);
        box.setText(textBeginning(blankPage ? reply : readable));
        box.setDetailedText(reply);
    }
    // The reply is the server's: the images its markup names must not be read as they stand.
    guardLabelResources(&box);
    box.exec();
}
