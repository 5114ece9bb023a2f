#pragma once

#include "Design/Paint/PaintCache.h"
#include "Design/Theme/DeckTheme.h"
#include "Dock/PathTrailStyle.h"
#include "Model/Project.h"
#include "Session/OpenDeckPointer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace qh {

// The breadcrumb from the deck's root card to the focused card, with "Back to fork" to
// the nearest card above that still has a door nobody walked. The full form shows the
// root, the parent and the card (the cards between sit in a "…" menu); when that does
// not fit, the compact form shows the card alone. Crumbs are clipped by words, never
// ellipsized, and at most 180 points wide.
class CurrentPathTrail final : public QWidget {
    Q_OBJECT

public:
    CurrentPathTrail(OpenDeck& session, const QUuid& currentID, const DeckTheme& theme,
        const PathTrailStyle& style, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    void setCurrent(const QUuid& id);
    const QUuid& current() const { return m_current; }
    void setAvailableWidth(qreal width);
    // Reads the path again.
    void refresh();

    bool compact() const { return m_compact; }
    QSize sizeHint() const override;
    // The trail's height whenever it shows, also while it is hidden.
    int rowHeight() const;

    // One item of a form.
    struct Piece {
        enum class Kind {
            Glyph,
            Crumb,
            Separator,
            Menu,
            Rule,
            Fork,
        };
        Kind kind = Kind::Glyph;
        int index = -1; // the card's place in the path, for crumbs
        QString text;
        QRectF rect;
    };
    const QList<Piece>& pieces() const { return m_pieces; }

    // ---- Decisions

    // A card of the path as the trail names it.
    struct PathCard {
        QUuid id;
        QString title;
        bool operator==(const PathCard&) const = default;
    };
    // The path's cards, root first, walked up through parents; empty when the card is not
    // in the deck. Stops at a missing parent and after 10,000 cards.
    static QList<PathCard> pathTo(const Project& deck, const QUuid& id);
    // The places in a path of n cards that get a crumb.
    static QList<int> crumbs(qsizetype n, bool compact);
    // The places the "…" menu lists: cards 2 to n − 2 of a full form of four or more.
    static QList<int> menuCards(qsizetype n);
    static bool hasForkGroup(qsizetype n) { return n >= 2; }
    static QString crumbText(const QString& title, bool compact);
    static QString menuText(const QString& title);
    // What assistive technologies call a crumb.
    static QString crumbAccessibleName(const QString& title, bool current);

    static constexpr qreal crumbMaxWidth = 180;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Paints the trail again at the next frame: what it shows changed.
    void redraw();
    void paintTrail(QPainter& painter) const;
    QList<Piece> layoutForm(bool compact) const;
    qreal crumbWidth(const QString& text, bool current) const;
    int pieceAt(QPointF point) const;
    void activate(const Piece& piece);
    void openMenu(const QRectF& at);
    void placeTargets();

    OpenDeckPointer m_session;
    QUuid m_current;
    DeckTheme m_theme;
    PathTrailStyle m_style;
    // Measured once: a focus move lays the trail out again in the same letters.
    QFontMetricsF m_crumbMetrics;
    QFontMetricsF m_currentMetrics;
    qreal m_menuWidth = 0;
    qreal m_separatorWidth = 0;
    qreal m_forkWidth = 0;
    // The crumbs' widths by their words, plain and current: moving back and forth along
    // a path shows the same few crumbs again.
    mutable QHash<QString, qreal> m_crumbWidths[2];
    int m_rowHeight = 0;
    QList<PathCard> m_path;
    QList<Piece> m_pieces;
    bool m_compact = false;
    qreal m_available = 10000;
    int m_hover = -1;
    PaintCache m_picture;
    // Named buttons over the pieces for assistive technologies, kept between layouts.
    QList<QWidget*> m_targets;
    // What the pieces were laid out for.
    bool m_laidOut = false;
    qint64 m_laidRevision = -1;
    QUuid m_laidCurrent;
    qreal m_laidWidth = 0;
};

} // namespace qh
