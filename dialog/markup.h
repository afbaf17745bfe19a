// Helpers for the rich text that the Report page shows.
#ifndef DIALOG_MARKUP_H
#define DIALOG_MARKUP_H

#include <QByteArray>

class QTextDocument;

// The text with each of & < > " ' replaced by its predefined XML entity, byte by byte; every
// other byte, those of multi-byte UTF-8 sequences too, stays as it is. Null gives empty.
QByteArray escapeMarkup(const char *text);

// Drops every background colour from the document, so that blocks whose markup names one
// show in the browser's normal colours, as the classic rich-text engine showed them.
void keepNormalColours(QTextDocument *document);

#endif // DIALOG_MARKUP_H
