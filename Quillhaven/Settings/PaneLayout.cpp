#include "Settings/PaneLayout.h"

#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh::PaneLayout {

namespace {

class Hairline final : public QWidget {
public:
    Hairline(const DeckTheme& theme, int leading)
        : m_color(theme.rule)
        , m_leading(leading)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(m_leading, 0, width() - m_leading, 1), m_color);
    }

private:
    QColor m_color;
    int m_leading;
};

} // namespace

QWidget* line(const QList<QWidget*>& pieces, int spacing, QMargins margins)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* piece : pieces) {
        if (piece)
            layout->addWidget(piece, 0, Qt::AlignVCenter);
        else
            layout->addStretch(1);
    }
    return widget;
}

QWidget* column(const QList<QWidget*>& pieces, int spacing, QMargins margins)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* piece : pieces)
        layout->addWidget(piece);
    return widget;
}

QWidget* hairline(const DeckTheme& theme, int leading)
{
    return new Hairline(theme, leading);
}

SoftText* text(const QString& text, qreal size, FontWeight weight, const QColor& color, bool italic)
{
    return new SoftText(text, Brand::text(size, weight, italic), color);
}

} // namespace qh::PaneLayout
