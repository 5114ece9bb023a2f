#pragma once

#include "Design/DeckTheme.h"
#include "Faces/FaceData.h"
#include "Faces/FaceLayout.h"

#include <QWidget>

#include <optional>

namespace qh {

// A card's face as the table paints it, laid out at the widget's width: what the open
// card shows of a card it has no view of its own for (a build card's run).
class PaintedFace final : public QWidget {
    Q_OBJECT

public:
    PaintedFace(const DeckTheme& theme, QWidget* parent = nullptr);

    void setData(const FaceData& data);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The face laid out at `width`, kept until the data or the width changes.
    const FaceLayout& layoutAt(int width) const;

    DeckTheme m_theme;
    FaceData m_data;
    mutable std::optional<FaceLayout> m_layout;
};

} // namespace qh
