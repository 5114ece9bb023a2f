/*
 * Builds the key-entry card: a fixed-size vertical layout with a heading, an explanation, the key
 * field and Deal button, an error line, an agents block and footer actions. Typing updates m_key
 * and calls follow(), which syncs the button's label, its enabled state and the error line from
 * m_key, m_checking and m_error. save() starts a key check through the app model, and its callback
 * clears m_checking and records a failure sentence. rebuildAgents() recreates the agents block
 * from the preferences whenever the agent revision changes or the theme changes.
 */
#include "Composer/KeyEntryCard.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "Composer/CardSheet.h"
#include "Composer/TactileButton.h"
#include "Composer/TextAction.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Chrome.h"
#include "Support/Text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace qh {

KeyEntryCard::KeyEntryCard(AppModel& app, OpenDeck& session, const DeckTheme& theme,
    std::function<void()> openModelSettings, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_session(&session)
    , m_theme(theme)
{
    // The layout margins add the sheet's shadow margins to 20 px of padding, matching paintEvent,
    // which paints the sheet with the shadow margins removed.
    const QMarginsF shadow = CardSheet::shadowMargins();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(
        int(shadow.left()) + 20, int(shadow.top()) + 20, int(shadow.right()) + 20, int(shadow.bottom()) + 20);
    stack->setSpacing(10);
    // SetFixedSize makes the card's size follow the layout's size hint, so showing or hiding the
    // error line or agents resizes it.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new SoftText(title(), theme.title.fontAtSize(19), theme.ink);
    m_heading = heading;
    // 380 − 40 = 340 px, the content width inside the 20 px padding on each side.
    heading->setFixedWidth(width - 40);
    stack->addWidget(heading);
    auto* explanation
        = new SoftText(QStringLiteral("Quillhaven uses your own OpenRouter key. It's kept in your "
                                      "keyring and only ever sent to OpenRouter."),
            theme.bodyFont.fontAtSize(13.5), theme.body);
    m_explanation = explanation;
    explanation->setLineSpacing(3);
    explanation->setFixedWidth(width - 40);
    stack->addWidget(explanation);

    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    m_field = new SoftTextField(QStringLiteral("sk-or-v1-…"), theme, this);
    m_field->setSecure(true);
    m_field->setMono(true);
    m_field->setAccessibleName(QStringLiteral("OpenRouter API key"));
    keyRow->addWidget(m_field, 1);
    m_deal = new TactileButton(
        QStringLiteral("Deal"), TactileButtonStyle::copper(TactileButtonStyle::Size::Small), this);
    keyRow->addWidget(m_deal, 0, Qt::AlignVCenter);
    stack->addLayout(keyRow);

    m_errorLine = new SoftText(QString(), Chrome::small(), theme.problem());
    m_errorLine->setFixedWidth(width - 40);
    stack->addWidget(m_errorLine);

    m_agents = new QWidget(this);
    stack->addWidget(m_agents);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(14);
    auto* getKey = new TextAction(QStringLiteral("Get a key at openrouter.ai"), theme, false, this);
    connect(getKey, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(keysPage()); });
    auto* another = new TextAction(QStringLiteral("Use another provider…"), theme, false, this);
    m_actions = { getKey, another };
    // The settings callback is moved into the lambda; an empty function makes the action do
    // nothing.
    connect(another, &QAbstractButton::clicked, this, [open = std::move(openModelSettings)] {
        if (open)
            open();
    });
    footer->addWidget(getKey);
    footer->addWidget(another);
    footer->addStretch();
    stack->addLayout(footer);

    // m_key changes only through textEdited, and follow() then re-enables or disables Deal.
    connect(m_field, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_key = text;
        follow();
    });
    connect(m_field, &SoftTextField::submitted, this, &KeyEntryCard::save);
    connect(m_deal, &QAbstractButton::clicked, this, &KeyEntryCard::save);
    connect(&app.prefs(), &Preferences::agentRevisionChanged, this, &KeyEntryCard::rebuildAgents);
    rebuildAgents();
    // With an empty key at start, follow() leaves Deal disabled and the error line hidden.
    follow();
}

QUrl KeyEntryCard::keysPage()
{
    return QUrl(QStringLiteral("https://openrouter.ai/keys"));
}

bool KeyEntryCard::canDeal(const QString& key, bool checking)
{
    // Only spaces and tabs are trimmed: " \t" is blank and gives false, while " sk \t" trims to
    // "sk" and gives true when not checking.
    const auto spaceOrTab = [](char32_t c) { return c == U' ' || c == U'\t'; };
    // The unary plus turns the capture-less lambda into a plain function pointer for trimmedBy.
    return !checking && !Text::trimmedBy(key, +spaceOrTab).isEmpty();
}

QList<AgentKind> KeyEntryCard::foundAgents(const Preferences& prefs)
{
    QList<AgentKind> found;
    // The order follows allAgentKinds(); a kind counts when prefs.buildPath(kind) yields a value.
    for (AgentKind kind : allAgentKinds()) {
        if (prefs.buildPath(kind))
            found.append(kind);
    }
    return found;
}

QString KeyEntryCard::agentsSentence(const QList<AgentKind>& found)
{
    // No agents give an empty sentence, one agent a sentence naming it, and two or more a plural
    // sentence without names.
    if (found.isEmpty())
        return {};
    if (found.size() == 1) {
        return agentDisplayName(found.first())
            + QStringLiteral(" is on this computer. It uses the plan you're signed in with, no key needed.");
    }
    return QStringLiteral(
        "These are on this computer. They use the plan you're signed in with, no key needed.");
}

void KeyEntryCard::save()
{
    // A second Return while a check runs would start a second check beside it.
    if (m_checking)
        return;
    // A key that is blank after trimming all whitespace starts no check.
    if (m_key.trimmed().isEmpty())
        return;
    // Checking is set and the old error cleared before the call, so follow() shows "Checking…"
    // with Deal disabled.
    m_checking = true;
    m_error.reset();
    follow();
    const bool started
        = m_app.checkOpenRouterKey(m_key, m_session, this, [this](const KeyCheckOutcome& outcome) {
              m_checking = false;
              if (!outcome.succeeded())
                  m_error = outcome.sentence();
              follow();
          });
    // If no check was started, the checking state is undone at once and no error is shown.
    if (!started) {
        m_checking = false;
        follow();
    }
}

void KeyEntryCard::follow()
{
    m_deal->setLabel(m_checking ? QStringLiteral("Checking…") : QStringLiteral("Deal"));
    m_deal->setEnabled(canDeal(m_key, m_checking));
    // The error line is visible only while an error is held.
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}

void KeyEntryCard::rebuildAgents()
{
    // Deleting a layout does not delete its widgets, so the old direct child widgets are deleted
    // too, and the new QVBoxLayout can be installed on m_agents.
    delete m_agents->layout();
    qDeleteAll(m_agents->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    const QList<AgentKind> found = foundAgents(m_app.prefs());
    // With no agents found, the block is hidden and left empty.
    m_agents->setVisible(!found.isEmpty());
    if (found.isEmpty())
        return;
    auto* block = new QVBoxLayout(m_agents);
    block->setContentsMargins(0, 2, 0, 0);
    block->setSpacing(7);
    auto* sentence = new SoftText(agentsSentence(found), m_theme.bodyFont.fontAtSize(12.5), m_theme.body);
    sentence->setFixedWidth(width - 40);
    block->addWidget(sentence);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (AgentKind kind : found) {
        auto* use = new SoftButton(
            SoftButton::Kind::Secondary, QStringLiteral("Use ") + agentDisplayName(kind), m_theme, m_agents);
        use->setObjectName(agentKindWord(kind));
        // A button only sets the agent kind in the preferences; nothing is checked here.
        connect(use, &QAbstractButton::clicked, this, [this, kind] { m_app.prefs().setAgentKind(kind); });
        buttons->addWidget(use);
    }
    buttons->addStretch();
    block->addLayout(buttons);
}

void KeyEntryCard::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_heading->setFont(theme.title.fontAtSize(19));
    m_heading->setColor(theme.ink);
    m_explanation->setFont(theme.bodyFont.fontAtSize(13.5));
    m_explanation->setColor(theme.body);
    m_errorLine->setColor(theme.problem());
    m_field->setTheme(theme);
    for (TextAction* action : std::as_const(m_actions))
        action->setTheme(theme);
    // The agent widgets were built with the old theme's fonts and colours, so they are recreated.
    rebuildAgents();
    update();
}

void KeyEntryCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The sheet is painted inside the shadow margins, the same rectangle the layout's margins
    // leave around the content.
    CardSheet { m_theme, CardOrigin::Ai, 0.3, false }.paint(
        painter, QRectF(rect()).marginsRemoved(CardSheet::shadowMargins()));
}

} // namespace qh
