// Draws every cell on one line, as the classic list view did: a line break in a text shows as
// a blank. Qt 6 would break the cell into lines, and with uniform row heights the first row's
// height would then hold for all rows, cutting the others' extra lines.
#ifndef DIALOG_SINGLELINEDELEGATE_H
#define DIALOG_SINGLELINEDELEGATE_H

#include <QStyledItemDelegate>

class SingleLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SingleLineDelegate(QObject *parent = nullptr);

    // The text on one line: each line break, a carriage return and line feed pair counted as
    // one, becomes a blank.
    static QString singleLine(const QString &text);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

#endif // DIALOG_SINGLELINEDELEGATE_H
