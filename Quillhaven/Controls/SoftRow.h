#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qh {

class SoftText;

// One line of a settings group: a label with an optional explanation under it on the
// left, a control pushed to the right edge, and optionally a hairline below that runs
// from 16 points in to the right edge. The row takes the full width it is given; the
// control stays centred on the whole row's height.
class SoftRow : public QWidget {
    Q_OBJECT

public:
    SoftRow(const QString& label, const std::optional<QString>& detail, const DeckTheme& theme, bool divider,
        QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    bool divider() const { return m_divider; }
    QWidget* trailing() const { return m_trailing; }

    static constexpr int inset = 16; // left and right
    static constexpr int padding = 11; // top and bottom

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    bool m_divider;
    SoftText* m_label;
    SoftText* m_detail = nullptr;
    QPointer<QWidget> m_trailing;
};

} // namespace qh
