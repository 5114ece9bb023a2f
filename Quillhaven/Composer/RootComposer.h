#pragma once

#include "Composer/ComposerBuildRow.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;

#include <functional>
#include <optional>

namespace qh {

class AppModel;
class BuildAgentLookup;
class BuildCommands;
class ComposerBuildRow;
class ComposerDealer;
class ComposerModel;
class FadeSlide;
class ProjectSession;
class SoftSegmented;
class SoftText;
class ThoughtField;

// The starting-thought composer of an empty deck: one card-shaped box, drawn like the
// root card it will become, in which the person writes what is on their mind and presses
// Return. Above the field the Think/Build switch (a setting every deck shares); under it,
// in Think, the chips that say who deals and with which model, in Build the folder and
// the agent that builds, and the key hint. The text stays as typed after Return: the composer leaves once the
// deck has its root card. A screen-space child of the session view, never scaled.
class RootComposer : public QWidget {
    Q_OBJECT

public:
    RootComposer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
        std::function<void()> openModelSettings, QWidget* parent = nullptr);

    struct KeyHint {
        QString text;
        bool ink; // ink while the field has focus, muted otherwise
        bool operator==(const KeyHint&) const = default;
    };

    // "Return to deal" ("Return to build" in Build) once anything is typed, white space
    // too; else "Ready to type" with the focus and "Click to type" without.
    static KeyHint keyHint(const QString& text, bool focused, bool builds = false);
    // The thought Return hands over: the text trimmed; none when nothing is left.
    static std::optional<QString> submission(const QString& text);

    static constexpr int width = 500;
    static constexpr int maxLines = 14;
    static constexpr int hintFadeMs = 150;
    static QString placeholder(bool builds = false)
    {
        return builds ? QStringLiteral("What should we build?") : QStringLiteral("What's on your mind?");
    }
    // The paragraph under an empty field; in Build it names the agent that builds (none:
    // "The agent").
    static QString hintParagraph(bool builds = false, const std::optional<AgentKind>& agent = std::nullopt);
    static QString modeTip()
    {
        return QStringLiteral(
            "Think: deal cards about it. Build: have Claude Code or Codex make it, in a folder you choose.");
    }

    // What the Build mode's row and Return call on; each has a default that reaches the
    // program's own (Settings ▸ Build, the build side's folder panel, the session's build of
    // the root).
    struct BuildActions {
        std::function<void()> openBuildSettings;
        // Asks for the deck's build folder; `then` (may be empty) runs once one is stored.
        std::function<void(std::function<void()> then)> chooseFolder;
        // The thought built once, or that many ways side by side.
        std::function<void(const QString& thought, int ways)> startBuild;
    };
    void setBuildActions(BuildActions actions);
    // The build side whose folder panel the folder row opens; none opens nothing.
    void setBuildCommands(BuildCommands* builds);

    // The look follows the window's: the sheet, the texts and the chips.
    void setTheme(const DeckTheme& theme);

    QString text() const { return m_text; }
    bool inputFocused() const { return m_inputFocused; }
    ThoughtField* field() const { return m_field; }
    ComposerModel* modelChip() const { return m_model; }
    ComposerDealer* dealerChip() const { return m_dealer; }
    SoftSegmented* modeSwitch() const { return m_mode; }
    // The Build row; none in Think.
    ComposerBuildRow* buildRow() const { return m_buildRow; }
    SoftText* keyHintText() const { return m_keyHint; }
    bool builds() const;
    SoftText* hintParagraphText() const { return m_hint; }

    // Return: hands the trimmed thought to the session, which makes it the root card and
    // deals, or in Build builds it (`ways` of them side by side); nothing for white space
    // alone.
    void submit(const QString& text, int ways = 1);
    // "Try 3 ways", shown in Build while the text holds more than white space.
    ComposerBuildRow::Item* tryWaysButton() const { return m_tryWays; }
    static QString tryWaysText() { return QStringLiteral("Try 3 ways"); }
    static QString tryWaysTip()
    {
        return QStringLiteral("Three runs side by side, each in its own copy of the folder. You keep one.");
    }

Q_SIGNALS:
    // A thought was handed over (trimmed), just before the session takes it.
    void submitted(const QString& thought);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged(const QString& text);
    void focusChanged(bool focused);
    void follow();
    // Keeps the starting thought while the deck has one, and gives it back to an empty
    // field when the starting card goes (every card deleted), so it can be dealt again.
    void followRoot();
    // Fades the hint paragraph in or out over hintFadeMs as the text turns empty or not.
    void fadeHint(bool shown);
    // Shows Think's chips or Build's row, and the texts of the mode.
    void followMode();
    // Asks for the deck's build folder; `then` runs once one is stored.

    AppModel& m_app;
    ProjectSession& m_session;
    DeckTheme m_theme;
    BuildAgentLookup* m_lookup;
    BuildActions m_actions;
    BuildCommands* m_builds = nullptr;
    SoftSegmented* m_mode;
    QHBoxLayout* m_bottom = nullptr;
    ComposerBuildRow* m_buildRow = nullptr;
    QString m_text;
    QString m_rootThought;
    bool m_inputFocused = false;
    ThoughtField* m_field;
    SoftText* m_hint;
    FadeSlide* m_hintFade;
    ComposerDealer* m_dealer;
    ComposerModel* m_model;
    SoftText* m_keyHint;
    ComposerBuildRow::Item* m_tryWays;
};

} // namespace qh
