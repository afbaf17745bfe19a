// A text browser that asks for as much room as the classic toolkit's browser did.
#ifndef DIALOG_REPORTBROWSER_H
#define DIALOG_REPORTBROWSER_H

#include "guardedbrowser.h"

class ReportBrowser : public GuardedBrowser
{
    Q_OBJECT

public:
    using GuardedBrowser::GuardedBrowser;

    // Twelve lines wide and eight high, where Qt 6 asks for a fixed 256 by 192 pixels: with
    // the pages' size policies that is their minimum, and two of those side by side would
    // make the dialog open wider than its 464 by 334.
    QSize sizeHint() const override;
};

#endif // DIALOG_REPORTBROWSER_H
