#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace qh {

class CanvasInput;

// The table's hook into every event of the application before it is dispatched: the
// wheel and pinch over the table, key presses in the table's window, and the Alt key
// anywhere. It claims ShortcutOverride for each key the keyboard map takes, else menu
// shortcuts and Alt mnemonics would win. A text field with the keyboard focus gets
// every key, Escape too, and so does a live page the person clicked into, but for the
// window's shortcuts (Ctrl+F and the like), which the page's widgets would otherwise claim.
class CanvasEventFilter : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application; it goes with the canvas, the widget whose
    // window and area it watches, and hands what it takes to `input`.
    CanvasEventFilter(QWidget* canvas, CanvasInput& input);

    // Whether a focused widget takes typed text (a line edit, a text editor, any
    // widget that accepts input methods).
    static bool takesText(const QWidget* widget);
    // Whether the person clicked into a live page on the table, which then holds the
    // keyboard: the keys are the page's, and the window's shortcuts still work.
    static bool pageHoldsKeyboard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool insidePage(QObject* watched);
    // Whether a chord typed in a page is left for the window's shortcuts to take.
    static bool leftToWindow(const QKeyEvent& key);
    bool overCanvas(QObject* watched) const;
    bool inCanvasWindow(QObject* watched) const;

    QWidget* m_canvas;
    CanvasInput& m_input;
};

} // namespace qh
