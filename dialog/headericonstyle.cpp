#include "headericonstyle.h"

#include <QApplication>
#include <QHeaderView>

HeaderIconStyle::HeaderIconStyle(const QString &baseStyle, int iconExtent)
    : QProxyStyle(baseStyle)
    , iconExtent(iconExtent)
{
}

void HeaderIconStyle::apply(QHeaderView *header, const QSize &iconSize)
{
    // A style of its own kind, not the application's, which a proxy would take over.
    auto *style = new HeaderIconStyle(QApplication::style()->name(),
                                      qMax(iconSize.width(), iconSize.height()));
    style->setParent(header);
    header->setStyle(style);
}

int HeaderIconStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                 const QWidget *widget) const
{
    // The header measures and draws a section's icon in a square of the small icon size; an
    // icon is never drawn larger than its own pixmap.
    if (metric == PM_SmallIconSize)
        return qMax(iconExtent, QProxyStyle::pixelMetric(metric, option, widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
}
