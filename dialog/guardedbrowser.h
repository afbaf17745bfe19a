// A text browser whose images and followed links come from regular files only.
#ifndef DIALOG_GUARDEDBROWSER_H
#define DIALOG_GUARDEDBROWSER_H

#include <QTextBrowser>

class GuardedBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;

    // Names resolve as the toolkit's browser resolves them; what they name is read by
    // resourceFor, where the toolkit would read a device or a FIFO whole, or wait on it.
    QVariant loadResource(int type, const QUrl &name) override;
};

#endif // DIALOG_GUARDEDBROWSER_H
