/*
 * Runs the Dealer's source-grounded operations: dealing cards from one supplied source, landing
 * chosen cards into a written piece, and echoing a card against cards from other projects. Each
 * operation builds its request once through Prompts and prepared without web, then sends it
 * through dealCards or complete. Landing and echo replies are decoded by ResponseParser into raw
 * structs, checked, and turned into a Landing or an EchoMatch carrying the request's effective
 * receipt. For echo, an unusable reply yields no match rather than an error.
 */
#include "Dealing/Dealer.h"

#include "Dealing/EchoCandidate.h"
#include "Dealing/EchoMatch.h"
#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Support/Text.h"

namespace qh {

namespace {

// "e2", "E2", "[e2]" and " 2 " all name the second candidate: its index, or nothing.
std::optional<qsizetype> candidateIndex(const QString& label, qsizetype count)
{
    // Characters trimmed from either end after lowercasing, so "E" is covered by 'e'.
    const auto strip = [](QChar c) { return c == u'e' || c == u'[' || c == u']' || c == u' '; };
    QString number = label.toLower();
    // Trims repeatedly, so "[e2]" becomes "e2" and then "2". A label made only of stripped
    // characters ends up empty.
    while (!number.isEmpty() && strip(number.front()))
        number.remove(0, 1);
    while (!number.isEmpty() && strip(number.back()))
        number.chop(1);
    bool ok = false;
    // An empty or non-numeric remainder fails here. Values outside 1..count are also rejected, so
    // "e0" gives nothing and "e3" gives nothing when there are two candidates.
    const qsizetype value = number.toLongLong(&ok);
    if (!ok || value < 1 || value > count)
        return std::nullopt;
    // One-based label to zero-based index: "e2" gives 1.
    return value - 1;
}

Expected<Landing, AIError> landing(
    const QString& reply, const QList<QUuid>& cardIDs, const AIRequest& request)
{
    const Expected<RawLanding, AIError> raw = ResponseParser::decode<RawLanding>(reply);
    if (!raw)
        return Unexpected(raw.error());
    // A reply whose markdown is only whitespace is treated as unreadable, even though it decoded.
    if (Text::trimmedBy(raw->markdown, Text::isWhiteSpace).isEmpty())
        return Unexpected(AIError::unreadable());
    // Each call mints a new ID and a UTC timestamp. The title is tidied and then cut by Text::clip
    // with limit 10, and the kind by limit 4. Links and card references are stripped from the
    // markdown, keeping its markdown form.
    return Landing {
        .id = QUuid::createUuid(),
        .title = Text::clip(Text::tidyTitle(raw->title), 10),
        .kind = Text::clip(raw->kind, 4),
        .markdown = Text::stripCardRefs(Text::stripLinksKeepingMarkdown(raw->markdown)),
        .cardIDs = cardIDs,
        .createdAt = QDateTime::currentDateTimeUtc(),
        .contextReceipt = request.effectiveContextReceipt(),
    };
}

} // namespace

Expected<GeneratedDeal, AIError> Dealer::dealFromSource(const Project& project, const QUuid& sourceID,
    const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    // An empty optional means no prompt could be built for this source, and the call fails before
    // sending.
    const std::optional<AIRequest> built = Prompts::dealFromSource(project, sourceID, m_profile);
    if (!built)
        return Unexpected(AIError::unreadable());
    // Both attempts send the one request built here; the second streams to no one.
    const AIRequest request = prepared(*built, false);
    return withOneRetry<GeneratedDeal>(
        [&](bool second) { return dealCards(request, 3, second ? PartialTextCallback() : onPartial, token); },
        token);
}

Expected<Landing, AIError> Dealer::land(const Project& project, const QList<QUuid>& cardIDs,
    const std::optional<QString>& kind, const CancellationToken& token) const
{
    // Built once outside the lambda, so both attempts send the same request and report the same
    // receipt.
    const AIRequest request = prepared(Prompts::land(project, cardIDs, kind, m_profile), false);
    return withOneRetry<Landing>(
        [&](bool) -> Expected<Landing, AIError> {
            const Expected<QString, AIError> reply = complete(request, {}, token);
            if (!reply)
                return Unexpected(reply.error());
            // Decoding and the blank-markdown check run inside the attempt, so their errors are
            // the attempt's result.
            return landing(*reply, cardIDs, request);
        },
        token);
}

Expected<std::optional<EchoMatch>, AIError> Dealer::echo(const Project& project, const Card& card,
    const QList<EchoCandidate>& candidates, const CancellationToken& token) const
{
    // No candidates means no match, and the model is never called.
    if (candidates.isEmpty())
        return std::optional<EchoMatch>();
    const AIRequest request = prepared(Prompts::echo(project, card, candidates, m_profile), false);
    const Expected<QString, AIError> reply = complete(request, {}, token);
    if (!reply)
        return Unexpected(reply.error());
    const Expected<RawBridge, AIError> raw = ResponseParser::decode<RawBridge>(*reply);
    if (!raw)
        return Unexpected(raw.error());
    // A reply that found nothing, or that lacks a source label or cards, is not an error: the
    // result is an empty optional. Only the first card in the reply is used.
    if (!raw->found || !raw->from || !raw->cards || raw->cards->isEmpty())
        return std::optional<EchoMatch>();
    std::optional<GeneratedCard> echoCard = ResponseParser::clean(raw->cards->first());
    if (!echoCard)
        return std::optional<EchoMatch>();
    // The model's label, such as "e2", is mapped back to a position in candidates. An unreadable
    // or out-of-range label drops the match.
    const std::optional<qsizetype> index = candidateIndex(*raw->from, candidates.size());
    if (!index)
        return std::optional<EchoMatch>();

    echoCard->contextReceipt = request.effectiveContextReceipt();
    const QString reuseLabel = QStringLiteral("Bring that thought here");
    // The reuse door is compared without regard to case, so a model-written "bring that thought
    // here" counts and is not duplicated.
    const bool hasReuse = std::any_of(echoCard->doors.cbegin(), echoCard->doors.cend(),
        [&](const Door& door) { return door.label.compare(reuseLabel, Qt::CaseInsensitive) == 0; });
    if (!hasReuse) {
        Door reuse;
        reuse.id = QUuid::createUuid();
        reuse.label = reuseLabel;
        reuse.operation = QStringLiteral("reuse");
        reuse.byUser = false;
        // Prepended, so the reuse door is always the card's first door.
        echoCard->doors.prepend(reuse);
    }
    return std::optional<EchoMatch>(EchoMatch { *index, std::move(*echoCard) });
}

} // namespace qh
