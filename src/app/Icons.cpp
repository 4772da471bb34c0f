#include "app/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <array>
#include <cmath>

namespace vbfleet::icons {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled, so one drawing gives
// both sizes. Whole-unit lines sit on half units to stay sharp at 16 px.
using Drawing = void (*)(QPainter &);

const QColor kOutline(0x4a, 0x4a, 0x4a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFold(0xd8, 0xd8, 0xd8);
const QColor kTextLine(0x9a, 0xa4, 0xb0);
const QColor kCogFill(0x6c, 0x84, 0xa8);
const QColor kCogOutline(0x2c, 0x3c, 0x58);
const QColor kTitleBar(0x1c, 0x48, 0xb8);
const QColor kFormBody(0xd4, 0xd0, 0xc8);
const QColor kGreen(0x2c, 0xa0, 0x2c);
const QColor kDarkGreen(0x14, 0x5c, 0x14);
const QColor kRed(0xd8, 0x20, 0x20);
const QColor kDarkRed(0x80, 0x0c, 0x0c);

// One drawing at size pixels a side.
QImage drawnImage(Drawing draw, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    painter.end();
    return image;
}

QIcon makeIcon(Drawing draw)
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(drawnImage(draw, size)));
    return icon;
}

QPen outlinePen(const QColor &color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with its top right corner folded over; no fold for the
// sheets at the back of a stack.
void drawPage(QPainter &p, const QRectF &r, qreal fold = 4.0)
{
    p.setPen(outlinePen(kOutline));
    p.setBrush(kPaper);
    if (fold <= 0) {
        p.drawRect(r);
        return;
    }
    const QPointF foldTop(r.right() - fold, r.top());
    const QPointF foldSide(r.right(), r.top() + fold);
    const QPointF foldInner(r.right() - fold, r.top() + fold);
    p.drawPolygon(QPolygonF({r.topLeft(), foldTop, foldSide, r.bottomRight(), r.bottomLeft()}));
    p.setBrush(kFold);
    p.drawPolygon(QPolygonF({foldTop, foldInner, foldSide}));
}

// A smaller written page, leaving the bottom right corner for a sign.
void drawSourcePage(QPainter &p)
{
    drawPage(p, QRectF(1.5, 0.5, 10.0, 13.0));
    p.setPen(outlinePen(kTextLine));
    p.drawLine(QPointF(3.5, 3.5), QPointF(7.5, 3.5));
    p.drawLine(QPointF(3.5, 5.5), QPointF(9.5, 5.5));
    p.drawLine(QPointF(3.5, 7.5), QPointF(9.5, 7.5));
}

QPainterPath cogPath(const QPointF &centre, qreal radius)
{
    // Six broad teeth survive being drawn eight pixels wide.
    constexpr int kTeeth = 6;
    QPainterPath cog;
    cog.addEllipse(centre, radius * 0.72, radius * 0.72);
    QPainterPath tooth;
    tooth.addRect(QRectF(-radius * 0.2, -radius, radius * 0.4, radius * 0.5));
    for (int i = 0; i < kTeeth; ++i) {
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(i * 360.0 / kTeeth);
        cog = cog.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.25, radius * 0.25);
    return cog.subtracted(hole);
}

// The white rim keeps the cog readable where it overlaps another picture.
void drawCog(QPainter &p, const QPointF &centre, qreal radius)
{
    const QPainterPath cog = cogPath(centre, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(Qt::white, 2.0));
    p.drawPath(cog);
    p.setPen(outlinePen(kCogOutline));
    p.setBrush(kCogFill);
    p.drawPath(cog);
}

// A little form window: title bar over a grey body with one button.
void drawForm(QPainter &p, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kFormBody);
    p.drawRect(r);
    p.setBrush(kTitleBar);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 2.0));
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + 1.0, r.bottom() - 2.0, r.width() / 2, 1.0));
    p.setPen(outlinePen(kTitleBar.darker(140), 0.75));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// A thick sign made of two bars, with a darker rim so it stands out on paper.
void drawSign(QPainter &p, const QPointF &centre, qreal arm, qreal angle, const QColor &fill, const QColor &rim)
{
    QPainterPath sign;
    sign.moveTo(centre.x() - arm, centre.y());
    sign.lineTo(centre.x() + arm, centre.y());
    sign.moveTo(centre.x(), centre.y() - arm);
    sign.lineTo(centre.x(), centre.y() + arm);
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle);
    turn.translate(-centre.x(), -centre.y());
    sign = turn.map(sign);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, 4.0, Qt::SolidLine, Qt::SquareCap));
    p.drawPath(sign);
    p.setPen(QPen(fill, 2.0, Qt::SolidLine, Qt::SquareCap));
    p.drawPath(sign);
}

const QRectF kPageRect(2.5, 0.5, 11.0, 15.0);

void drawProjectFile(QPainter &p)
{
    drawPage(p, kPageRect);
    drawForm(p, QRectF(4.5, 6.0, 7.0, 7.0));
}

void drawProjectFileWithCog(QPainter &p)
{
    drawProjectFile(p);
    drawCog(p, QPointF(11.5, 11.5), 4.5);
}

void drawMissing(QPainter &p)
{
    p.setPen(outlinePen(kDarkRed));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(8.0, 8.0), 7.0, 7.0);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
    p.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
}

void drawCompile(QPainter &p)
{
    drawSourcePage(p);
    drawCog(p, QPointF(10.5, 10.5), 5.5);
}

// Rows of small pictures with their names, as the list shows them.
void drawView(QPainter &p)
{
    p.setPen(outlinePen(kOutline));
    p.setBrush(kPaper);
    p.drawRect(QRectF(0.5, 0.5, 15.0, 14.0));
    for (int row = 0; row < 3; ++row) {
        const qreal middle = 3.5 + row * 4.0;
        p.setPen(outlinePen(kTitleBar.darker(140)));
        p.setBrush(kTitleBar.lighter(150));
        p.drawRect(QRectF(2.5, middle - 1.0, 2.0, 2.0));
        p.setPen(outlinePen(kOutline));
        p.drawLine(QPointF(6.5, middle), QPointF(13.5, middle));
    }
}

void drawOpen(QPainter &p)
{
    const QColor back(0xd0, 0x98, 0x20);
    const QColor front(0xf8, 0xd0, 0x50);
    const QColor rim(0x80, 0x58, 0x08);
    p.setPen(outlinePen(rim));
    p.setBrush(back);
    p.drawPolygon(QPolygonF({QPointF(0.5, 2.5), QPointF(5.5, 2.5), QPointF(7.0, 4.5), QPointF(13.5, 4.5),
                             QPointF(13.5, 13.5), QPointF(0.5, 13.5)}));
    p.setBrush(front);
    p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.0, 13.5), QPointF(0.5, 13.5)}));
}

void drawSave(QPainter &p)
{
    const QColor body(0x30, 0x50, 0x98);
    p.setPen(outlinePen(body.darker(160)));
    p.setBrush(body);
    p.drawPolygon(QPolygonF(
        {QPointF(1.5, 1.5), QPointF(13.0, 1.5), QPointF(14.5, 3.0), QPointF(14.5, 14.5), QPointF(1.5, 14.5)}));
    // Metal shutter with its slot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xcc, 0xd4));
    p.drawRect(QRectF(4.0, 2.0, 7.0, 4.5));
    p.setBrush(body.darker(130));
    p.drawRect(QRectF(8.0, 2.5, 2.0, 3.0));
    // Label.
    p.setPen(outlinePen(body.darker(160), 0.75));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 8.5, 9.0, 6.0));
    p.setPen(outlinePen(kTextLine, 0.75));
    p.drawLine(QPointF(5.0, 10.5), QPointF(11.0, 10.5));
    p.drawLine(QPointF(5.0, 12.5), QPointF(11.0, 12.5));
}

void drawAdd(QPainter &p)
{
    drawSourcePage(p);
    drawSign(p, QPointF(11.5, 11.5), 3.5, 0.0, kGreen, kDarkGreen);
}

void drawDelete(QPainter &p)
{
    drawSign(p, QPointF(8.0, 8.0), 7.0, 45.0, kRed, kDarkRed);
}

void drawNew(QPainter &p)
{
    drawPage(p, kPageRect);
}

// Two arrows chasing each other round a circle.
void drawRefresh(QPainter &p)
{
    const QPointF centre(8.0, 8.0);
    const qreal radius = 5.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const QColor fill(0x20, 0x90, 0x40);
    for (int half = 0; half < 2; ++half) {
        // Degrees counter-clockwise from 3 o'clock; the heads land at 12 and 6
        // o'clock, where they fall on whole pixels.
        const qreal start = 220.0 + half * 180.0;
        const qreal span = -130.0;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(fill, 2.0, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(circle, int(start * 16), int(span * 16));
        // Arrow head at the end of the arc, pointing along it (clockwise).
        const qreal end = qDegreesToRadians(start + span);
        const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
        const QPointF along(std::sin(end), std::cos(end)); // clockwise tangent
        const QPointF outward(std::cos(end), -std::sin(end));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({tip + along * 3.0, tip + outward * 3.0, tip - outward * 3.0}));
    }
}

void drawWindow(QPainter &p)
{
    drawPage(p, QRectF(4.5, 0.5, 11.0, 11.0), 0.0);
    drawPage(p, QRectF(2.5, 2.5, 11.0, 11.0), 0.0);
    drawPage(p, QRectF(0.5, 4.5, 11.0, 11.0), 3.0);
    drawForm(p, QRectF(2.0, 8.0, 6.5, 6.0));
    drawCog(p, QPointF(11.5, 11.5), 4.5);
}

} // namespace

QIcon toolbar(const QString &imageKey)
{
    static const QHash<QString, QIcon> icons = {
        {QStringLiteral("Comp"), makeIcon(drawCompile)}, {QStringLiteral("View"), makeIcon(drawView)},
        {QStringLiteral("Open"), makeIcon(drawOpen)},    {QStringLiteral("Save"), makeIcon(drawSave)},
        {QStringLiteral("Add"), makeIcon(drawAdd)},      {QStringLiteral("Delete"), makeIcon(drawDelete)},
        {QStringLiteral("New"), makeIcon(drawNew)},      {QStringLiteral("Refresh"), makeIcon(drawRefresh)},
    };
    return icons.value(imageKey);
}

QIcon entry(EntryIcon icon)
{
    // Indexed by the enum value; asked for once per row, so built only once.
    static const std::array<QIcon, 4> icons = {
        QIcon(),
        makeIcon(drawProjectFile),
        makeIcon(drawMissing),
        makeIcon(drawProjectFileWithCog),
    };
    const auto index = size_t(icon);
    return index < icons.size() ? icons[index] : QIcon();
}

QIcon window()
{
    static const QIcon icon = makeIcon(drawWindow);
    return icon;
}

QImage windowImage(int size)
{
    return drawnImage(drawWindow, size);
}

} // namespace vbfleet::icons
