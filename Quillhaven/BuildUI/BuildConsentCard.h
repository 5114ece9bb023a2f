#pragma once

#include "BuildSide/BuildConsentRequest.h"
#include "BuildUI/QuestionCard.h"
#include "Model/BuildAccess.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace qh {

class SoftButton;

// The question before the first build: what may the agent do in the folder? It names
// the agent and the folder, says in three points what an agent can do there and what
// the program keeps, and offers "Let It Run Commands" (Return), "Only Edit Files" for
// an agent that can be held to edits, and "Cancel" (Escape, or a click beside the
// card). It decides nothing: every answer, Cancel as none, goes to `answer`.
class BuildConsentCard final : public QuestionCard {
    Q_OBJECT

public:
    using Answer = std::function<void(std::optional<BuildAccess>)>;

    BuildConsentCard(const DeckTheme& theme, Answer answer, QWidget* parent = nullptr);

    void setRequest(const BuildConsentRequest& request);
    void setTheme(const DeckTheme& theme);

    // What the card says for a request.
    static QString title(const BuildConsentRequest& request);
    // The folder with the home folder written "~".
    static QString pathLine(const QString& folder, const QString& home);
    static QString note(AgentKind agent);
    static const QStringList& points();
    // The answer buttons, left to right, Cancel last.
    QList<SoftButton*> buttons() const;

    static constexpr int columnWidth = 480;

protected:
    void recommended() override;
    void cancelled() override;

private:
    void rebuild();

    Answer m_answer;
    std::optional<BuildConsentRequest> m_request;
    QList<SoftButton*> m_buttons;
};

} // namespace qh
