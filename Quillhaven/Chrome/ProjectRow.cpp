/*
 * Paints one project row and answers its height for a given width: the name line on top, the
 * wrapped summary below, both starting after room for the dot. The row acts as a button until
 * beginRename makes a line edit over the name; from then hitButton refuses clicks, the name is not
 * painted, and the field's Return and Escape become renamed and renameCancelled. resizeEvent keeps
 * the field over the name line, and once made the field is never removed here.
 */
#include "Chrome/ProjectRow.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/SmoothRect.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace qh {

ProjectRow::ProjectRow(
    const QString& name, const QString& summary, bool current, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_summary(summary)
    , m_current(current)
    , m_theme(theme)
{
    setText(name);
    setAccessibleName(name);
    setAccessibleDescription(QStringLiteral("Open this project"));
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont ProjectRow::nameFont()
{
    return Brand::text(13, FontWeight::Medium, false);
}

qreal ProjectRow::textLeft() const
{
    // With the default style: 8 + 6 + 8 = 22 from the left edge.
    return m_look.pad.width() + m_look.dot + m_look.spacing;
}

qreal ProjectRow::summaryHeight(qreal width) const
{
    const QFontMetricsF metrics(Chrome::small());
    // The wrap width never drops below 10, so a row narrower than its padding still measures
    // something.
    const QRectF box = metrics.boundingRect(
        QRectF(0, 0, std::max<qreal>(10, width - textLeft() - m_look.pad.width()), 1e6), Qt::TextWordWrap,
        m_summary);
    return box.height();
}

int ProjectRow::heightForWidth(int width) const
{
    const qreal name = QFontMetricsF(nameFont()).height();
    // Example at 320 wide: the summary wraps within 320 − 22 − 8 = 290, and the height is 14 plus
    // the name line, 2 and the summary's lines, rounded up.
    return int(std::ceil(m_look.pad.height() * 2 + name + m_look.lineGap + summaryHeight(width)));
}

QSize ProjectRow::sizeHint() const
{
    // 320 is only a starting width; layouts that honour heightForWidth ask again with the real
    // one.
    return { 320, heightForWidth(320) };
}

void ProjectRow::beginRename(const QString& name)
{
    // The field is made once and reused; a second call only sets its text and shows it again.
    if (!m_field) {
        m_field = new QLineEdit(this);
        m_field->setFrame(false);
        m_field->setFont(nameFont());
        m_field->setPlaceholderText(QStringLiteral("Name"));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(palette);
        m_field->installEventFilter(this);
        // Emits whatever the field holds at Return, empty text included.
        connect(m_field, &QLineEdit::returnPressed, this, [this] { Q_EMIT renamed(m_field->text()); });
    }
    m_field->setText(name);
    m_field->show();
    // Called directly, with no event, to place the field at once; the override never reads its
    // argument.
    resizeEvent(nullptr);
    update();
}

bool ProjectRow::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is taken before the line edit sees it and becomes the cancel signal.
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT renameCancelled();
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ProjectRow::resizeEvent(QResizeEvent*)
{
    if (m_field) {
        const qreal name = QFontMetricsF(nameFont()).height();
        // Two pixels out to the left and top and four taller than the name line, reaching to the
        // right pad, so the field's text sits where the name is painted.
        m_field->setGeometry(QRectF(
            textLeft() - 2, m_look.pad.height() - 2, width() - textLeft() - m_look.pad.width() + 2, name + 4)
                                 .toAlignedRect());
    }
}

bool ProjectRow::hitButton(const QPoint& pos) const
{
    // While the field exists no click counts, so clicking into the field never opens the deck.
    return !m_field && rect().contains(pos);
}

void ProjectRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = palette().color(QPalette::WindowText);
    if (m_current) {
        QColor tint = foreground;
        tint.setAlphaF(0.05);
        painter.fillPath(SmoothRect::path(rect(), 6), tint);
        painter.setPen(Qt::NoPen);
        // The first branch colour, or copper when the theme has none.
        painter.setBrush(m_theme.branches.value(0, Brand::copper));
        painter.drawEllipse(QRectF(m_look.pad.width(), m_look.pad.height() + 6, m_look.dot, m_look.dot));
    }
    // No focus ring while the field is shown.
    if (hasFocus() && !m_field) {
        QColor ring = Brand::copper;
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(SmoothRect::rimPath(rect(), 6, 1.5));
    }
    const qreal left = textLeft();
    const qreal textWidth = width() - left - m_look.pad.width();
    const QFontMetricsF nameMetrics(nameFont());
    if (!m_field) {
        painter.setFont(nameFont());
        painter.setPen(foreground);
        // The name stays on one line, cut with an ellipsis when too wide.
        painter.drawText(QRectF(left, m_look.pad.height(), textWidth, nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignTop, nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));
    }
    painter.setFont(Chrome::small());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // The summary starts one lineGap below the name and takes the same height heightForWidth
    // counted for it.
    painter.drawText(QRectF(left, m_look.pad.height() + nameMetrics.height() + m_look.lineGap, textWidth,
                         summaryHeight(width())),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_summary);
}

} // namespace qh
