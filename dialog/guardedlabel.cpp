/*
 * Before each size query and each event, guardLabelResources takes over any text document the
 * label has newly made, and only then does QLabel do its own work.
 */
#include "guardedlabel.h"

#include "localresource.h"

QSize GuardedLabel::sizeHint() const
{
    guardLabelResources(this);
    return QLabel::sizeHint();
}

QSize GuardedLabel::minimumSizeHint() const
{
    guardLabelResources(this);
    return QLabel::minimumSizeHint();
}

int GuardedLabel::heightForWidth(int width) const
{
    guardLabelResources(this);
    return QLabel::heightForWidth(width);
}

bool GuardedLabel::event(QEvent *event)
{
    guardLabelResources(this);
    return QLabel::event(event);
}
