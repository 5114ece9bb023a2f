/*
 * Puts a failed agent run into words for its card. It tells whether a resumed session was lost,
 * picks a message and hint from the first matching row of an ordered phrase and status-code check,
 * and trims the technical detail. Status codes are extracted once by a regular expression and
 * tested alongside the phrases. When no row matches, the last short plain problem line is used,
 * else a generic message.
 */
#include "BuildMode/BuildFailure.h"

#include "AgentTools/StepText.h"
#include "Support/Text.h"

#include <QRegularExpression>
#include <QSet>

#include <initializer_list>

namespace qh::BuildFailure {

namespace {

// Problem lines with more words than this are skipped, so only a short line becomes the card's
// message.
constexpr int longestProblemWords = 18;
// The detail keeps at most this many characters, counted with Text::characterOffsets rather than
// UTF-16 units.
constexpr qsizetype detailCharacters = 4000;

bool containsAny(const QString& lower, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// The HTTP status codes the text gives where agents print them: after "API Error", "status",
// "status code", "HTTP", "error" or "code" ("API Error: 429", "unexpected status 503",
// "\"code\":401", "HTTP/1.1 529"), as a whole number. A request id, a port, a line number
// or a longer number that merely holds the digits is no status.
QSet<int> statusCodes(const QString& lower)
{
    // Worked cases: in "HTTP/1.1 529" the http branch takes the version and 529 is captured. In
    // "\"code\":401" the two separator characters are allowed. "status 5030" and "code 404.2" fail
    // the look-ahead, and "xerror 404" fails the look-behind.
    static const QRegularExpression status = Text::pattern(
        R"((?<![a-z0-9_])(?:api error|status(?:[ _]?code)?|http(?:/[0-9.]+)?|error|code)["'\s:=(\[]{0,4})"
        R"(([1-5][0-9]{2})(?![0-9a-z_]|\.[0-9]))");
    QSet<int> codes;
    for (QRegularExpressionMatchIterator found = status.globalMatch(lower); found.hasNext();)
        codes.insert(found.next().captured(1).toInt());
    return codes;
}

bool anyCode(const QSet<int>& codes, std::initializer_list<int> wanted)
{
    for (const int code : wanted)
        if (codes.contains(code))
            return true;
    return false;
}

// The message of the last line that reads as a short plain problem, if any.
std::optional<QString> problemLine(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = Text::trimmedBy(line, Text::isSpaceOrTab);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const auto problem = StepText::plainProblem(*it);
        if (!problem || problem->isEmpty() || Text::wordCount(*problem) > longestProblemWords)
            continue;
        QString message = *problem;
        // Replacing first.size() units uppercases the whole first character even when it spans
        // more than one UTF-16 unit.
        const QString first = Text::firstCharacters(message, 1);
        message.replace(0, first.size(), first.toUpper());
        // A message without closing punctuation gets a period, so "disk full" becomes "Disk
        // full.".
        if (!(message.endsWith(QLatin1Char('.')) || message.endsWith(QLatin1Char('!'))
                || message.endsWith(QLatin1Char('?')) || message.endsWith(Text::ellipsis)))
            message += QLatin1Char('.');
        return message;
    }
    return std::nullopt;
}

} // namespace

bool lostSession(const QString& text)
{
    return containsAny(text.toLower(),
        { "no conversation found", "session not found", "no rollout found", "thread not found",
            "unknown session", "could not find session", "no session found", "failed to resume" });
}

Explanation explain(const QString& text, AgentKind agent)
{
    const QString lower = text.toLower();
    const QString name = agentDisplayName(agent);
    // The codes are read once and used by several rows, so a bare 429 counts as a usage limit
    // without any phrase.
    const QSet<int> codes = statusCodes(lower);
    const auto row = [](QString message, const char* hint) {
        return Explanation { std::move(message), QString::fromUtf8(hint) };
    };
    // Rows are tried in order and the first match wins: text holding both "login" and "quota"
    // reads as not signed in. "API Error: 429 Too Many Requests" has no sign-in phrase or 401, so
    // it reaches the usage-limit row.
    if (containsAny(lower,
            { "not logged in", "please log in", "login", "log in", "sign in", "not authenticated",
                "invalid api key", "authentication", "unauthorized", "oauth" })
        || codes.contains(401))
        return { name + QStringLiteral(" isn't signed in."), agentSignInHint(agent) };
    if (containsAny(lower, { "rate limit", "usage limit", "quota", "too many requests" })
        || codes.contains(429))
        return row(name + QStringLiteral(" hit its usage limit."),
            "Wait a little, or check your plan, then try again.");
    if (lower.contains(QLatin1String("credit")) && lower.contains(QLatin1String("balance")))
        return row(QStringLiteral("Out of credit for ") + name + QLatin1Char('.'),
            "Top up your account, then try again.");
    // Needs the word "model" together with one of these phrases, so "not found" alone doesn't
    // blame the model.
    if (lower.contains(QLatin1String("model"))
        && containsAny(lower, { "not found", "does not exist", "unrecognized", "not supported" }))
        return row(name + QStringLiteral(" doesn't know that model."),
            "Clear the model in Settings \u25B8 Build to use its default.");
    if (containsAny(lower, { "isn't there any more", "folder is missing" }))
        return row(QStringLiteral("The project folder isn't there any more."),
            "Choose the folder again, then try again.");
    if (containsAny(lower, { "error_max_turns", "max turns", "maximum number of turns" }))
        return row(QStringLiteral("It ran out of turns before it finished."),
            "Try again, or ask for a smaller step.");
    if (containsAny(lower,
            { "prompt is too long", "context length", "context window", "maximum context",
                "too many tokens" }))
        return row(QStringLiteral("The work got too long for one run."), "Try again with a smaller step.");
    // Status 500 counts only through the literal phrase; 503 and 529 count from the extracted
    // codes.
    if (containsAny(lower, { "overloaded", "service unavailable", "internal server error", "api error: 500" })
        || anyCode(codes, { 529, 503 }))
        return row(name + QStringLiteral("'s service is busy right now."), "Try again in a minute.");
    if (containsAny(lower,
            { "econnrefused", "econnreset", "enotfound", "fetch failed", "stream disconnected",
                "connection reset", "connection error", "network", "socket hang up", "offline" }))
        return row(name + QStringLiteral(" lost its connection."), "Check your internet, then try again.");
    if (containsAny(lower, { "timed out", "timeout" }))
        return row(name + QStringLiteral(" stopped answering."), "Try again in a minute.");
    if (containsAny(lower, { "operation not permitted", "permission denied", "eacces" }))
        return row(name + QStringLiteral(" was blocked from something it needed."),
            "Check what agents may do in Settings \u25B8 Build, then try again.");
    if (containsAny(lower, { "stopped with code", "error_during_execution" }))
        return row(
            name + QStringLiteral(" stopped partway with an error."), "Try again, or look at the details.");
    if (auto problem = problemLine(text))
        return { *problem, std::nullopt };
    return row(name + QStringLiteral(" stopped with an error."), "Try again, or look at the details.");
}

std::optional<QString> detail(const std::optional<QString>& failure, const QString& errors,
    const std::optional<int>& exitCode, const QString& shown)
{
    const QString said = failure.value_or(QString()).trimmed();
    const QString output = errors.trimmed();
    QStringList parts;
    // The failure text is dropped when the error output already contains it, so it isn't shown
    // twice.
    if (!said.isEmpty() && !(output.contains(said)))
        parts.append(said);
    if (!output.isEmpty())
        parts.append(output);
    // The exit code is mentioned only when neither text says anything and it is nonzero; a zero
    // exit with no text yields nothing.
    if (parts.isEmpty() && exitCode && *exitCode != 0)
        parts.append(QStringLiteral("It exited with code %1.").arg(*exitCode));
    const QString joined = parts.join(QStringLiteral("\n\n"));
    // Nothing is returned when the detail is empty or already appears in what the card shows.
    if (joined.isEmpty() || shown.contains(joined))
        return std::nullopt;
    const QString text = joined.trimmed();
    const QList<qsizetype> offsets = Text::characterOffsets(text);
    const qsizetype characters = offsets.size() - 1;
    if (characters <= detailCharacters)
        return text;
    // The offsets list has one more entry than there are characters. With 4500 characters the cut
    // starts at offsets[500], keeping the last 4000 behind a leading ellipsis.
    return Text::ellipsis + text.mid(offsets.at(characters - detailCharacters));
}

} // namespace qh::BuildFailure
