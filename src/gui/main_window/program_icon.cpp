/*
 * Draws the program icon with QPainter: a dark rounded square, with corner radius a sixth of the
 * side, and "rx" in bold centred at half the side. At size 32 that is 16-pixel text and a
 * 5.33-pixel radius. program_icon gathers it at 16, 32, 48 and 64 pixels.
 */
#include "gui/main_window/program_icon.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace rx42 {

QPixmap program_icon_pixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    painter.setPen(QColor(0xf0, 0xb9, 0x0b));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(size / 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("rx"));
    painter.end();
    return pixmap;
}

QIcon program_icon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(program_icon_pixmap(size));
    return icon;
}

}  // namespace rx42
