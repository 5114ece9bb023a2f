#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

namespace qh {

class FadeScaleEffect;
class PaperPanel;

// The form both build questions share: a dimmed backdrop over the whole window, the menu
// bar beside the deck included, and a paper panel in its middle holding a column of
// content. Return gives the recommended answer,
// Escape or a click on the backdrop cancels; a click on the panel's own surface does
// nothing. While it shows, it holds the keyboard and takes every key, shortcut and wheel
// turn, so the table behind it stays still. It comes and goes in a fifth of a second:
// the backdrop fades, the panel grows from 0.97 of its size as it fades in and shrinks
// back as it fades out; a card on its way out takes no more clicks or keys.
class QuestionCard : public QWidget {
    Q_OBJECT

public:
    const DeckTheme& theme() const { return m_theme; }
    // Where the panel's paper lies in the card.
    QRect paperRect() const;

    static constexpr qreal radius = 18;
    static constexpr int padding = 26;
    static constexpr int spacing = 14;
    static constexpr qreal backdropOpacity = 0.45;
    static constexpr int motionMs = 200;
    static constexpr qreal smallest = 0.97; // the panel's scale as it starts to enter

    // Shown, the card enters; hidden, it leaves first and is hidden at the end.
    void setVisible(bool visible) override;
    // How far the card is in: 0 as it starts to enter and once it has left, 1 at rest.
    qreal presence() const { return m_presence; }
    bool isLeaving() const { return m_leaving; }

protected:
    // `width` is the content column's, padding left out.
    QuestionCard(const DeckTheme& theme, int width, QWidget* parent);

    // The column, emptied for new content; lays out its content at the fixed width.
    QVBoxLayout* freshColumn();
    void setCardTheme(const DeckTheme& theme);
    // Sizes the panel to its content and centres it.
    void placePanel();
    virtual void recommended() = 0;
    virtual void cancelled() = 0;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A widget of the window outside the layers the card lies over (the menu bar), and
    // what the card makes of an event for it: true when the card took it.
    bool isBeside(const QWidget* widget) const;
    bool besideEvent(QWidget* beside, QEvent* event);
    // Has what lies beside the layers painted again, with the backdrop as it is now.
    void updateBeside();
    // Moves `presence` toward 0 or 1; the panel's look follows it.
    void moveTo(qreal target);
    void applyPresence();

    DeckTheme m_theme;
    qreal m_presence = 1;
    bool m_leaving = false;
    QPointer<QVariantAnimation> m_motion;
    QPointer<FadeScaleEffect> m_fade;
    int m_width;
    PaperPanel* m_panel = nullptr;
    QPointer<QWidget> m_content;
};

} // namespace qh
