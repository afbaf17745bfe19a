#include "singlelinedelegate.h"

#include <algorithm>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

SingleLineDelegate::SingleLineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString SingleLineDelegate::singleLine(const QString &text)
{
    // Most texts hold no line break: they go back shared, without a copy.
    const auto found = std::find_if(text.cbegin(), text.cend(), isLineBreak);
    if (found == text.cend())
        return text;
    QString line = text.first(found - text.cbegin());
    line.reserve(text.size());
    for (auto c = found; c != text.cend(); ++c) {
        if (!isLineBreak(*c)) {
            line.append(*c);
            continue;
        }
        if (*c == u'\r' && c + 1 != text.cend() && *(c + 1) == u'\n')
            ++c;
        line.append(u' ');
    }
    return line;
}

QString SingleLineDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // A text is taken before the base class makes each line feed a line separator, which
    // would part a carriage return and line feed into two breaks.
    if (value.typeId() == QMetaType::QString)
        return singleLine(value.toString());
    return singleLine(QStyledItemDelegate::displayText(value, locale));
}
