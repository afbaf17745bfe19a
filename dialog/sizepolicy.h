#ifndef DIALOG_SIZEPOLICY_H
#define DIALOG_SIZEPOLICY_H

#include <QSizePolicy>
#include <QWidget>

// Sets both size types with stretch factors 0, keeping the widget's own height-for-width flag.
inline void applySizePolicy(QWidget *widget, QSizePolicy::Policy horizontal,
                            QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

#endif // DIALOG_SIZEPOLICY_H
