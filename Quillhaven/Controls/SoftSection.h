#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qh {

class PaperPanel;
class SoftKicker;
class SoftText;

// A titled group of settings: a kicker, a paper panel holding the rows, and a note
// below it, 8 points apart. An absent title or note takes no room and leaves no gap.
// The panel's shadows fall into a clear margin around the paper (see PaperPanel), so
// the section is as wide as the paper plus that margin; the kicker and the note keep
// to the paper's column.
class SoftSection : public QWidget {
    Q_OBJECT

public:
    SoftSection(const std::optional<QString>& title, const DeckTheme& theme,
        const std::optional<QString>& footer, QWidget* parent = nullptr);

    // Adds a row (normally a SoftRow) under the earlier ones, with no space between.
    void addRow(QWidget* row);
    // Sets the theme of every piece, the SoftRows among the rows included.
    void setTheme(const DeckTheme& theme);

    PaperPanel* panel() const { return m_panel; }
    SoftKicker* kicker() const { return m_kicker; }
    SoftText* footer() const { return m_footer; }
    // Where the paper lies in the section.
    QRect paperRect() const;

    static constexpr int gap = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pieces' rectangles at a width; returns the section's height.
    struct Frames {
        QRect kicker, panel, footer;
        int height = 0;
    };
    Frames frames(int width) const;

    DeckTheme m_theme;
    SoftKicker* m_kicker = nullptr;
    PaperPanel* m_panel;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    SoftText* m_footer = nullptr;
};

} // namespace qh
