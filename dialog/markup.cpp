#include "markup.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>

QByteArray escapeMarkup(const char *text)
{
    QByteArray escaped;
    if (!text)
        return escaped;
    const std::size_t length = std::strlen(text);
    escaped.reserve(qsizetype(length + length / 8));
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += *c;
        }
    }
    return escaped;
}

void keepNormalColours(QTextDocument *document)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QTextBlock block = document->begin();
    while (block.isValid()) {
        QTextBlockFormat format = block.blockFormat();
        QTextCharFormat charFormat = block.charFormat();
        if (!format.hasProperty(QTextFormat::BackgroundBrush)
            && !charFormat.hasProperty(QTextFormat::BackgroundBrush)) {
            block = block.next();
            continue;
        }
        // A block of preformatted text is one run of alike blocks: mend it in one step.
        QTextBlock last = block;
        while (last.next().isValid() && last.next().blockFormat() == format
               && last.next().charFormat() == charFormat)
            last = last.next();
        format.clearBackground();
        charFormat.clearBackground();
        cursor.setPosition(block.position());
        cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(charFormat);
        block = last.next();
    }
    cursor.endEditBlock();
}
