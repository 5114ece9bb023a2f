#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qh {

// One file's diff under its row: the lines from the first hunk header on, at most 400,
// added lines green on a faint band, removed ones red, hunk headers copper, the rest dim
// ink; long lines don't wrap, the block scrolls sideways. Without text it shows that the
// change is being read (a turning spinner, still under Reduce Motion); a text without
// hunks is a binary file or one without line changes; a sentence from the reader shows
// as it is. The lines can be selected by dragging (Shift-click extends) or with Shift and
// the arrows, all of them with Ctrl+A, and copied with Ctrl+C.
class DiffView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxLines = 400;
    static constexpr qreal lineHeight = 16;

    enum class Tone { Added, Removed, Hunk, Other };
    struct Line {
        QString text;
        Tone tone = Tone::Other;
        bool operator==(const Line&) const = default;
    };

    // A place in the lines: a line's index and a character's index within it.
    struct Spot {
        int line = 0;
        int column = 0;
        auto operator<=>(const Spot&) const = default;
    };

    DiffView(const DeckTheme& theme, QWidget* parent = nullptr);

    // The diff's lines to draw: from the first hunk header, at most maxLines.
    static QList<Line> linesOf(const QString& text);
    // Whether the text is a diff rather than a sentence of the reader.
    static bool isSentence(const QString& text);

    void setText(const std::optional<QString>& text);
    const std::optional<QString>& text() const { return m_text; }
    const QList<Line>& lines() const { return m_lines; }
    // The words shown in place of lines, or empty while lines show.
    QString message() const;
    int scrolled() const { return m_scroll; }

    // The selected stretch of the lines, joined with line feeds; empty without one.
    QString selectedText() const;
    void selectAll();
    // The place under a point of the widget.
    Spot spotAt(QPointF point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int contentWidth() const;
    qreal xOf(const Spot& spot) const;
    void setMoving();

    DeckTheme m_theme;
    std::optional<QString> m_text;
    QList<Line> m_lines;
    mutable int m_widest = -1;
    int m_scroll = 0;
    Spot m_anchor;
    Spot m_cursor;
    bool m_dragging = false;
};

} // namespace qh
