// Helpers for the rich text that the Report page shows.
#ifndef DIALOG_MARKUP_H
#define DIALOG_MARKUP_H

#include <QByteArray>

class QString;
class QTextBrowser;

// Appends the text with each of & < > " ' replaced by its predefined XML entity, byte by byte;
// every other byte, those of multi-byte UTF-8 sequences too, is copied as it is.
void appendEscapedMarkup(QByteArray *out, const char *text);

// Sets the browser's text, with the background colours that its markup names for its blocks
// (div, pre, code) left unpainted: they show in the browser's normal colours.
void setTextInNormalColours(QTextBrowser *browser, const QString &text);

#endif // DIALOG_MARKUP_H
