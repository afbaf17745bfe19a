// The two message boxes of sending, with the answers of the classic toolkit's static boxes.
#ifndef DIALOG_MESSAGEBOXES_H
#define DIALOG_MESSAGEBOXES_H

#include <QString>

class QWidget;

// An information box with the buttons yes (the default) and no. 0 for yes, 1 for no, -1 when
// it is closed with Escape or its close box.
int askToSend(QWidget *parent, const QString &caption, const QString &text, const QString &yes,
              const QString &no);

// A warning box with the toolkit's OK button, showing the reply formatted when it is markup. A
// reply too long for a box shows, as plain text, the beginning of what it says to a reader (of
// its rendered text when it is markup), with the whole reply in the box's details.
void showHttpError(QWidget *parent, const QString &caption, const QString &reply);

// The beginning of a long text: at most maxLines lines and maxCharacters characters, with an
// ellipsis. A shorter text stays as it is.
QString textBeginning(const QString &text, int maxLines = 30, int maxCharacters = 2000);

#endif // DIALOG_MESSAGEBOXES_H
