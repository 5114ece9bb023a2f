#pragma once

#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"
#include "Store/CardSearchHit.h"

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

namespace qh {

// The list under the search field: the open deck's matching cards, then under "In other
// projects" the hits of the other decks, the highlighted row washed; "No cards match"
// when there are neither. It shows the texts as they are, each cut to one line, and does
// not scroll: the caller caps both lists.
class SearchResults : public QWidget {
    Q_OBJECT

public:
    explicit SearchResults(const DeckTheme& theme, QWidget* parent = nullptr);

    // How the list is laid out and lettered: its inset, the room between rows and inside
    // each, and the rows' titles.
    struct Style {
        int inset = 6;
        int spacing = 2;
        QSize pad { 10, 6 };
        QFont title = Brand::text(13, FontWeight::Medium, false);
    };

    void setRows(const QList<Card>& inDeck, const QList<CardSearchHit>& others, int highlighted);
    void setTheme(const DeckTheme& theme);

    const QList<Card>& inDeck() const { return m_inDeck; }
    const QList<CardSearchHit>& others() const { return m_others; }
    // The highlighted in-deck row, if the index points at one.
    std::optional<int> highlightedRow() const;
    // The highlighted row of another deck: the index counts on past the in-deck rows.
    std::optional<int> highlightedOther() const;
    bool showsNoMatch() const { return m_inDeck.isEmpty() && m_others.isEmpty(); }
    bool showsOthersHeading() const { return !m_others.isEmpty(); }
    QRect inDeckRow(int index) const { return m_deckRows.value(index); }
    QRect otherRow(int index) const { return m_otherRows.value(index); }

    QSize sizeHint() const override;

    static constexpr int listWidth = 320;

Q_SIGNALS:
    void cardChosen(const QUuid& cardID);
    void hitChosen(const qh::CardSearchHit& hit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutRows();

    DeckTheme m_theme;
    QList<Card> m_inDeck;
    QList<CardSearchHit> m_others;
    int m_highlighted = 0;
    QList<QRect> m_deckRows;
    QList<QRect> m_otherRows;
    QRect m_heading;
    QRect m_noMatch;
    int m_height = 0;
    Style m_look;
};

} // namespace qh
