// Proposed canvas changes come from an agent: whatever arguments arrive, a refused apply
// leaves the deck exactly as it was, and an accepted one adds a card per branch or merge.
#include "AgentTools/CanvasProposals.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Builds a fixed five-card deck: card 0 is the Root, card 1 the Build card and cards 2 to 4 are Ai
// cards. Cards 1 to 4 name card 0 as their parent, because its id is the same pattern filled with
// serial 0. nextSerial continues after the last serial, and ids differ only in their last digit,
// which serials below 10 keep valid.
qh::Project fuzzDeck()
{
    qh::Project deck;
    deck.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000009999"));
    for (qint64 serial = 0; serial < 5; ++serial) {
        qh::Card card;
        card.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(serial));
        card.serial = serial;
        card.title = QStringLiteral("Card %1").arg(serial);
        card.body = QStringLiteral("Body");
        card.origin = serial == 0 ? qh::CardOrigin::Root
            : serial == 1         ? qh::CardOrigin::Build
                                  : qh::CardOrigin::Ai;
        if (serial > 0)
            card.parentID = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000000"));
        deck.cards.insert(card.id, card);
    }
    deck.nextSerial = 5;
    return deck;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Input that is not a JSON object is skipped.
    if (!document.isObject())
        return 0;
    // The deck is built once per process and never changed; each input is applied to a copy of it.
    static const qh::Project deck = fuzzDeck();
    // The run id has the same text as card 1's id, the Build card.
    const QUuid run = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    const auto proposal = qh::CanvasProposals::parse(document.object(), deck, run);
    if (!proposal)
        return 0;
    // reviewText is called only to exercise it on every parsed proposal; its result is not
    // checked.
    qh::CanvasProposals::reviewText(*proposal);
    qh::Project changed = deck;
    const auto made = qh::CanvasProposals::apply(*proposal, changed);
    // A refused apply must leave the copy equal to the deck. An accepted one must add exactly one
    // card for each entry it returns.
    if (!made && !(changed == deck))
        __builtin_trap();
    if (made && changed.cards.size() != deck.cards.size() + made->size())
        __builtin_trap();
    return 0;
}
