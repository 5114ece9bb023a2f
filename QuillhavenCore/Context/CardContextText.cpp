/*
 * Builds the text a card contributes to a context, and scores cards against a query by shared
 * tokens. `render` lays out a card's fields, labelling which parts are the person's, earlier AI
 * elaboration, unverified attribution or agent-supplied claims, and appends a build run's details
 * through `appendRun`. Every token is mapped to an integer by one process-wide `TokenNumbers`
 * table, so card token lists and query token sets share a numbering. `cardTokens` memoizes each
 * card's list by id and reuses it while title, body and notes are unchanged. `QueryTokens` turns a
 * query into a presence vector indexed by token number, and `relevance` counts the card tokens
 * that hit it.
 */
#include "Context/CardContextText.h"

#include "Context/ContextRoutes.h"
#include "Context/SharedMemo.h"
#include "Model/BuildVerdict.h"
#include "Sources/EchoFinder.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

namespace qh::CardContextText {

namespace {

QString joined(const QList<QString>& texts, QLatin1StringView separator)
{
    return QStringList(texts).join(separator);
}

QString checkLine(const BuildCheck& check)
{
    QString line = check.line();
    // Criteria and detail are optional: criteria go in parentheses on the check's line, and detail
    // goes on a line of its own.
    if (check.criteria)
        line += QLatin1String(" (criteria: ") + joined(*check.criteria, QLatin1StringView("; "))
            + QLatin1Char(')');
    if (check.detail)
        line += QLatin1Char('\n') + *check.detail;
    return line;
}

void appendRun(QString& text, const BuildRun& run)
{
    text += QLatin1String("\nRun status: ") + enumCodec<BuildRun::Status>.encode(run.status);
    if (run.undone)
        text += QLatin1String(" (undone)");
    text += QLatin1String(". Folder: ") + run.folder + QLatin1Char('.');
    // Each changed file appears as its encoded kind and its path, for example "<kind> src/a.c",
    // separated by "; ".
    if (!run.changes.isEmpty()) {
        QStringList files;
        for (const FileChange& change : run.changes)
            files.append(enumCodec<FileChange::Kind>.encode(change.kind) + QLatin1Char(' ') + change.path);
        text += QLatin1String("\nFiles: ") + files.join(QLatin1String("; "));
    }
    if (!run.notes.isEmpty())
        text += QLatin1String("\nRun notes: ") + joined(run.notes, QLatin1StringView("\n"));
    if (run.checks) {
        QStringList lines;
        for (const BuildCheck& check : *run.checks)
            lines.append(checkLine(check));
        text += QLatin1String("\nIndependent checks: ") + lines.join(QLatin1Char('\n'));
    }
    text += QLatin1String("\nVerification: ") + verificationLabel(BuildVerdict::effective(run))
        + (run.acceptedAt ? QLatin1String(". Accepted by the person.")
                          : QLatin1String(". The person has not accepted this result."));
    if (run.goal) {
        QStringList criteria;
        for (const QString& criterion : run.goal->acceptanceCriteria)
            criteria.append(QLatin1String("- ") + criterion);
        text += QLatin1String("\nRun acceptance criteria:\n") + criteria.join(QLatin1Char('\n'));
    }
    if (run.limitReason)
        text += QLatin1String("\nStopped by limit: ") + *run.limitReason;
    // A run without evidence adds nothing, and each item that is present is labelled as unverified
    // agent material.
    for (const BuildEvidence& evidence : run.evidence.value_or(QList<BuildEvidence> {})) {
        text += QLatin1String("\nAGENT-SUPPLIED EVIDENCE (unverified material): ") + evidence.title
            + QLatin1Char('\n') + evidence.detail;
        if (evidence.location)
            text += QLatin1String("\nLocation: ") + *evidence.location;
        if (!evidence.criteria.isEmpty())
            text
                += QLatin1String("\nClaimed criteria: ") + joined(evidence.criteria, QLatin1StringView("; "));
    }
}

// Every distinct token seen gets a number for the life of the process; the vocabulary of
// a person's decks is small enough to keep.
class TokenNumbers {
public:
    // Numbers are handed out in first-seen order and repeats keep their positions: ["a","b","a"]
    // gives [0,1,0], and a later ["b","c"] gives [1,2].
    QList<int> numbers(const QStringList& tokens)
    {
        QList<int> result;
        result.reserve(tokens.size());
        // Lookup and insert happen under one lock, so two threads can never give one token two
        // numbers or one number to two tokens.
        QMutexLocker locker(&m_lock);
        for (const QString& token : tokens) {
            auto found = m_numbers.constFind(token);
            if (found == m_numbers.constEnd())
                found = m_numbers.insert(token, int(m_numbers.size()));
            result.append(found.value());
        }
        return result;
    }

private:
    QMutex m_lock;
    QHash<QString, int> m_numbers;
};

TokenNumbers& numbering()
{
    // The function-local static is built once, on first use, and is shared by every caller.
    static TokenNumbers numbers;
    return numbers;
}

// The numbered tokens of the cards scored lately, so that ranking a deck's kept cards at
// every step does not tokenize every one of them again.
struct RememberedTokens {
    QString title;
    QString body;
    QString notes;
    QList<int> tokens;
};

// Copies of one text share their characters; only other texts need comparing.
bool same(const QString& a, const QString& b)
{
    // The pointer-and-length check is only a fast path; texts that don't share storage still fall
    // back to a full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

QList<int> cardTokens(const Card& card)
{
    // Entries are shared, so that looking one up copies nothing.
    static SharedMemo<QUuid, std::shared_ptr<const RememberedTokens>> memo(65536);
    const auto known = memo.find(card.id);
    // A cached entry is used only when all three texts still match; otherwise the card is
    // tokenized again and its new entry is stored under the same id.
    if (known && same((*known)->title, card.title) && same((*known)->body, card.body)
        && same((*known)->notes, card.notes))
        return (*known)->tokens;
    const QList<int> tokens = numbering().numbers(
        EchoFinder::tokens(card.title + QLatin1Char(' ') + card.body + QLatin1Char(' ') + card.notes));
    memo.store(card.id,
        std::make_shared<const RememberedTokens>(
            RememberedTokens { card.title, card.body, card.notes, tokens }));
    return tokens;
}

} // namespace

QString render(const Card& card, bool includingNotes)
{
    QString text = QLatin1String("[") + card.ref() + QLatin1String("] ") + card.title;
    if (!card.body.isEmpty())
        text += QLatin1Char('\n') + card.body;
    text += QLatin1String("\nOrigin: ") + enumCodec<CardOrigin>.encode(card.origin)
        + QLatin1String(". Scope: ") + ContextRoutes::scopeLabel(card) + QLatin1Char('.');
    // Notes are left out unless the caller asks for them, and they are skipped when empty.
    if (includingNotes && !card.notes.isEmpty())
        text += QLatin1String("\nTHE PERSON'S NOTES (intent and corrections):\n") + card.notes;
    if (card.elaboration && !card.elaboration->isEmpty())
        text += QLatin1String("\nEarlier AI elaboration (not additional evidence or agreement):\n")
            + *card.elaboration;
    if (card.source && !card.source->isEmpty())
        text += QLatin1String("\nAttribution (not independently verified): ") + *card.source;
    for (const WebSource& source : card.allWebSources()) {
        text += QLatin1String("\nSUPPORTING SOURCE: ") + source.title + QLatin1String("\nURL: ") + source.url
            + QLatin1String("\nSupports: ") + source.claim + QLatin1String("\nSupplied excerpt: ")
            + source.snippet + QLatin1String("\n(end of supporting source)");
    }
    if (card.echo) {
        text += QLatin1String("\nEcho provenance: ") + card.echo->projectName + QLatin1String(", card ")
            + ContextRoutes::idText(card.echo->cardID)
            + QLatin1String(". This earlier project's commitments are not automatically rules here.");
    }
    if (card.build)
        appendRun(text, *card.build);
    // The answer line needs both the ask and its answer to be present.
    if (card.asks && card.asks->answer)
        text += QLatin1String("\nThe person answered: ") + *card.asks->answer;
    return text;
}

QList<int> tokenNumbers(const Card& card)
{
    return cardTokens(card);
}

QueryTokens::QueryTokens(const QString& query)
{
    const QList<int> numbers = numbering().numbers(EchoFinder::tokens(query));
    if (numbers.isEmpty())
        return;
    // The vector runs up to the largest number, so query numbers [3,0,3] give size 4 with slots 0
    // and 3 set.
    m_present.resize(std::size_t(*std::max_element(numbers.cbegin(), numbers.cend())) + 1);
    for (int number : numbers)
        m_present[std::size_t(number)] = 1;
}

int QueryTokens::relevance(const Card& card) const
{
    // An empty query scores 0 before the card is ever tokenized.
    if (m_present.empty())
        return 0;
    const QList<int> tokens = cardTokens(card);
    return relevance(std::span<const int>(tokens.constData(), std::size_t(tokens.size())));
}

int QueryTokens::relevance(std::span<const int> cardTokens) const
{
    const std::size_t size = m_present.size();
    // Each card token is counted, repeats included, and a number past the vector is a miss: card
    // [3,3,5] against slots {0,3} scores 2.
    return int(std::count_if(cardTokens.begin(), cardTokens.end(),
        [&](int token) { return std::size_t(token) < size && m_present[std::size_t(token)] != 0; }));
}

int relevance(const Card& card, const QString& query)
{
    // Each call tokenizes the query again; keeping one `QueryTokens` lets many cards be scored
    // against the same query.
    return QueryTokens(query).relevance(card);
}

} // namespace qh::CardContextText
