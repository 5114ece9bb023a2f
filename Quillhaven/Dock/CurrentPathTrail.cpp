/*
 * Lays out, paints and handles input for the breadcrumb trail of an open deck. refresh() walks the
 * focused card's parents into m_path, lays out the full form, and falls back to the compact form
 * when the full one is wider than the available width; the chosen pieces then drive painting, hit
 * testing, tooltips and the invisible accessibility buttons. Each piece's index points into
 * m_path, so m_path and m_pieces must always be rebuilt together. Clicks and assistive presses
 * both end in activate(), which calls the session's navigator or opens the "…" menu.
 */
#include "Dock/CurrentPathTrail.h"

#include "Controls/HelpTip.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/ToolSymbol.h"
#include "Dock/Hint.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/SessionNavigator.h"
#include "Support/Text.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace qh {

namespace {

using TrailPieceKind = CurrentPathTrail::Piece::Kind;

// Caps the parent walk in pathTo, so a chain of parents that loops back on itself still ends.
constexpr int trailLongestWalk = 10000;

// An invisible button over one piece of the trail for assistive technologies, which
// press it; the trail itself draws the piece and takes the pointer.
class TrailAccessTarget final : public QAbstractButton {
public:
    explicit TrailAccessTarget(QWidget* parent)
        : QAbstractButton(parent)
    {
        // The trail widget underneath takes the pointer; this button only answers assistive
        // presses, and it paints nothing.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (press)
                press();
        });
    }

    // Set by placeTargets for each layout; an empty function makes a press do nothing.
    std::function<void()> press;

protected:
    void paintEvent(QPaintEvent*) override { }
};

} // namespace

// Fonts are measured once here, and refresh() at the end lays out the first form. The row height
// is the current crumb's line height plus the vertical pad above and below. The menu width gets 4
// points more than the ellipsis itself.
CurrentPathTrail::CurrentPathTrail(OpenDeck& session, const QUuid& currentID, const DeckTheme& theme,
    const PathTrailStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_current(currentID)
    , m_theme(theme)
    , m_style(style)
    , m_crumbMetrics(m_style.crumb)
    , m_currentMetrics(m_style.currentCrumb)
    , m_menuWidth(std::ceil(QFontMetricsF(m_style.menu).horizontalAdvance(QStringLiteral("…"))) + 4)
    , m_separatorWidth(std::ceil(m_crumbMetrics.horizontalAdvance(QStringLiteral("›"))))
    , m_forkWidth(std::ceil(QFontMetricsF(m_style.fork).horizontalAdvance(QStringLiteral("Back to fork"))))
    , m_rowHeight(int(std::ceil(m_currentMetrics.height() + 2 * m_style.pad.height())))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Current path"));
    refresh();
}

void CurrentPathTrail::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    redraw();
}

void CurrentPathTrail::setCurrent(const QUuid& id)
{
    // The same card again skips the refresh entirely.
    if (id == m_current)
        return;
    m_current = id;
    refresh();
}

void CurrentPathTrail::setAvailableWidth(qreal width)
{
    m_available = width;
    refresh();
}

// ---- Decisions

QList<CurrentPathTrail::PathCard> CurrentPathTrail::pathTo(const Project& deck, const QUuid& id)
{
    // Cards are appended from the focused card upward and then reversed, so the root comes first.
    // For example, C with parent B with parent A gives C, B, A, then A, B, C. An id that is not in
    // the deck gives an empty path.
    QList<CurrentPathTrail::PathCard> path;
    const Card* card = deck.cards.find(id);
    while (card && path.size() < trailLongestWalk) {
        path.append(CurrentPathTrail::PathCard { card->id, card->title });
        // A parent id that does not resolve ends the walk, so the path then starts at the last
        // card that was found.
        card = card->parentID ? deck.cards.find(*card->parentID) : nullptr;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

QList<int> CurrentPathTrail::crumbs(qsizetype n, bool compact)
{
    QList<int> list;
    if (compact) {
        // The compact form shows the last card alone, and nothing for an empty path.
        if (n >= 1)
            list << int(n - 1);
        return list;
    }
    if (n <= 3) {
        for (int i = 0; i < n; ++i)
            list << i;
        return list;
    }
    // For four or more cards, the root, the parent and the card are shown. For n = 5 that is {0,
    // 3, 4}, and menuCards(5) supplies the hidden 1 and 2.
    return { 0, int(n - 2), int(n - 1) };
}

QList<int> CurrentPathTrail::menuCards(qsizetype n)
{
    QList<int> list;
    // For n ≤ 3 the loop does not run, and the list is empty.
    for (int i = 1; i <= n - 3; ++i)
        list << i;
    return list;
}

QString CurrentPathTrail::crumbText(const QString& title, bool compact)
{
    // The compact form shows one crumb, so it gets the larger limit.
    return Text::clip(title, compact ? 5 : 4);
}

QString CurrentPathTrail::menuText(const QString& title)
{
    return Text::clip(title, 9);
}

// ---- The widget

QList<CurrentPathTrail::Piece> CurrentPathTrail::layoutForm(bool compact) const
{
    const qsizetype n = m_path.size();
    QList<CurrentPathTrail::Piece> pieces;
    // Pieces are placed left to right from the pad, each advancing x by its width plus the
    // spacing. Heights stay 0 until the final pass below.
    qreal x = m_style.pad.width();
    const auto place = [&](CurrentPathTrail::Piece piece, qreal width) {
        piece.rect = QRectF(x, 0, width, 0);
        x += width + m_style.spacing;
        pieces << piece;
    };
    place(CurrentPathTrail::Piece { TrailPieceKind::Glyph, -1, {}, {} }, m_style.glyph);
    const QList<int> shown = crumbs(n, compact);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i >= 1) {
            // In the full form with four or more cards, the first gap (between root and parent)
            // becomes the "…" menu instead of a separator. For n = 5 the row reads Glyph, Crumb 0,
            // Menu, Crumb 3, Separator, Crumb 4, Rule, Fork.
            if (!compact && n >= 4 && i == 1)
                place(CurrentPathTrail::Piece { TrailPieceKind::Menu, -1, QStringLiteral("…"), {} },
                    m_menuWidth);
            else
                place(CurrentPathTrail::Piece { TrailPieceKind::Separator, -1, QStringLiteral("›"), {} },
                    m_separatorWidth);
        }
        const int index = shown[i];
        const CurrentPathTrail::PathCard& card = m_path[index];
        const QString text = crumbText(card.title, compact);
        const qreal width = crumbWidth(text, card.id == m_current);
        place(CurrentPathTrail::Piece { TrailPieceKind::Crumb, index, text, {} }, width);
    }
    // The fork group joins both forms whenever the path has a parent.
    if (hasForkGroup(n)) {
        place(CurrentPathTrail::Piece { TrailPieceKind::Rule, -1, {}, {} }, m_style.rule);
        place(CurrentPathTrail::Piece { TrailPieceKind::Fork, -1, QStringLiteral("Back to fork"), {} },
            m_forkWidth);
    }
    const qreal height = rowHeight();
    for (CurrentPathTrail::Piece& piece : pieces)
        piece.rect = QRectF(piece.rect.left(), 0, piece.rect.width(), height);
    return pieces;
}

qreal CurrentPathTrail::crumbWidth(const QString& text, bool current) const
{
    // Plain and current crumbs use different fonts, so each has its own cache. Index 1 holds the
    // current font's widths.
    QHash<QString, qreal>& known = m_crumbWidths[current ? 1 : 0];
    if (const auto found = known.constFind(text); found != known.constEnd())
        return *found;
    // Titles come and go with the deck: start again rather than grow without end.
    if (known.size() >= 512)
        known.clear();
    // Widths are capped at crumbMaxWidth, and paintTrail clips any text that runs longer.
    const qreal width = std::min(
        crumbMaxWidth, std::ceil((current ? m_currentMetrics : m_crumbMetrics).horizontalAdvance(text)));
    known.insert(text, width);
    return width;
}

void CurrentPathTrail::refresh()
{
    // The same card of the same deck revision at the same width: nothing to redo.
    const qint64 revision = m_session ? m_session->projectRevision() : -1;
    if (m_laidOut && revision == m_laidRevision && m_current == m_laidCurrent && m_available == m_laidWidth)
        return;
    m_laidOut = true;
    m_laidRevision = revision;
    m_laidCurrent = m_current;
    m_laidWidth = m_available;
    m_path = m_session ? pathTo(m_session->project(), m_current) : QList<CurrentPathTrail::PathCard> {};
    // The full form is always built first; its right edge plus the end pad decides whether it
    // fits.
    const QList<CurrentPathTrail::Piece> full = layoutForm(false);
    const qreal fullWidth = full.isEmpty() ? 0 : full.last().rect.right() + m_style.pad.width();
    m_compact = fullWidth > m_available;
    m_pieces = m_compact ? layoutForm(true) : full;
    // Piece indices may have changed, so the old hover cannot be kept.
    m_hover = -1;
    placeTargets();
    // Resizing and updateGeometry only happen when the hint changed, so the owning layout picks up
    // the new width.
    if (const QSize size = sizeHint(); size != this->size()) {
        resize(size);
        updateGeometry();
    }
    redraw();
}

QString CurrentPathTrail::crumbAccessibleName(const QString& title, bool current)
{
    return (current ? QStringLiteral("Current card: ") : QStringLiteral("Return to ")) + title;
}

void CurrentPathTrail::placeTargets()
{
    // The targets are kept and renamed: a focus move changes their words, not their number.
    qsizetype used = 0;
    // Only crumbs, the menu and the fork get targets; glyphs, separators and rules are skipped by
    // the default case.
    for (const CurrentPathTrail::Piece& piece : std::as_const(m_pieces)) {
        QString name;
        switch (piece.kind) {
        case TrailPieceKind::Crumb: {
            const CurrentPathTrail::PathCard& card = m_path[piece.index];
            name = crumbAccessibleName(card.title, card.id == m_current);
            break;
        }
        case TrailPieceKind::Menu:
            name = QStringLiteral("Earlier cards on this path");
            break;
        case TrailPieceKind::Fork:
            name = piece.text;
            break;
        default:
            continue;
        }
        // A target is created only when the layout needs more than were ever made; surplus targets
        // are hidden after the loop.
        if (used == m_targets.size())
            m_targets << new TrailAccessTarget(this);
        auto* target = static_cast<TrailAccessTarget*>(m_targets[used++]);
        // The name is only set when it differs.
        if (target->accessibleName() != name)
            target->setAccessibleName(name);
        target->setAccessibleDescription(piece.kind == TrailPieceKind::Fork
                ? QStringLiteral("Return to the nearest card with an unexplored door.")
                : QString());
        // The piece is captured by value, so a press acts on the layout it was placed for.
        target->press = [this, piece] { activate(piece); };
        target->setGeometry(piece.rect.toAlignedRect());
        target->setVisible(true);
    }
    for (qsizetype i = used; i < m_targets.size(); ++i)
        m_targets[i]->setVisible(false);
}

int CurrentPathTrail::rowHeight() const
{
    return m_rowHeight;
}

QSize CurrentPathTrail::sizeHint() const
{
    // With no pieces the hint is an invalid QSize.
    if (m_pieces.isEmpty())
        return {};
    const QRectF last = m_pieces.last().rect;
    return QSize(int(std::ceil(last.right() + m_style.pad.width())), int(last.height()));
}

int CurrentPathTrail::pieceAt(QPointF point) const
{
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const TrailPieceKind kind = m_pieces[i].kind;
        // The first clickable piece containing the point wins, and other kinds never count as a
        // hit.
        const bool clickable
            = kind == TrailPieceKind::Crumb || kind == TrailPieceKind::Menu || kind == TrailPieceKind::Fork;
        if (clickable && m_pieces[i].rect.contains(point))
            return int(i);
    }
    return -1;
}

void CurrentPathTrail::redraw()
{
    // Clearing the cached picture makes the next paint call paintTrail again.
    m_picture.clear();
    update();
}

void CurrentPathTrail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The trail is drawn into m_picture through paintTrail, at the widget's size and device pixel
    // ratio.
    m_picture.draw(painter, size(), devicePixelRatioF(), [this](QPainter& p) { paintTrail(p); });
}

void CurrentPathTrail::paintTrail(QPainter& painter) const
{
    // The half-pixel inset puts the 1-point stroke on whole pixels, and a radius of half the
    // height rounds the ends fully.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = SmoothRect::path(capsule, capsule.height() / 2);
    painter.fillPath(shape, m_theme.card);
    painter.setPen(QPen(m_theme.cardStroke, 1));
    painter.drawPath(shape);
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const CurrentPathTrail::Piece& piece = m_pieces[i];
        const QRectF r = piece.rect;
        switch (piece.kind) {
        case TrailPieceKind::Glyph:
            ToolSymbol::paint(painter, QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"),
                QRectF(r.center() - QPointF(6, 6), QSizeF(12, 12)), 11, m_theme.muted);
            break;
        case TrailPieceKind::Crumb: {
            const bool current = m_path[piece.index].id == m_current;
            painter.setFont(current ? m_style.currentCrumb : m_style.crumb);
            painter.setPen(current ? m_theme.ink : m_theme.muted);
            painter.save();
            // The clip keeps a capped crumb's text inside its rect.
            painter.setClipRect(r);
            painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
            painter.restore();
            // The hover underline sits one point into the bottom pad, under the text.
            if (i == m_hover)
                painter.fillRect(
                    QRectF(r.left(), r.bottom() - m_style.pad.height() + 1, r.width(), 1), m_theme.rule);
            break;
        }
        case TrailPieceKind::Separator:
            painter.setFont(m_style.crumb);
            painter.setPen(m_theme.muted);
            painter.drawText(r, Qt::AlignCenter, piece.text);
            break;
        case TrailPieceKind::Menu:
            painter.setFont(m_style.menu);
            painter.setPen(m_theme.muted);
            painter.drawText(r, Qt::AlignCenter, piece.text);
            break;
        case TrailPieceKind::Rule:
            // A 1-point vertical line of ruleHeight is centred in the rule's slot.
            painter.fillRect(
                QRectF(r.center().x() - 0.5, r.center().y() - m_style.ruleHeight / 2, 1, m_style.ruleHeight),
                m_theme.rule);
            break;
        case TrailPieceKind::Fork:
            painter.setFont(m_style.fork);
            painter.setPen(Hint::accent(m_theme));
            painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            break;
        }
    }
}

void CurrentPathTrail::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = pieceAt(event->position());
    // Cursor and repaint change only when the hovered piece changes.
    if (hit != m_hover) {
        m_hover = hit;
        setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        redraw();
    }
}

void CurrentPathTrail::leaveEvent(QEvent*)
{
    m_hover = -1;
    unsetCursor();
    redraw();
}

bool CurrentPathTrail::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int hit = pieceAt(help->pos());
        QString text;
        // A crumb's tooltip gives its full, unclipped title. The fork gets the same description as
        // its target, and other places pass empty text.
        if (hit >= 0 && m_pieces[hit].kind == TrailPieceKind::Crumb)
            text = m_path[m_pieces[hit].index].title;
        else if (hit >= 0 && m_pieces[hit].kind == TrailPieceKind::Fork)
            text = QStringLiteral("Return to the nearest card with an unexplored door.");
        HelpTip::answer(*help, text, this);
        return true;
    }
    return QWidget::event(event);
}

void CurrentPathTrail::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release activates a piece.
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = pieceAt(event->position());
    if (hit >= 0)
        activate(m_pieces[hit]);
}

void CurrentPathTrail::activate(const CurrentPathTrail::Piece& piece)
{
    // With no session behind the pointer, nothing is done.
    if (!m_session)
        return;
    switch (piece.kind) {
    case TrailPieceKind::Crumb:
        m_session->navigator().reveal(m_path[piece.index].id, true);
        break;
    case TrailPieceKind::Fork:
        m_session->navigator().backToFork(m_current);
        break;
    case TrailPieceKind::Menu:
        openMenu(piece.rect);
        break;
    default:
        break;
    }
}

void CurrentPathTrail::openMenu(const QRectF& at)
{
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so each open builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Earlier cards on this path"));
    // The actions hold their own copy of the session pointer and check it when triggered. They are
    // connected with this as context, so they end with the trail.
    const OpenDeckPointer session = m_session;
    for (int index : menuCards(m_path.size())) {
        const CurrentPathTrail::PathCard& card = m_path[index];
        const QUuid id = card.id;
        // Item labels are clipped, and the tooltip keeps the full title.
        QAction* item = menu->addAction(menuText(card.title));
        item->setToolTip(card.title);
        connect(item, &QAction::triggered, this, [session, id] {
            if (session)
                session->navigator().reveal(id, true);
        });
    }
    const QSize size = menu->sizeHint();
    // The menu opens above the "…" piece, left-aligned with it, 4 points clear of its top.
    menu->popup(mapToGlobal(QPoint(int(at.left()), int(at.top()) - size.height() - 4)));
}

} // namespace qh
