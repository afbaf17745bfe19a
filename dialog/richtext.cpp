/*
 * Decides whether a text is markup by looking only at its start: a doctype opening, an "&lt;"
 * before the first tag, or a first tag whose name is in a fixed set. The format helper and both
 * setAutoText overloads all go through that one test.
 */
#include "richtext.h"

#include <QLabel>
#include <QSet>
#include <QString>
#include <QTextBrowser>

namespace {

// The tags of the classic default style sheet.
bool isStyleSheetTag(const QString &name)
{
    // Built once, on the first call. Lookups are exact and case-sensitive, so callers pass
    // lower-case names.
    static const QSet<QString> tags {
        QStringLiteral("qml"),      QStringLiteral("qt"),         QStringLiteral("a"),
        QStringLiteral("em"),       QStringLiteral("i"),          QStringLiteral("big"),
        QStringLiteral("large"),    QStringLiteral("small"),      QStringLiteral("strong"),
        QStringLiteral("b"),        QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),       QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("p"),        QStringLiteral("center"),     QStringLiteral("twocolumn"),
        QStringLiteral("multicol"), QStringLiteral("font"),       QStringLiteral("ul"),
        QStringLiteral("ol"),       QStringLiteral("li"),         QStringLiteral("code"),
        QStringLiteral("tt"),       QStringLiteral("img"),        QStringLiteral("br"),
        QStringLiteral("hr"),       QStringLiteral("sub"),        QStringLiteral("sup"),
        QStringLiteral("pre"),      QStringLiteral("blockquote"), QStringLiteral("head"),
        QStringLiteral("body"),     QStringLiteral("div"),        QStringLiteral("span"),
        QStringLiteral("dl"),       QStringLiteral("dt"),         QStringLiteral("dd"),
        QStringLiteral("u"),        QStringLiteral("s"),          QStringLiteral("nobr"),
        QStringLiteral("wsp"),      QStringLiteral("table"),      QStringLiteral("tr"),
        QStringLiteral("td"),       QStringLiteral("th"),         QStringLiteral("html"),
    };
    return tags.contains(name);
}

} // namespace

bool looksLikeRichText(const QString &text)
{
    const qsizetype size = text.size();
    // Blank lines count as leading white space, so "  \n<b>x" is tested from its "<" and counts as
    // rich text.
    qsizetype start = 0;
    while (start < size && text.at(start).isSpace())
        ++start;
    // A text with fewer than five characters after the blanks fails this comparison.
    if (QStringView(text).mid(start, 5).compare(QLatin1String("<!doc"), Qt::CaseInsensitive) == 0)
        return true;

    // Only the first line counts, and only up to its first tag.
    qsizetype open = start;
    // Example: "a &lt; b" returns true at the ampersand, while "x\n<b>" stops at the line break
    // and stays plain.
    for (; open < size && text.at(open) != QLatin1Char('<') && text.at(open) != QLatin1Char('\n');
         ++open) {
        // Someone who writes "&lt;" wants to see a "<".
        if (QStringView(text).mid(open, 4) == QLatin1String("&lt;"))
            return true;
    }
    if (open >= size || text.at(open) != QLatin1Char('<'))
        return false;
    // The '>' may lie on a later line; only the '<' must be on the first.
    const qsizetype close = text.indexOf(QLatin1Char('>'), open);
    if (close < 0)
        return false;

    QString name;
    // Spaces may come before the name, a '!' only before its first character, and the first space
    // after the name ends it. "< B class=x>" gives "B"; "<br/>" fails at the slash.
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = text.at(i);
        if (c.isLetter() || c.isDigit())
            name += c;
        else if (c.isSpace() && !name.isEmpty())
            break;
        else if (!c.isSpace() && !(c == QLatin1Char('!') && name.isEmpty()))
            return false; // "/", "?", ":", "-" and the like: not a tag of that sheet
    }
    // An empty name, as in "<>" or "<!>", is not in the set and gives false.
    return isStyleSheetTag(name.toLower());
}

Qt::TextFormat autoTextFormat(const QString &text)
{
    return looksLikeRichText(text) ? Qt::RichText : Qt::PlainText;
}

void setAutoText(QLabel *label, const QString &text)
{
    label->setTextFormat(autoTextFormat(text));
    label->setText(text);
}

void setAutoText(QTextBrowser *browser, const QString &text)
{
    // Chosen explicitly, so the browser's own guess in setText never applies.
    if (looksLikeRichText(text))
        browser->setHtml(text);
    else
        browser->setPlainText(text);
}
