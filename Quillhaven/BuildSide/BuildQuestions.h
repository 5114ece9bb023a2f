#pragma once

#include "BuildSide/BuildConsentRequest.h"
#include "BuildSide/BuildPathChoice.h"

#include <QObject>

#include <optional>

namespace qh {

// The questions the build requests hold for the person, at most one of each kind: the
// consent card and the path card show while their deck is the open one. A later request
// that reaches the same gate replaces the question held. Only the build requests set
// them. GUI thread only.
class BuildQuestions final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<BuildConsentRequest>& consent() const { return m_consent; }
    const std::optional<BuildPathChoice>& pathChoice() const { return m_pathChoice; }
    // The question of that deck, or none.
    const BuildConsentRequest* consentFor(const QUuid& projectID) const;
    const BuildPathChoice* pathChoiceFor(const QUuid& projectID) const;

    void setConsent(std::optional<BuildConsentRequest> value);
    void setPathChoice(std::optional<BuildPathChoice> value);

Q_SIGNALS:
    void consentChanged();
    void pathChoiceChanged();

private:
    std::optional<BuildConsentRequest> m_consent;
    std::optional<BuildPathChoice> m_pathChoice;
};

} // namespace qh
