#include "markup.h"

#include <QTextBrowser>
#include <QTextDocument>

#include <cstring>

#include "richtext.h"

namespace {

const char *entityFor(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    default:
        return nullptr;
    }
}

} // namespace

void appendEscapedMarkup(QByteArray *out, const char *text)
{
    if (!text)
        return;
    // Sized once: a serialised report may run to tens of megabytes.
    qsizetype size = 0;
    for (const char *c = text; *c; ++c) {
        const char *entity = entityFor(*c);
        size += entity ? qsizetype(std::strlen(entity)) : 1;
    }
    const qsizetype start = out->size();
    out->resize(start + size);
    char *to = out->data() + start;
    for (const char *c = text; *c; ++c) {
        if (const char *entity = entityFor(*c)) {
            const std::size_t length = std::strlen(entity);
            std::memcpy(to, entity, length);
            to += length;
        } else {
            *to++ = *c;
        }
    }
}

void setTextInNormalColours(QTextBrowser *browser, const QString &text)
{
    // The classic rich-text engine ignored background colours in a style attribute; this one
    // would paint them. A rule that outranks them serves while this one text is read. It leaves
    // out <hr>, whose line this engine draws in its background colour.
    QTextDocument *document = browser->document();
    const QString styleSheet = document->defaultStyleSheet();
    document->setDefaultStyleSheet(
        QStringLiteral("div, pre, code { background-color: transparent !important; }"));
    setAutoText(browser, text);
    document->setDefaultStyleSheet(styleSheet);
}
