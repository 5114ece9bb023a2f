#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

class QVBoxLayout;

namespace qh {

// The tinted rounded backdrop of output text in the opened build card: ink at 7 % on a
// dark theme, 4 % on a light one, corner radius 8, its content 10 points in.
class DetailWell final : public QWidget {
    Q_OBJECT

public:
    DetailWell(const DeckTheme& theme, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    static QColor fill(const DeckTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    QVBoxLayout* m_column;
};

} // namespace qh
