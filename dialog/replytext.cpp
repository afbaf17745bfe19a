/*
 * Turns a reply body into a QString, choosing the decoding from the charset parameter of its
 * content type: only a charset of utf-8 or utf8, in any letter case and perhaps quoted, gives
 * UTF-8, while anything else or no content type gives Latin-1.
 */
#include "replytext.h"

#include <QByteArray>
#include <QList>

namespace {

bool declaresUtf8(const char *contentType)
{
    if (!contentType)
        return false;
    // Parameters follow the media type, each "name=value", the value perhaps quoted.
    const QList<QByteArray> parts = QByteArray(contentType).split(';');
    // Starts at 1 to skip the media type; the first charset parameter decides, so "text/html;
    // Charset=\"UTF-8\"" yields true.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        value = value.toLower();
        return value == "utf-8" || value == "utf8";
    }
    return false;
}

} // namespace

QString replyText(const char *body, const char *contentType)
{
    if (!body)
        return QString();
    return declaresUtf8(contentType) ? QString::fromUtf8(body) : QString::fromLatin1(body);
}
