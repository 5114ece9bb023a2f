#pragma once

#include "Chrome/ChromeButtonStyle.h"
#include "Controls/HoverButton.h"

#include <QFont>

namespace qh {

// A button of the chrome in ChromeButtonStyle: a text, a symbol, or a text with a small
// muted count or a down chevron after it. The whole padded rectangle takes clicks.
class ChromeButton : public HoverButton {
    Q_OBJECT

public:
    explicit ChromeButton(const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    const DeckTheme& theme() const { return m_style.theme; }
    bool isActive() const { return m_style.active; }
    void setActive(bool active);

    // What the label holds; each setter re-lays the button.
    void setLabel(const QString& text, const QFont& font);
    QString label() const { return m_text; }
    void setSymbol(const QString& name, qreal pointSize, QSizeF frame);
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    void setChevron(bool shown);
    void setPadding(qreal horizontal, qreal vertical);

    bool isHovered() const { return hovered(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont countFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentWidth() const;

    ChromeButtonStyle m_style;
    QString m_text;
    QFont m_font;
    QString m_symbol;
    qreal m_symbolSize = 13;
    QSizeF m_symbolFrame;
    std::optional<int> m_count;
    bool m_chevron = false;
    qreal m_padX = 9;
    qreal m_padY = 5;
};

} // namespace qh
