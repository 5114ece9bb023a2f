/*
 * Builds and paints the floating capture prompt. The constructor sizes the window and sets the
 * thought field under the header row. present() restyles the field from a theme and brings the
 * window up with focus. paintEvent draws the card, logo, wordmark and key hint around the field.
 * The field's submit and cancel are passed on as the prompt's own signals, with blank thoughts
 * dropped; placement() only computes a rectangle and touches no widget state.
 */
#include "Shell/QuickCapturePrompt.h"

#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Brand/Wordmark.h"
#include "Design/Paint/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

QuickCapturePrompt::QuickCapturePrompt(bool seeThrough, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_seeThrough(seeThrough)
    , m_field(new ThoughtField(this))
{
    setWindowTitle(QStringLiteral("Quick Capture"));
    // Translucency is set only when asked for; otherwise the window is opaque and paintEvent fills
    // all of it.
    setAttribute(Qt::WA_TranslucentBackground, seeThrough);
    setFixedSize(windowSize);
    m_field->setPlaceholder(QStringLiteral("What's on your mind?"));
    m_field->setMaxLines(4);
    // With the default Style the field lands at x 32 (10 + 22), y 58 (32 + 16 + 10), 456 wide (500
    // - 44) and 100 high (190 - 64 - 16 - 10), inside the card's inner margin under the header.
    m_field->setGeometry(m_look.outer + m_look.inner,
        m_look.outer + m_look.inner + m_look.headerHeight + m_look.spacing,
        m_look.cardWidth - 2 * m_look.inner,
        windowSize.height() - 2 * (m_look.outer + m_look.inner) - m_look.headerHeight - m_look.spacing);
    // An all-blank entry returns before clearing, so the blanks stay in the field; clearing comes
    // before the emit so a handler that refills the field is not wiped afterwards.
    connect(m_field, &ThoughtField::submitted, this, [this](const QString& text) {
        const QString thought = text.trimmed();
        if (thought.isEmpty())
            return;
        m_field->setText(QString());
        Q_EMIT submitted(thought);
    });
    connect(m_field, &ThoughtField::cancelled, this, &QuickCapturePrompt::cancelled);
}

QRect QuickCapturePrompt::placement(const QRect& available)
{
    // For an available area of (0, 0, 1920, 1080): bottom = round(1080 * 0.38) = 410, so the top
    // is 220 and x is 960 - 260 = 700.
    const int bottom = qRound(available.y() + available.height() * (1 - 0.62));
    return QRect(available.x() + available.width() / 2 - windowSize.width() / 2, bottom - windowSize.height(),
        windowSize.width(), windowSize.height());
}

void QuickCapturePrompt::present(const DeckTheme& theme, const QString& text)
{
    m_theme = theme;
    // Only the family and style come from the theme's title font; the size is forced to the
    // Style's 22 px.
    QFont font = theme.title.font();
    font.setPixelSize(qRound(m_look.fieldFontSize));
    m_field->setFont(font);
    m_field->setColor(theme.ink);
    m_field->setCaretColor(theme.ink);
    QColor placeholder = theme.muted;
    // The placeholder is the muted colour at three quarters of its own alpha, e.g. 1.0 becomes
    // 0.75.
    placeholder.setAlphaF(placeholder.alphaF() * 0.75);
    m_field->setPlaceholderColor(placeholder);
    m_field->setText(text);
    show();
    raise();
    activateWindow();
    m_field->requestFocus();
    // Repaints so a prompt that was already visible takes the new theme's card colours.
    update();
}

void QuickCapturePrompt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_seeThrough) {
        QPainterPath card;
        card.addRoundedRect(m_look.card(), m_theme.radius + 2, m_theme.radius + 2);
        SoftShadow::paint(painter, card, QColor(0, 0, 0, qRound(0.22 * 255)), 24, QPointF(0, 12));
        painter.fillPath(card, m_theme.card);
        painter.strokePath(card, QPen(m_theme.cardStroke, 0.8));
    } else {
        // Nothing blends the window's edges: the whole window is the card, square, so
        // no corner or shadow is left to show black.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect(), m_theme.card);
        painter.setPen(QPen(m_theme.cardStroke, 1));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so the 1 px square stroke lies inside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Antialiasing goes back on for the logo, the wordmark and the hint.
        painter.setRenderHint(QPainter::Antialiasing);
    }

    // With the defaults the header is (32, 32) and 456 by 16; the logo takes a 16 by 16 square at
    // its left.
    const QRectF header(m_look.outer + m_look.inner, m_look.outer + m_look.inner,
        m_look.cardWidth - 2 * m_look.inner, m_look.headerHeight);
    LogoMark logo;
    logo.style = m_theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    logo.ink = m_theme.ink;
    logo.paper = m_theme.card;
    logo.accent = Brand::copper;
    logo.paint(painter, QRectF(header.topLeft(), QSizeF(m_look.headerHeight, m_look.headerHeight)));
    // The wordmark starts 8 px right of the logo square and is centred on the header's middle
    // line.
    const Wordmark wordmark { m_theme.muted, 12, Brand::copper };
    const QSizeF word = wordmark.sizeHint();
    wordmark.paint(painter,
        QRectF(header.left() + m_look.headerHeight + 8, header.center().y() - word.height() / 2, word.width(),
            word.height()));
    painter.setFont(Chrome::small());
    painter.setPen(m_theme.muted);
    // The hint is right-aligned in the same header rectangle, so it shares the logo's row.
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Return to deal · Esc"));
}

} // namespace qh
