/*
 * Supplies the task texts that follow the compiled context in each dealing step, and builds the
 * opening deal for a typed thought. Most builders join fixed UTF-8 fragments with the caller's
 * values. Counts become digits, follow-ups are quoted or bulleted, and optional sections appear
 * only when their lists are non-empty. The opening deal is the only full AIRequest built here; it
 * uses its own starting-thought and ground-rules headers instead of compiled context.
 */
#include "Dealing/Prompts.h"

#include "Sources/SourceReader.h"

#include <QStringList>

namespace qh::Prompts {
namespace {

// clang-format off
const char* const exploreFollowUp = "\n\nTHE PERSON'S FOLLOW-UP ON THIS CARD\n\"";
// Comes after the chosen follow-up's closing quote and newline. The bullets that follow it end
// without a newline, because exploreTaskHead begins with one.
const char* const exploreOthers = "\nOTHER FOLLOW-UPS THEY DIDN'T CHOOSE (do not answer these)\n";
const char* const exploreTaskHead = "\nTASK\nAnswer the follow-up \"";
// Begins with the quote that closes the follow-up opened by exploreTaskHead.
const char* const exploreTaskTail = "\" in exactly 1 card, directly and completely. The card itself must contain what they asked for: the answer, example, list, steps, draft, or comparison.\nBuild on the conversation so far without repeating it. If the follow-up rests on a mistaken premise, say so kindly and answer what you can.\nIf the follow-up offers details you don't have yet, such as their code, their numbers, or their situation, still give the most useful help you can for that case, then invite the details at the end. Never reply only with a request for information.\nGive 2–4 natural follow-up doors, or none if nothing useful follows. Set \"ends\" to true only when the question is fully answered and nothing useful is left to ask.";
const char* const anotherTask = "\nTASK\nWrite exactly 1 new card that responds to the starting thought differently from the cards already there: another useful option, approach, or part of the answer. Keep it relevant to what the person asked and avoid set-aside directions.\nGive it 2–4 natural follow-up doors and set \"ends\" to false.";
// Both list headers begin with a newline, and doorsTask adds another newline after each list,
// before the TASK marker.
const char* const doorsCurrent = "\nITS CURRENT FOLLOW-UPS (the person wants different ones)\n";
const char* const doorsExplored = "\nALREADY EXPLORED FROM IT\n";
// Ends with a space so that the general doors task continues the same paragraph.
const char* const doorsUser = "The person wrote this card themselves; it matters to them. ";
const char* const doorsTaskText = "Suggest exactly 3 follow-up messages the person might type after reading this card, using this task's response schema. Do not rewrite the card.\nMake them complete, natural questions or requests in the person's voice, each leading somewhere different and useful from this card.\nWhen current doors are supplied for replacement, suggest different follow-ups, not rewordings. Do not repeat follow-ups already explored.";
const char* const elaborateUser = "\nTASK\nThe person wrote this card themselves: a note, question or request about where the thinking goes next. Answer it in \"text\", 60–180 words: do what it asks, answer its question, or take its idea a real step further, building on the path so far and specific to this project.\nDo not restate or praise the note, and do not treat its ideas as decided unless the person said so. Plain prose; a short \"-\" list only when the note asks for several items.\nIf a research-pass instruction is appended, its verification objective and 120-word ceiling replace this task's emphasis and word range.";
const char* const elaborateOther = "\nTASK\nThe person opened this card to hear more. In \"text\", go further than the card in 60–150 words of plain prose: more detail, a concrete example, the steps involved, or the important caveat, whichever this card most needs.\nDo not repeat the card, and do not turn a suggestion into something the person has decided. No headings or lists.\nIf a research-pass instruction is appended, its verification objective and 120-word ceiling replace this task's emphasis and word range.";
// synthesisTask puts the count between this head and the middle, and the kicker bullets between
// the middle and the tail.
const char* const synthesisHead = "\nTASK\nLook at the selected cards together, with the person's notes, and help them see what they add up to. Selecting a card means it matters to them, not that every claim in it is settled.\nWrite exactly ";
const char* const synthesisMiddle = " cards. For each, choose one of these angles and put its name in \"kicker\", translated to the person's language if needed:\n";
const char* const synthesisTail = "\nUse only angles the cards genuinely support: a contradiction needs a real conflict, and a strongest direction needs a reason. Combine the cards rather than summarising them one by one. A proposal is something they could actually do; an experiment fits their real situation.\nGive each card 2–3 natural follow-up doors and set \"ends\" to false. Do not call anything a \"decision\" unless the person already confirmed it.";
// Used only by the opening deal; it has no leading newline because it opens the user text.
const char* const thoughtHeader = "STARTING THOUGHT (the person's purpose; do not silently replace it)\n";
const char* const groundRulesHeader = "\nGROUND RULES (binding within their stated scope; surface conflicts)\n";
const char* const taskHead = "\nTASK\nRespond to the starting thought in up to ";
const char* const dealTaskTail = " cards. Answer it directly in the first card: the actual answer, ideas, plan, draft, or explanation the person asked for.\nUse further cards only for natural parts of the response, such as another option, a reason, an example, a next step, or an important caveat. Fewer cards are fine when the answer is simple; do not pad.\nIf the thought is too vague to answer well, give the most useful answer you can for its likely meaning, and make clarifying it one of the doors.\nGive each card its own natural follow-up doors, usually 2–4, or none if nothing useful follows. Set \"ends\" to false.\nAlso give the project a short, specific title of 2–5 words in \"deckTitle\" that the person would recognise later.";
const char* const linkedPageInstructionsText = "You have the supplied excerpts from these linked pages. Do not claim to have read parts that were not supplied. A page can be thin (a title and summary only) — say so instead of guessing what it doesn't show.\nWhen a card or \"text\" relies on one, list it in \"sources\" with this exact \"url\" and \"title\" and a short \"claim\". Never put the URL in titles, bodies, \"text\", or doors.\n";
// clang-format on

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Prefixes each entry with "- " and joins them with newlines, with no newline after the last
// entry; an empty list gives an empty string.
QString bulletLines(const QStringList& lines)
{
    QStringList bulleted;
    for (const QString& line : lines)
        bulleted.append(QStringLiteral("- ") + line);
    return bulleted.join(u'\n');
}

} // namespace

const QStringList& synthesisKickers()
{
    static const QStringList kickers { QStringLiteral("Strongest direction"),
        QStringLiteral("The contradiction"), QStringLiteral("Hidden assumption"),
        QStringLiteral("Concrete proposal"), QStringLiteral("Smallest experiment") };
    return kickers;
}

// Gives the same count sentence and tail as the opening deal, but without the TASK marker that
// deal adds through taskHead.
QString dealTask(int count)
{
    return QStringLiteral("Respond to the starting thought in up to ") + QString::number(count)
        + utf8(dealTaskTail);
}

// For the follow-up "Can you show an example?" with one other follow-up "What about cost?", the
// text quotes the chosen follow-up and lists "- What about cost?" under the do-not-answer header.
// The task then names the chosen follow-up again. With no other follow-ups, the middle section is
// left out.
QString exploreTask(const QString& followUp, const QStringList& otherFollowUps)
{
    QString task = utf8(exploreFollowUp) + followUp + QStringLiteral("\"\n");
    if (!otherFollowUps.isEmpty())
        task += utf8(exploreOthers) + bulletLines(otherFollowUps);
    return task + utf8(exploreTaskHead) + followUp + utf8(exploreTaskTail);
}

QString anotherDirectionTask()
{
    return utf8(anotherTask);
}

// Each list adds its header and bullets only when it is non-empty, so with both lists empty the
// text starts at the TASK marker. The sentence about a person-written card goes right after that
// marker.
QString doorsTask(
    const QStringList& currentFollowUps, const QStringList& exploredTitles, bool writtenByPerson)
{
    QString task;
    if (!currentFollowUps.isEmpty())
        task += utf8(doorsCurrent) + bulletLines(currentFollowUps) + u'\n';
    if (!exploredTitles.isEmpty())
        task += utf8(doorsExplored) + bulletLines(exploredTitles) + u'\n';
    task += QStringLiteral("\nTASK\n");
    if (writtenByPerson)
        task += utf8(doorsUser);
    return task + utf8(doorsTaskText);
}

// Chooses the 60–180-word task for a card the person wrote and the 60–150-word task for any other
// card.
QString elaborateTask(bool writtenByPerson)
{
    return utf8(writtenByPerson ? elaborateUser : elaborateOther);
}

// A count of 3 gives "Write exactly 3 cards.", followed by the five kickers as bullets and then
// the tail.
QString synthesisTask(int count)
{
    return utf8(synthesisHead) + QString::number(count) + utf8(synthesisMiddle)
        + bulletLines(synthesisKickers()) + utf8(synthesisTail);
}

const QString& linkedPageInstructions()
{
    static const QString text = utf8(linkedPageInstructionsText);
    return text;
}

AIRequest deal(const QString& thought, const QString& constraints, int count, const DealerProfile& profile)
{
    QString user = utf8(thoughtHeader) + thought + u'\n';
    // Constraints that are only whitespace leave out the ground-rules section; the model sees the
    // trimmed rules.
    const QString rules = constraints.trimmed();
    if (!rules.isEmpty())
        user += utf8(groundRulesHeader) + rules + u'\n';
    // Count 4 gives "Respond to the starting thought in up to 4 cards." after the TASK marker.
    user += utf8(taskHead) + QString::number(count) + utf8(dealTaskTail);
    AIRequest request(system(profile), user, QStringLiteral("deal"), cardsSchema(), 4000, 0.9);
    // Links are looked for in the thought and the untrimmed constraints joined by a newline, with
    // 4 passed to SourceReader::links.
    request.linkedURLs = SourceReader::links(thought + u'\n' + constraints, 4);
    return request;
}

} // namespace qh::Prompts
