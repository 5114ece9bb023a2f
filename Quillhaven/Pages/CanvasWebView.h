#pragma once

#include <QElapsedTimer>
#include <QWebEngineView>

namespace qh {

// A web view that lives among the cards of the table and doesn't take its gestures:
// until it is engaged every mouse event falls through to the table behind it; engaged,
// it takes clicks, but scrolls only once the person has clicked into it (and not while
// Ctrl is held); a pinch always goes to the table. The keyboard comes into it only with
// a click into the page, never by Tab or by the window coming to the front.
class CanvasWebView final : public QWebEngineView {
    Q_OBJECT

public:
    explicit CanvasWebView(QWidget* parent = nullptr);

    bool engaged() const { return m_engaged; }
    bool clickedIn() const { return m_clickedIn; }
    // Disengaging also forgets the click and gives the keyboard back.
    void setEngaged(bool engaged);
    // Whether the person pressed in the page within the last second: a link they
    // clicked, not one a script clicked.
    bool personClicked() const;
    // Whether the keyboard is in the page.
    bool holdsKeyboard() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* child);
    void giveKeyboardBack();
    // Hands an event the page mustn't take to the widget behind the view.
    bool passOn(QWidget* from, QEvent* event);

    bool m_engaged = false;
    bool m_clickedIn = false;
    QElapsedTimer m_pressed;
};

} // namespace qh
