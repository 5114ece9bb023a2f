#pragma once

#include "BuildUI/RunRow.h"
#include "Design/Theme/DeckTheme.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qh {

class BuildState;

// "WORKING NOW" over one row per queued or running build of every deck, oldest start
// first, as the build side publishes them: rows come, go and move as the builds do. The
// build panel and the building pill's popover both list builds with it.
class RunList final : public QWidget {
    Q_OBJECT

public:
    RunList(const BuildState& builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions,
        std::function<void()> done, QWidget* parent = nullptr);

    const QList<RunRow*>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void setTheme(const DeckTheme& theme);

    // A heading of the build views: brand text 10.5 bold, spaced wide, muted.
    static QFont headingFont();
    static QLabel* heading(const QString& text, const DeckTheme& theme, QWidget* parent);
    static void colourHeading(QLabel* heading, const DeckTheme& theme);

    static constexpr int spacing = 8;

Q_SIGNALS:
    // Rows came or went.
    void rowsChanged();

private:
    void follow();

    const BuildState& m_builds;
    DeckTheme m_theme;
    RunTick& m_tick;
    RunRow::Actions m_actions;
    std::function<void()> m_done;
    QVBoxLayout* m_column;
    QLabel* m_heading;
    QList<RunRow*> m_rows;
};

} // namespace qh
