#pragma once

#include "Design/Brand/LogoMark.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace qh {

// The row in the corner of the picture and of every film frame: the logo, the wordmark
// and a text, centred on one line, `margin` from the top and left edges.
struct BrandLine {
    LogoMark logo;
    double logoSide = 20;
    QColor wordColor;
    double wordSize = 13;
    QString text;
    QFont font;
    QColor textColor;
    double spacing = 8;
    double margin = 24;

    void paint(QPainter& painter) const;
};

} // namespace qh
