#include "Controls/SoftRow.h"

#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

SoftRow::SoftRow(const QString& label, const std::optional<QString>& detail, const DeckTheme& theme,
    bool divider, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_divider(divider)
    , m_label(new SoftText(label, Brand::text(13, FontWeight::Semibold, false), theme.ink))
    , m_trailing(trailing)
{
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(3);
    // Stretches above and below keep the text column centred when the control is taller.
    text->addStretch(1);
    text->addWidget(m_label);
    if (detail) {
        m_detail = new SoftText(*detail, Brand::text(11.5, FontWeight::Medium, false), theme.muted);
        m_detail->setLineSpacing(1.5);
        text->addWidget(m_detail);
    }
    text->addStretch(1);

    auto* row = new QHBoxLayout(this);
    // The hairline takes the point under the bottom padding.
    row->setContentsMargins(inset, padding, inset, padding + (divider ? 1 : 0));
    row->setSpacing(0);
    row->addLayout(text, 1);
    if (trailing) {
        // 14 points on either side of a flexible space of at least 8.
        row->addSpacing(14 + 8 + 14);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SoftRow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_label->setColor(theme.ink);
    if (m_detail)
        m_detail->setColor(theme.muted);
    update();
}

void SoftRow::paintEvent(QPaintEvent*)
{
    if (!m_divider)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(inset, height() - 1, width() - inset, 1), m_theme.rule);
}

} // namespace qh
