#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// The title of a section that opens and closes: a chevron pointing right while closed
// and down while open, then the title. Checked means open; the caller shows or hides
// what the section holds when toggled() reports it.
class SoftDisclosure : public QAbstractButton {
    Q_OBJECT

public:
    SoftDisclosure(
        const QString& title, const QFont& font, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
};

} // namespace qh
