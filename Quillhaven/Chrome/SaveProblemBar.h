#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qh {

// The warning under the top bar while the open deck's last save failed: whether saving
// failed this time or can't work as things stand, the failure's own text, and the one
// step that helps. A deck the library loaded incompletely offers "Duplicate Deck"; a deck
// whose saving is blocked (no library, or a read-only one) offers nothing; else "Try
// Again". The bar composes no error text and asks the library nothing as it paints: the
// owner hands in what it knows.
class SaveProblemBar : public QWidget {
    Q_OBJECT

public:
    enum class Action { None, TryAgain, DuplicateDeck };

    struct State {
        QString message;
        bool blocked = false; // saving can't work as things stand
        bool incomplete = false; // the library loaded the deck with rows it couldn't read
    };

    SaveProblemBar(const State& state, const DeckTheme& theme, std::function<void(Action)> act,
        QWidget* parent = nullptr);

    static QString title(const State& state);
    static Action action(const State& state);
    static QString actionTitle(Action action);

    const State& state() const { return m_state; }
    QAbstractButton* button() const { return m_button; }

    static constexpr qreal radius = 10;
    static constexpr qreal maxMessageWidth = 520;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state;
    DeckTheme m_theme;
    QAbstractButton* m_button = nullptr;
};

} // namespace qh
