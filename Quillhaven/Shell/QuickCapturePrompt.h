#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

class ThoughtField;

// The small floating prompt of quick capture: the logo, the wordmark and the hint "Return
// to deal · Esc" above a field for one thought. Return hands the trimmed thought over
// (nothing happens while only blanks are typed); Esc cancels. A frameless tool window
// that stays above other windows and is never destroyed while the program runs.
class QuickCapturePrompt final : public QWidget {
    Q_OBJECT

public:
    // Without a compositing manager a see-through window shows black where it is clear,
    // so the prompt then lays the card on the theme's table colour.
    explicit QuickCapturePrompt(bool seeThrough = true, QWidget* parent = nullptr);

    static constexpr QSize windowSize { 520, 190 };

    // Where the prompt goes on a screen's available area: centred across, its bottom
    // edge 62 % of the height above the area's bottom.
    static QRect placement(const QRect& available);

    // Shows the prompt with `text` (empty for a fresh one) in the theme.
    void present(const DeckTheme& theme, const QString& text = QString());

    ThoughtField& field() const { return *m_field; }
    const DeckTheme& theme() const { return m_theme; }

Q_SIGNALS:
    void submitted(const QString& thought);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    bool m_seeThrough;
    ThoughtField* m_field;
};

} // namespace qh
