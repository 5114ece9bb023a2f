#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"
#include "Session/OpenDeckPointer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class AppModel;
class Preferences;
class SoftText;
class SoftTextField;
class TactileButton;
class TextAction;

// The card that connects a model before the first deal, shown below the root card while
// the deck needs one: paste an OpenRouter key, which is checked with one small request
// before it is stored; or use a coding-agent program found on this computer; or open
// the model settings. A screen-space child of the session view, never scaled.
//
// The key field is masked. A check runs in the app model, which applies its outcome
// even when this card is gone; while it runs, Return and "Deal" do nothing more.
class KeyEntryCard : public QWidget {
    Q_OBJECT

public:
    KeyEntryCard(AppModel& app, OpenDeck& session, const DeckTheme& theme,
        std::function<void()> openModelSettings, QWidget* parent = nullptr);

    // Whether "Deal" can be pressed: not while checking, nor while the key is blank once
    // spaces and tabs are taken from its ends.
    static bool canDeal(const QString& key, bool checking);
    // The agent programs on this computer, in the order Claude Code, Codex, Gemini CLI.
    static QList<AgentKind> foundAgents(const Preferences& prefs);
    // The sentence over their buttons; empty when none was found.
    static QString agentsSentence(const QList<AgentKind>& found);

    static constexpr int width = 380;
    static QString title() { return QStringLiteral("Connect a model to deal"); }
    static QUrl keysPage();

    QString key() const { return m_key; }
    bool checking() const { return m_checking; }
    const std::optional<QString>& error() const { return m_error; }
    SoftTextField* keyField() const { return m_field; }
    TactileButton* dealButton() const { return m_deal; }

    // Return in the key field and "Deal": checks the key.
    void save();

    // The look follows the window's: the sheet, the texts, the field and the actions.
    void setTheme(const DeckTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void rebuildAgents();

    AppModel& m_app;
    OpenDeckPointer m_session;
    DeckTheme m_theme;
    QString m_key;
    bool m_checking = false;
    std::optional<QString> m_error;
    SoftTextField* m_field;
    TactileButton* m_deal;
    SoftText* m_errorLine;
    SoftText* m_heading;
    SoftText* m_explanation;
    QList<TextAction*> m_actions;
    QWidget* m_agents;
};

} // namespace qh
