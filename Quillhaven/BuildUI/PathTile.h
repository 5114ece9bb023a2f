#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// One answer of the path card: a wide tile with an arch bullet, a title and a detail
// that wraps. The recommended tile is tinted copper with a copper bullet and border; the
// other is tinted with the ink. A click anywhere on it presses it.
class PathTile final : public QAbstractButton {
    Q_OBJECT

public:
    PathTile(const QString& title, const QString& detail, bool recommended, const DeckTheme& theme,
        QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString detail() const { return m_detail; }
    bool recommended() const { return m_recommended; }
    // The colours of its parts.
    QColor fill() const;
    QColor border() const;
    QColor bullet() const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

    static constexpr qreal radius = 10;
    static constexpr int padding = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The title's and the detail's rectangles at a width.
    std::pair<QRectF, QRectF> textRects(int width) const;

    QString m_detail;
    bool m_recommended;
    DeckTheme m_theme;
};

} // namespace qh
