/*
 * Sizes the browser from its font's line height, counting the frame on both sides.
 */
#include "reportbrowser.h"

QSize ReportBrowser::sizeHint() const
{
    const int line = fontMetrics().height();
    const int frame = 2 * frameWidth();
    return QSize(12 * line + frame, 8 * line + frame);
}
