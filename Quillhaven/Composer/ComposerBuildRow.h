#pragma once

#include "App/BuildAgentLookup.h"
#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {

class PaperPopover;
class OpenDeck;

// The row under the starting-thought composer in Build mode: the folder the agent will
// work in ("in <folder>", or "Choose a folder…" in copper), and the agent that builds for
// the deck ("with Claude Code", which opens the agent picker), or "Set up Claude Code or
// Codex…" when no agent that can build is installed, which opens Settings ▸ Build. While
// the programs are still being looked for the agent item says so. Everything shown is
// read from the deck and the settings as they change.
class ComposerBuildRow final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Asks for the deck's build folder.
        std::function<void()> chooseFolder;
        std::function<void()> openBuildSettings;
    };

    // One of the row's items: an optional glyph, a line of text and an optional chevron.
    class Item final : public QAbstractButton {
    public:
        enum class Glyph { None, Folder, Hammer };
        Item(const DeckTheme& theme, QWidget* parent = nullptr);

        // The glyphs' sizes: the folder's square and the gap after it, the hammer, and
        // the chevron's points.
        struct Style {
            qreal folder = 11;
            qreal glyphGap = 6;
            QSizeF hammer { 9, 10 };
            qreal chevronPoints = 8;
        };
        void present(Glyph glyph, const QString& text, const QColor& color, bool chevron);
        QString label() const { return m_text; }
        QColor color() const { return m_color; }
        void setTheme(const DeckTheme& theme);
        // The text at semibold weight, as an action rather than a state.
        void setSemibold(bool semibold);
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override { return sizeHint(); }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        DeckTheme m_theme;
        Glyph m_glyph = Glyph::None;
        QString m_text;
        QColor m_color;
        Style m_look;
        bool m_chevron = false;
        bool m_semibold = false;
    };

    enum class AgentItem { Looking, Button, SetUp };

    ComposerBuildRow(BuildAgentLookup& lookup, OpenDeck& session, const DeckTheme& theme, Actions actions,
        QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);

    Item* folderButton() const { return m_folder; }
    Item* agentItem() const { return m_agent; }
    AgentItem agentForm() const { return m_form; }
    // The agent picker while it is open.
    PaperPopover* picker() const { return m_picker; }

    static QString setUpText() { return QStringLiteral("Set up Claude Code or Codex…"); }
    static QString folderTip() { return QStringLiteral("Where the agent will work"); }
    static constexpr int spacing = 14;

private:
    void refresh();
    void agentClicked();
    QColor copper() const;

    BuildAgentLookup& m_lookup;
    OpenDeck& m_session;
    DeckTheme m_theme;
    Actions m_actions;
    Item* m_folder;
    Item* m_agent;
    AgentItem m_form = AgentItem::Looking;
    QPointer<PaperPopover> m_picker;
};

} // namespace qh
