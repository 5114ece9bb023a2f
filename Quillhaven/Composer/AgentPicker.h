#pragma once

#include "Controls/HoverButton.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace qh {

class BuildAgentLookup;
class OpenDeck;

// "WHO BUILDS": the agents that can build, each with whether its program is installed,
// the one that builds for the deck marked. A tap on an installed agent makes it the
// person's choice, and the deck's own agent too when the deck has one (no undo step); a
// tap on one that isn't installed opens Settings ▸ Build. `done` follows every tap.
class AgentPicker final : public QWidget {
    Q_OBJECT

public:
    class Row;

    AgentPicker(BuildAgentLookup& lookup, OpenDeck& session, const DeckTheme& theme,
        std::function<void()> openBuildSettings, std::function<void()> done, QWidget* parent = nullptr);

    const QList<Row*>& rows() const { return m_rows; }

    static constexpr int width = 270;

    // The theme the rows are drawn in: that of the popover's paper around them.
    static DeckTheme paperTheme(const DeckTheme& theme);

    // What a row says under the agent's name.
    static QString subtitle(bool known, bool installed);

    // One agent's row: a check mark, the name and the subtitle.
    class Row final : public HoverButton {
    public:
        Row(AgentKind agent, const DeckTheme& theme, QWidget* parent = nullptr);

        // Room around the row, the check mark's column and the gap after it, and the
        // name over the subtitle.
        struct Style {
            QSize pad { 10, 7 };
            int mark = 12;
            int gap = 10;
            QFont name = Brand::text(13, FontWeight::Semibold, false);
            QFont subtitle = Brand::text(11.5, FontWeight::Regular, false);
        };

        AgentKind agent() const { return m_agent; }
        bool marked() const { return m_marked; }
        bool known() const { return m_known; }
        bool installed() const { return m_installed; }
        QString subtitleText() const { return subtitle(m_known, m_installed); }
        void setState(bool marked, bool known, bool installed);
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        AgentKind m_agent;
        DeckTheme m_theme;
        Style m_look;
        bool m_marked = false;
        bool m_known = false;
        bool m_installed = false;
    };

private:
    void refresh();
    void tapped(Row* row);

    BuildAgentLookup& m_lookup;
    OpenDeck& m_session;
    DeckTheme m_theme;
    std::function<void()> m_openBuildSettings;
    std::function<void()> m_done;
    QList<Row*> m_rows;
};

} // namespace qh
