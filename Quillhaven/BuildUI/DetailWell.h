#pragma once

#include "Controls/FilledColumn.h"
#include "Design/Theme/DeckTheme.h"

namespace qh {

// The tinted rounded backdrop of output text in the opened build card: ink at 7 % on a
// dark theme, 4 % on a light one, corner radius 8, its content 10 points in.
class DetailWell final : public FilledColumn {
    Q_OBJECT

public:
    DetailWell(const DeckTheme& theme, QWidget* parent = nullptr);

    static QColor fill(const DeckTheme& theme);
};

} // namespace qh
