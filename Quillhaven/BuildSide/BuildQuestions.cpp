/*
 * Holds at most one consent question and one path question, and signals on each set that isn't
 * clearing an empty slot.
 */
#include "BuildSide/BuildQuestions.h"

namespace qh {

const BuildConsentRequest* BuildQuestions::consentFor(const QUuid& projectID) const
{
    // Null when no question is held, or when the one held belongs to another deck.
    return m_consent && m_consent->projectID == projectID ? &*m_consent : nullptr;
}

const BuildPathChoice* BuildQuestions::pathChoiceFor(const QUuid& projectID) const
{
    return m_pathChoice && m_pathChoice->projectID == projectID ? &*m_pathChoice : nullptr;
}

void BuildQuestions::setConsent(std::optional<BuildConsentRequest> value)
{
    // Every question is news, even one asking the same again: no equality.
    if (!m_consent && !value)
        return;
    m_consent = std::move(value);
    Q_EMIT consentChanged();
}

void BuildQuestions::setPathChoice(std::optional<BuildPathChoice> value)
{
    // Clearing a slot that is already empty is the only set that stays quiet.
    if (!m_pathChoice && !value)
        return;
    m_pathChoice = std::move(value);
    Q_EMIT pathChoiceChanged();
}

} // namespace qh
