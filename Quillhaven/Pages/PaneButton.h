#pragma once

#include "Design/Theme/DeckTheme.h"

#include "Controls/HoverButton.h"

namespace qh {

// A small icon button of a preview pane's header: a bold symbol on a rounded square,
// lit (cream on copper) or quiet (ink that firms up under the pointer). Its tooltip and
// accessible name say what it does. The pane gives the scale it is drawn at.
class PaneButton final : public HoverButton {
    Q_OBJECT

public:
    PaneButton(const QString& symbol, const QString& help, const DeckTheme& theme, QWidget* parent = nullptr);

    // The size at scale 1.
    static constexpr qreal width = 18;
    static constexpr qreal height = 16;

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setHelp(const QString& help);
    QString help() const { return toolTip(); }
    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setTheme(const DeckTheme& theme);
    void setScale(qreal scale);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    DeckTheme m_theme;
    bool m_on = false;
    qreal m_scale = 1;
};

} // namespace qh
