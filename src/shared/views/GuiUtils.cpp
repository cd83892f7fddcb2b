#include "shared/views/GuiUtils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace yuf {

QIcon LineCrossingDirectionIcon(int direction)
{
    if (direction < 0 || direction > 7)
        return {};
    // Arrow angle on screen, counter-clockwise from "right"; the field's Y axis points up.
    // 4: bottom right to top left, 5: bottom left to top right,
    // 6: top left to bottom right, 7: top right to bottom left.
    static const double cScreenAngle[] = {0, 180, 90, 270, 135, 45, 315, 225};
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    p.rotate(-cScreenAngle[direction]);
    p.setPen(QPen(Qt::black, 1.6));
    p.drawLine(QPointF(-6, 0), QPointF(4, 0));
    QPainterPath head;
    head.moveTo(6, 0);
    head.lineTo(1.5, -3.5);
    head.lineTo(1.5, 3.5);
    head.closeSubpath();
    p.fillPath(head, Qt::black);
    return QIcon(pix);
}

void FillLineCrossingDirections(QComboBox* combo, bool checkDirection, std::int32_t startX,
                                std::int32_t startY, std::int32_t endX, std::int32_t endY)
{
    combo->clear();
    for (const LineCrossingChoice& c :
         LineCrossingDirectionChoices(checkDirection, startX, startY, endX, endY)) {
        combo->addItem(LineCrossingDirectionIcon(c.value),
                       QCoreApplication::translate("LineCrossing", c.description.toUtf8().constData()),
                       c.value);
    }
}

int ScaleToDPI(double pixelsPerInch, int value)
{
    return static_cast<int>(std::nearbyint(value * pixelsPerInch / 96.0));
}

int ScaleToMonitorDPI(const QWidget* control, int value)
{
    return ScaleToDPI(control->logicalDpiX(), value);
}

} // namespace yuf
