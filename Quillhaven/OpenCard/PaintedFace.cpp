/*
 * Paints a card face from its FaceData at whatever width the layout gives it, the height following
 * the width. The FaceLayout is built only when first asked for and kept for one width; setData
 * drops it, and asking at another width builds it again.
 */
#include "OpenCard/PaintedFace.h"

#include "Faces/FacePainter.h"

#include <QPainter>

#include <cmath>

namespace qh {

PaintedFace::PaintedFace(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaintedFace::setData(const FaceData& data)
{
    m_data = data;
    m_layout.reset();
    setAccessibleName(data.title);
    updateGeometry();
    update();
}

const FaceLayout& PaintedFace::layoutAt(int width) const
{
    // Rebuilt when none exists or its rounded width differs: a layout 300.4 wide serves a width of
    // 300; the width given is at least 1.
    if (!m_layout || std::lround(m_layout->width()) != width) {
        FaceData data = m_data;
        data.width = std::max(width, 1);
        m_layout.emplace(data, m_theme);
    }
    return *m_layout;
}

int PaintedFace::heightForWidth(int width) const
{
    return int(std::ceil(layoutAt(width).height()));
}

QSize PaintedFace::sizeHint() const
{
    // Before the widget has a width, the hint is the height laid out at 300.
    const int width = this->width() > 0 ? this->width() : 300;
    return QSize(width, heightForWidth(width));
}

void PaintedFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FacePainter::paint(painter, layoutAt(width()));
}

} // namespace qh
