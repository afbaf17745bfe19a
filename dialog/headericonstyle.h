// A header style that draws its section icons at their own size, as the classic toolkit did,
// where Qt 6 scales every header icon into the style's small 16 by 16 square.
#ifndef DIALOG_HEADERICONSTYLE_H
#define DIALOG_HEADERICONSTYLE_H

#include <QProxyStyle>
#include <QSize>

class QHeaderView;

class HeaderIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Gives header the style, owned by header, for icons up to iconSize.
    static void apply(QHeaderView *header, const QSize &iconSize);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    HeaderIconStyle(const QString &baseStyle, int iconExtent);

    int iconExtent;
};

#endif // DIALOG_HEADERICONSTYLE_H
