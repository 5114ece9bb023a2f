/*
 * Turns a person's draft into a card: cleans the title and body, fills an empty title from the
 * body's opening words, then sets the id, kind, origin, place and parent from the draft and the
 * deck.
 */
#include "Session/OwnCard.h"

#include "Model/Project.h"
#include "Session/CardEdits.h"
#include "Session/RootBranch.h"
#include "Support/Text.h"

namespace qh::OwnCard {

namespace {

constexpr int titleWordsFromBody = 8;

// The text after its first `words` words, without the white space that follows them.
QString bodyAfterWords(const QString& text, int words)
{
    // Each round skips white space, then one word; running out of text first gives empty. Example:
    // "one  two three" with 2 words stops after "two" and returns "three".
    qsizetype at = 0;
    for (int word = 0; word < words; ++word) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        if (at == text.size())
            return {};
        while (at < text.size() && !text[at].isSpace())
            ++at;
    }
    while (at < text.size() && text[at].isSpace())
        ++at;
    return text.mid(at);
}

} // namespace

std::optional<Card> fromDraft(
    const Draft& draft, const Project& project, const QList<PendingSlot>& pending, const QDateTime& now)
{
    QString title = CardEdits::cleanLine(draft.title);
    QString body = CardEdits::cleanBody(draft.body);
    if (title.isEmpty() && body.isEmpty())
        return std::nullopt;
    if (title.isEmpty()) {
        // The first words name the card; the rest of the body stays as typed.
        title = Text::clip(body, titleWordsFromBody);
        body = bodyAfterWords(body, titleWordsFromBody);
    }

    Card card;
    card.id = draft.id;
    card.kind = CardKind::Idea;
    card.origin = CardOrigin::User;
    card.title = title;
    card.body = body;
    // A parent id whose card has left the deck falls to the free case: depth 1, branch -1.
    const Card* parent = draft.parentID ? project.cards.find(*draft.parentID) : nullptr;
    if (parent) {
        card.parentID = parent->id;
        card.depth = parent->depth + 1;
        card.branch
            = parent->origin == CardOrigin::Root ? RootBranch::next(project, pending) : parent->branch;
    } else {
        card.depth = 1;
        card.branch = -1;
    }
    card.x = draft.rect.x();
    card.y = draft.rect.y();
    // Only the width is set here; the height is left for measuring.
    card.width = CardGeometry::width;
    card.createdAt = now;
    return card;
}

QString undoName(const Card& card)
{
    return card.parentID ? QStringLiteral("Reply") : QStringLiteral("New Card");
}

} // namespace qh::OwnCard
