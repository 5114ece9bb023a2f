#pragma once

class QFocusEvent;

namespace qh {

// Whether a control holds a focus the person moved to it with the keyboard, the only
// focus the paper buttons and switches show. Tab and Shift+Tab set it; another window
// or a popup taking the keyboard for a while keeps it; the focus a window hands its
// first control on opening, a click, and any other move of the focus clear it.
class KeyboardFocus {
public:
    bool on() const { return m_on; }

    // Follows a focus-in or focus-out event of the control.
    void follow(const QFocusEvent& event);

private:
    bool m_on = false;
};

} // namespace qh
