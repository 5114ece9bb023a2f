#include "Faces/BuildSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

void BuildSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    const qreal s = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    auto at = [&r](qreal x, qreal y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max<qreal>(1, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    const bool filled = name.endsWith(QStringLiteral(".fill"));
    if (name == QStringLiteral("terminal")) {
        path.moveTo(at(0.15, 0.25));
        path.lineTo(at(0.45, 0.5));
        path.lineTo(at(0.15, 0.75));
        path.moveTo(at(0.55, 0.8));
        path.lineTo(at(0.9, 0.8));
    } else if (name == QStringLiteral("pencil")) {
        path.moveTo(at(0.15, 0.85));
        path.lineTo(at(0.25, 0.6));
        path.lineTo(at(0.7, 0.15));
        path.lineTo(at(0.85, 0.3));
        path.lineTo(at(0.4, 0.75));
        path.closeSubpath();
    } else if (name.startsWith(QStringLiteral("checkmark"))) {
        if (name.contains(QStringLiteral("circle")))
            path.addEllipse(r.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
        path.moveTo(at(0.25, 0.52));
        path.lineTo(at(0.43, 0.7));
        path.lineTo(at(0.77, 0.3));
    } else if (name.startsWith(QStringLiteral("xmark"))
        || name.startsWith(QStringLiteral("exclamationmark"))) {
        path.addEllipse(r.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
        if (name.startsWith(QStringLiteral("xmark"))) {
            path.moveTo(at(0.35, 0.35));
            path.lineTo(at(0.65, 0.65));
            path.moveTo(at(0.65, 0.35));
            path.lineTo(at(0.35, 0.65));
        } else {
            path.moveTo(at(0.5, 0.3));
            path.lineTo(at(0.5, 0.58));
            path.moveTo(at(0.5, 0.72));
            path.lineTo(at(0.5, 0.73));
        }
    } else if (name.startsWith(QStringLiteral("arrow.uturn"))) {
        const bool back = name.endsWith(QStringLiteral("backward"));
        const qreal x0 = back ? 0.2 : 0.8;
        const qreal x1 = back ? 0.8 : 0.2;
        path.moveTo(at(x0, 0.35));
        path.lineTo(at(x1 + (back ? -0.1 : 0.1), 0.35));
        path.arcTo(QRectF(at(back ? 0.45 : 0.15, 0.35), QSizeF(0.4 * s, 0.4 * s)), 90, back ? -180 : 180);
        path.lineTo(at(0.45, 0.75));
        path.moveTo(at(x0 + (back ? 0.18 : -0.18), 0.17));
        path.lineTo(at(x0, 0.35));
        path.lineTo(at(x0 + (back ? 0.18 : -0.18), 0.53));
    } else if (name == QStringLiteral("arrow.clockwise")) {
        path.arcMoveTo(r.adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15), 80);
        path.arcTo(r.adjusted(s * 0.15, s * 0.15, -s * 0.15, -s * 0.15), 80, -300);
        path.moveTo(at(0.42, 0.05));
        path.lineTo(at(0.6, 0.16));
        path.lineTo(at(0.45, 0.32));
    } else if (name.startsWith(QStringLiteral("arrow"))) {
        // Diagonal and turning arrows read alike at this size: a shaft and a head.
        path.moveTo(at(0.2, 0.8));
        path.lineTo(at(0.8, 0.2));
        path.moveTo(at(0.4, 0.2));
        path.lineTo(at(0.8, 0.2));
        path.lineTo(at(0.8, 0.6));
    } else if (name == QStringLiteral("folder")) {
        path.moveTo(at(0.1, 0.25));
        path.lineTo(at(0.4, 0.25));
        path.lineTo(at(0.5, 0.35));
        path.lineTo(at(0.9, 0.35));
        path.lineTo(at(0.9, 0.8));
        path.lineTo(at(0.1, 0.8));
        path.closeSubpath();
    } else if (name == QStringLiteral("play.fill")) {
        path.moveTo(at(0.25, 0.15));
        path.lineTo(at(0.85, 0.5));
        path.lineTo(at(0.25, 0.85));
        path.closeSubpath();
    } else if (name == QStringLiteral("stop.fill")) {
        path.addRoundedRect(r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2), s * 0.1, s * 0.1);
    } else if (name == QStringLiteral("eye")) {
        path.moveTo(at(0.05, 0.5));
        path.quadTo(at(0.5, 0.05), at(0.95, 0.5));
        path.quadTo(at(0.5, 0.95), at(0.05, 0.5));
        path.addEllipse(r.center(), s * 0.12, s * 0.12);
    } else if (name == QStringLiteral("magnifyingglass")) {
        path.addEllipse(QRectF(at(0.1, 0.1), QSizeF(0.55 * s, 0.55 * s)));
        path.moveTo(at(0.58, 0.58));
        path.lineTo(at(0.9, 0.9));
    } else if (name == QStringLiteral("doc.text")) {
        // A page with a folded corner and its lines.
        path.moveTo(at(0.6, 0.08));
        path.lineTo(at(0.2, 0.08));
        path.lineTo(at(0.2, 0.92));
        path.lineTo(at(0.8, 0.92));
        path.lineTo(at(0.8, 0.28));
        path.closeSubpath();
        for (qreal y : { 0.45, 0.6, 0.75 }) {
            path.moveTo(at(0.35, y));
            path.lineTo(at(0.65, y));
        }
    } else if (name == QStringLiteral("list.bullet")) {
        for (qreal y : { 0.25, 0.5, 0.75 }) {
            path.addEllipse(at(0.15, y), s * 0.04, s * 0.04);
            path.moveTo(at(0.35, y));
            path.lineTo(at(0.88, y));
        }
    } else if (name == QStringLiteral("person.2")) {
        // Two heads and shoulders, the second behind the first.
        path.addEllipse(at(0.38, 0.32), s * 0.13, s * 0.13);
        path.moveTo(at(0.12, 0.85));
        path.quadTo(at(0.38, 0.45), at(0.64, 0.85));
        path.addEllipse(at(0.7, 0.28), s * 0.11, s * 0.11);
        path.moveTo(at(0.66, 0.55));
        path.quadTo(at(0.88, 0.5), at(0.92, 0.78));
    } else if (name == QStringLiteral("square.on.square")) {
        path.addRoundedRect(QRectF(at(0.3, 0.3), QSizeF(0.58 * s, 0.58 * s)), s * 0.08, s * 0.08);
        path.moveTo(at(0.2, 0.7));
        path.lineTo(at(0.12, 0.7));
        path.lineTo(at(0.12, 0.12));
        path.lineTo(at(0.7, 0.12));
        path.lineTo(at(0.7, 0.2));
    } else if (name.endsWith(QStringLiteral(".bubble"))) {
        // A speech bubble with its tail; text in it as lines, a question as its mark.
        path.addRoundedRect(QRectF(at(0.08, 0.12), QSizeF(0.84 * s, 0.6 * s)), s * 0.18, s * 0.18);
        path.moveTo(at(0.28, 0.72));
        path.lineTo(at(0.22, 0.92));
        path.lineTo(at(0.45, 0.72));
        if (name.startsWith(QStringLiteral("questionmark"))) {
            path.moveTo(at(0.4, 0.33));
            path.quadTo(at(0.5, 0.2), at(0.6, 0.33));
            path.quadTo(at(0.6, 0.42), at(0.5, 0.46));
            path.lineTo(at(0.5, 0.52));
            path.addEllipse(at(0.5, 0.62), s * 0.02, s * 0.02);
        } else {
            for (qreal y : { 0.32, 0.5 }) {
                path.moveTo(at(0.28, y));
                path.lineTo(at(0.72, y));
            }
        }
    } else if (name == QStringLiteral("globe")) {
        path.addEllipse(r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
        path.moveTo(at(0.1, 0.5));
        path.lineTo(at(0.9, 0.5));
        path.addEllipse(r.adjusted(s * 0.32, s * 0.1, -s * 0.32, -s * 0.1));
    } else if (name.startsWith(QStringLiteral("hand.raised"))) {
        path.addRoundedRect(QRectF(at(0.25, 0.3), QSizeF(0.5 * s, 0.6 * s)), s * 0.2, s * 0.2);
        for (qreal x : { 0.33, 0.5, 0.67 }) {
            path.moveTo(at(x, 0.35));
            path.lineTo(at(x, 0.1));
        }
    } else if (name.startsWith(QStringLiteral("wrench"))) {
        path.moveTo(at(0.2, 0.8));
        path.lineTo(at(0.6, 0.4));
        path.addEllipse(QRectF(at(0.5, 0.1), QSizeF(0.35 * s, 0.35 * s)));
    } else {
        path.addEllipse(r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2));
        if (name.startsWith(QStringLiteral("info"))) {
            path.moveTo(at(0.5, 0.47));
            path.lineTo(at(0.5, 0.64));
            path.addEllipse(at(0.5, 0.36), s * 0.02, s * 0.02);
        }
    }
    if (filled) {
        painter.setBrush(color);
        painter.drawPath(path);
    } else {
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace qh
