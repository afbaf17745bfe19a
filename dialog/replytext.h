#ifndef DIALOG_REPLYTEXT_H
#define DIALOG_REPLYTEXT_H

#include <QString>

// The server's reply as text: up to its first zero byte, read as UTF-8 when the reply's content
// type declares that charset, otherwise as ISO 8859-1.
QString replyText(const char *body, const char *contentType);

#endif // DIALOG_REPLYTEXT_H
