/*
 * Keeps each card's preview state in four hashes, and each signal names only the card whose entry
 * changed. report and pageLoading manage the problems, pageLoading and setReach manage whether the
 * page answered, and the pointing calls manage the pick. kindNamed and Element::name turn raw
 * words and elements into the values the preview uses.
 */
#include "BuildSide/PagePreviews.h"

#include "Support/Text.h"

namespace qh {

std::optional<PagePreviews::Issue::Kind> PagePreviews::Issue::kindNamed(const QString& word)
{
    // Matches are exact and case-sensitive, so "Error" or "errors" give none.
    if (word == QLatin1String("error"))
        return Kind::Error;
    if (word == QLatin1String("missing"))
        return Kind::Missing;
    if (word == QLatin1String("console"))
        return Kind::Console;
    return std::nullopt;
}

QString PagePreviews::Element::name() const
{
    const QString shown = Text::clip(Text::collapse(text), 5);
    // When no text is left after clipping, for example on an img element, the label is "<img>".
    if (shown.isEmpty())
        return u'<' + tag + u'>';
    return tag + QStringLiteral(" \u201C") + shown + QStringLiteral("\u201D");
}

void PagePreviews::report(const Issue& issue, const QUuid& card)
{
    // operator[] makes an empty entry for a card it hasn't seen; an empty list that is turned away
    // here is removed, so the hash holds no empty lists.
    QList<Issue>& list = m_issues[card];
    if (list.contains(issue) || list.size() >= issueLimit) {
        if (list.isEmpty())
            m_issues.remove(card);
        return;
    }
    list.append(issue);
    Q_EMIT issuesChanged(card);
}

void PagePreviews::pageLoading(const QUuid& card)
{
    if (m_issues.remove(card) > 0)
        Q_EMIT issuesChanged(card);
    const auto reached = m_reach.constFind(card);
    // Only a card with no reach yet, or a loaded one, becomes loading. An unreachable page stays
    // marked until setReach is called when a load ends, and a repeat call while loading emits
    // nothing.
    if (reached == m_reach.cend() || *reached == Reach::Loaded) {
        m_reach.insert(card, Reach::Loading);
        Q_EMIT reachChanged(card);
    }
}

void PagePreviews::setReach(Reach reach, const QUuid& card)
{
    const auto reached = m_reach.constFind(card);
    if (reached != m_reach.cend() && *reached == reach)
        return;
    m_reach.insert(card, reach);
    Q_EMIT reachChanged(card);
}

void PagePreviews::startPointing(const QUuid& card)
{
    m_pointing.insert(card);
    Q_EMIT pointingChanged(card);
}

void PagePreviews::pick(const Element& element, const QUuid& card)
{
    m_picked.insert(card, element);
    Q_EMIT pickedChanged(card);
}

void PagePreviews::stopPointing(const QUuid& card)
{
    m_pointing.remove(card);
    Q_EMIT pointingChanged(card);
    m_picked.remove(card);
    Q_EMIT pickedChanged(card);
}

} // namespace qh
