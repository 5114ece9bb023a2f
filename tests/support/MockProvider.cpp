/*
 * Builds canned replies by schema name and hands them back as JSON text, optionally after a pause.
 * complete serializes replyFor's object and, when a partial-text callback is given, feeds it ever
 * longer prefixes with a pause after each, ending with a cancelled error whenever a pause reports
 * the token cancelled. Cards draw their kind, title and door labels partly at random, so two
 * replies to the same request can differ.
 */
#include "support/MockProvider.h"

#include "Dealing/Prompts.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qh {
namespace {

using namespace std::chrono_literals;

const char* const kinds[]
    = { "idea", "question", "constraint", "counterpoint", "realization", "evidence", "decision" };

int below(int k)
{
    return int(QRandomGenerator::global()->bounded(k));
}

// The kind is one of the seven; index shifts which titles and doors come up. For index 1, door j =
// 2 and a random 4, the label is doors()[(3 + 2 + 4) % 10], the tenth. Only an evidence card has a
// source.
QJsonObject sampleCard(int index, const QJsonValue& kicker)
{
    const QString type = QString::fromLatin1(kinds[below(7)]);
    QJsonArray doors;
    for (int j = 0; j < 3; ++j)
        doors.append(QJsonObject {
            { "label", MockProvider::doors().at((3 * index + j + below(5)) % 10) }, { "op", "invert" } });
    return QJsonObject {
        { "type", type },
        { "title", MockProvider::titles().at((index + below(13)) % 13) },
        { "body",
            "A host doesn't invite six people. They simply expose two empty seats, and the neighborhood "
            "fills them "
            "on its own terms." },
        { "kicker", kicker },
        { "source",
            type == u"evidence" ? QJsonValue("Pattern: Japanese izakaya counter seating") : QJsonValue() },
        { "ends", false },
        { "sources", QJsonArray() },
        { "doors", doors },
    };
}

QJsonObject bridgeReply(const QString& user)
{
    // Picks out serials written as a bracketed c and digits, such as [c12], in the order they
    // appear in the user text.
    static const QRegularExpression serial(QStringLiteral("\\[(c\\d+)\\]"));
    QStringList serials;
    for (const QRegularExpressionMatch& match : serial.globalMatch(user))
        serials.append(match.captured(1));
    // With fewer than two serials there is nothing to join, so the reply says nothing was found
    // and leaves both ends empty.
    if (serials.size() < 2)
        return QJsonObject { { "found", false }, { "from", "" }, { "to", "" }, { "cards", QJsonArray() } };
    const QJsonObject card {
        { "type", "realization" },
        { "title", "Both paths need repeated encounters" },
        { "body",
            "Maybe the real product isn't dinner discovery. Dinner is simply the mechanism that turns nearby "
            "strangers into familiar people." },
        { "kicker", QJsonValue() },
        { "source", QJsonValue() },
        { "ends", false },
        { "sources", QJsonArray() },
        { "doors",
            QJsonArray { QJsonObject { { "label", "Follow this idea" }, { "op", "combine" } },
                QJsonObject { { "label", "What else repeats weekly?" }, { "op", "transfer" } } } },
    };
    // The bridge runs from the first serial to the last; any serials between them are ignored.
    return QJsonObject { { "found", true }, { "from", serials.first() }, { "to", serials.last() },
        { "cards", QJsonArray { card } } };
}

const char* const landingMarkdown
    = "## Purpose\nFind out whether neighbours who never meet will come to a shared dinner when one light in "
      "the "
      "building means dinner is on. This plan tests the cheapest version first, with a single floor and a "
      "single "
      "month.\n\n## What we'll test\n- **Signal:** a kitchen light on the third floor means dinner is on.\n- "
      "**Default:** no RSVP; whoever comes, eats.\n- **Rhythm:** the same weekday, every week.\n\n## How "
      "we'll "
      "know\n1. At least four regulars by week three.\n2. Someone other than the host offers to cook.\n\n## "
      "Open "
      "questions\n- Who pays for groceries after the first month?\n- What happens when the host is away?";

} // namespace

MockProvider::MockProvider(double delay, Pause pause)
    : m_delay(delay)
    , m_pause(std::move(pause))
{
}

const QStringList& MockProvider::titles()
{
    static const QStringList list { "Remove the organizer", "Create a ritual", "Organize seats, not people",
        "Make it completely passive", "Strangers trust repetition", "Same table every Thursday",
        "The host gets something back", "What if dinner is the mechanism?", "Small rooms beat big events",
        "Familiar faces lower the cost", "Rituals outlive their founders", "Remove the app entirely",
        "Name the empty chair" };
    return list;
}

const QStringList& MockProvider::doors()
{
    static const QStringList list { "How do strangers trust this?", "Restaurants already do this",
        "What if seats have value?", "What goes wrong?", "Just announce you're eating",
        "What makes rituals stick?", "Who shows up first?", "Make it smaller", "What if nobody comes?",
        "Why would I bother tonight?" };
    return list;
}

QJsonObject MockProvider::replyFor(const AIRequest& request)
{
    // Dispatches on the schema name; a name it doesn't know gets a single random card.
    const QString& name = request.schemaName;
    if (name == u"deal") {
        return QJsonObject { { "deckTitle", "Neighbors at the table" },
            { "cards",
                QJsonArray { sampleCard(0, QJsonValue()), sampleCard(1, QJsonValue()),
                    sampleCard(2, QJsonValue()) } } };
    }
    if (name == u"synthesis") {
        // Each of the four cards takes the kicker at its index, so synthesisKickers must hold at
        // least four.
        QJsonArray cards;
        for (int i = 0; i < 4; ++i)
            cards.append(sampleCard(i, Prompts::synthesisKickers().at(i)));
        return QJsonObject { { "deckTitle", QJsonValue() }, { "cards", cards } };
    }
    if (name == u"doors") {
        QJsonArray doors;
        // Three consequence doors drawn from the first nine labels, since j plus a value below 7
        // never goes past 8.
        for (int j = 0; j < 3; ++j)
            doors.append(QJsonObject {
                { "label", MockProvider::doors().at((j + below(7)) % 10) }, { "op", "consequence" } });
        return QJsonObject { { "doors", doors } };
    }
    if (name == u"text") {
        return QJsonObject {
            { "text",
                QString::fromUtf8(
                    "The idea works because it removes the hardest part \u2014 deciding \u2014 and replaces "
                    "it with a "
                    "default. Picture a building where the third-floor kitchen light means dinner is on. "
                    "It breaks the moment someone feels obligated.") },
            { "sources", QJsonArray() },
        };
    }
    if (name == u"landing") {
        return QJsonObject { { "title", "Neighbourhood dinner pilot" }, { "kind", "Experiment plan" },
            { "markdown", landingMarkdown } };
    }
    if (name == u"bridge")
        return bridgeReply(request.user);
    return QJsonObject { { "deckTitle", QJsonValue() },
        { "cards", QJsonArray { sampleCard(below(20), QJsonValue()) } } };
}

Expected<QString, AIError> MockProvider::complete(
    const AIRequest& request, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    // m_delay is in seconds and is turned into nanoseconds, so 0.5 waits 500,000,000 ns; a pause
    // that returns false means the token was cancelled.
    if (m_delay > 0 && !m_pause(std::chrono::nanoseconds(qint64(m_delay * 1e9)), token))
        return Unexpected(AIError::cancelled());
    const QString reply = QString::fromUtf8(Json::serialize(replyFor(request)));
    if (onPartial) {
        // offsets holds one entry more than there are characters, so offsets.at(count) is where
        // the first count characters end and no piece cuts one apart.
        const QList<qsizetype> offsets = Text::characterOffsets(reply);
        const qsizetype n = offsets.size() - 1;
        // Short replies grow by eight characters, longer ones in about 24 pieces: 100 characters
        // give 8, 16 … 96, then 100, which is 13 calls; 480 give steps of 20 and 24 calls.
        const qsizetype step = n < 192 ? 8 : n / 24;
        for (qsizetype shown = step;; shown += step) {
            const qsizetype count = std::min(shown, n);
            onPartial(reply.left(offsets.at(count)));
            // Every piece, the full reply included, is followed by a 40 ms pause that can cancel
            // the whole reply.
            if (!m_pause(40ms, token))
                return Unexpected(AIError::cancelled());
            // count is capped at n, so the last piece is the full reply even when n isn't a
            // multiple of step; an empty reply gives one empty piece.
            if (count == n)
                break;
        }
    }
    return reply;
}

} // namespace qh
