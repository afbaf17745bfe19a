// The classic toolkit's automatic text format: its quick rich-text test, and widgets given the
// format that test picks.
#ifndef DIALOG_RICHTEXT_H
#define DIALOG_RICHTEXT_H

#include <Qt>

class QLabel;
class QString;
class QTextBrowser;

// True when the text starts like markup that the classic default style sheet knows: "<!doc"
// after leading white space, an "&lt;" before the first tag or line break, or a first tag
// (before any line break) whose name is one of that sheet's 48 tags. Unlike Qt::mightBeRichText
// it knows none of the other HTML tags and refuses tags such as <br/> or <?xml ...?>.
bool looksLikeRichText(const QString &text);

// Qt::RichText or Qt::PlainText, as looksLikeRichText decides.
Qt::TextFormat autoTextFormat(const QString &text);

// Shows the text formatted or as plain text, as looksLikeRichText decides.
void setAutoText(QLabel *label, const QString &text);
void setAutoText(QTextBrowser *browser, const QString &text);

#endif // DIALOG_RICHTEXT_H
