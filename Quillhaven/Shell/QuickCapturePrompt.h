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

    // How the card is laid out in the window.
    struct Style {
        // The room around the card and inside it, and the card's width.
        int outer = 10;
        int inner = 22;
        int cardWidth = 500;
        QRectF card() const { return QRectF(outer, outer, cardWidth, windowSize.height() - 2 * outer); }
        // The logo row and the gap under it, and the field's type size.
        int headerHeight = 16;
        int spacing = 10;
        qreal fieldFontSize = 22;
    };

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
    Style m_look;
};

} // namespace qh
