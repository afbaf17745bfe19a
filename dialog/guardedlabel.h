// A label for text from outside the program: the images its rich text names come from
// regular files only.
#ifndef DIALOG_GUARDEDLABEL_H
#define DIALOG_GUARDEDLABEL_H

#include <QLabel>

class GuardedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    // The label lays its text out, and so loads the images, only from these entries; each
    // first hands a newly made text document over to guardLabelResources.
    bool event(QEvent *event) override;
};

#endif // DIALOG_GUARDEDLABEL_H
