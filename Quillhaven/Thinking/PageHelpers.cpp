/*
 * Holds the stateless functions the thinking panel's pages share: text splitting, the sheet's
 * size, the busy and token lines, page titles, and filters over decks and cards. Each result is
 * computed from its arguments alone. staleNote and changedContext ask StalenessCheck which context
 * items changed. memoryCards narrows an already loaded deck. dollarLimit checks the goal page's
 * spending text before it is turned into a number.
 */
#include "Thinking/PageHelpers.h"

#include "Context/StalenessCheck.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qh::PageHelpers {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // 0x0A to 0x0D covers line feed, vertical tab, form feed and carriage return; a CR LF pair
    // leaves an empty piece between them, which lines drops.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

constexpr double sheetMinWidth = 680;
constexpr double sheetMaxWidth = 860;
constexpr double sheetMinHeight = 480;
constexpr double sheetMaxHeight = 680;
// Seconds after which the busy line changes from "Thinking" to "Still working".
constexpr qint64 stillWorkingAfter = 20;

} // namespace

QList<QString> lines(const QString& text)
{
    QList<QString> entries;
    qsizetype start = 0;
    // The loop runs one past the end so the last piece is kept even without a trailing break;
    // "a\r\n b\n" gives "a", "", "b" and "", and the result is ["a", "b"].
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString piece = text.mid(start, i - start).trimmed();
        if (!piece.isEmpty())
            entries.append(piece);
        start = i + 1;
    }
    return entries;
}

QSizeF sheetSize(QSizeF viewport)
{
    // min comes before max, so the minimum wins on a small viewport: 1000 × 700 gives 860 × 620,
    // but 600 × 400 gives 680 × 480, larger than the viewport.
    return QSizeF(std::max(sheetMinWidth, std::min(viewport.width() - 40, sheetMaxWidth)),
        std::max(sheetMinHeight, std::min(viewport.height() - 80, sheetMaxHeight)));
}

QString busyLine(const std::optional<QDateTime>& startedAt, const QDateTime& now)
{
    // Division truncates milliseconds, so 45 900 ms shows "Still working · 45s"; a start in the
    // future is held at 0.
    const qint64 seconds = std::max<qint64>(0, startedAt ? startedAt->msecsTo(now) / 1000 : 0);
    return (seconds < stillWorkingAfter ? QStringLiteral("Thinking") : QStringLiteral("Still working"))
        + QStringLiteral(" · ") + QString::number(seconds) + u's';
}

QString tokenLine(qint64 estimated, qint64 budget)
{
    // A default-constructed QLocale follows the application's default locale, which sets the
    // thousands separators.
    const QLocale locale;
    return QStringLiteral("About ") + locale.toString(estimated) + QStringLiteral(" / ")
        + locale.toString(budget) + QStringLiteral(" input tokens");
}

std::optional<QString> staleNote(
    const ContextReceipt& shown, const Card& card, const Project& project, bool preview)
{
    // A preview never gets a note, whatever the deck holds.
    if (preview)
        return std::nullopt;
    qsizetype changed = 0;
    bool cardStale = false;
    const ContextReceipt* baseline = StalenessCheck::receiptOf(card);
    // Fast path: when the card's own receipt is the one shown and it has not been reviewed, the
    // count is the session's stored staleDependencies, with a missing list counting as zero.
    if (baseline && !card.reviewedReceipt && *baseline == shown) {
        changed = card.staleDependencies.value_or(QList<QUuid> {}).size();
        cardStale = changed > 0;
    } else {
        // Otherwise the check runs on the deck. The count is the shown receipt's changed items,
        // and the card counts as stale only if its own dependencies changed too.
        StalenessCheck check(project);
        changed = check.of(shown).size();
        cardStale = changed > 0 && !check.of(card).isEmpty();
    }
    if (changed == 0)
        return std::nullopt;
    // The count picks singular or plural: 1 gives "1 context item has changed", 3 gives "3 context
    // items have changed".
    if (cardStale)
        return QString::number(changed) + QStringLiteral(" context item")
            + (changed == 1 ? QStringLiteral(" has") : QStringLiteral("s have"))
            + QStringLiteral(" changed since this step. Review the answer before building on it.");
    // Something changed, but the card does not need review: if it was reviewed, the note gives
    // that review's time in local short format.
    if (card.reviewedReceipt)
        return QStringLiteral(
                   "The generation context has changed. You reviewed this answer against the current "
                   "context on ")
            + QLocale().toString(card.reviewedReceipt->createdAt.toLocalTime(), QLocale::ShortFormat) + u'.';
    // Changed, not stale and never reviewed: no note.
    return std::nullopt;
}

QString sidebarTitle(HarnessPanel panel)
{
    switch (panel) {
    case HarnessPanel::Context:
        return QStringLiteral("Context");
    case HarnessPanel::Waypoints:
        return QStringLiteral("Waypoints");
    case HarnessPanel::Compare:
        return QStringLiteral("Compare");
    case HarnessPanel::Goal:
        return QStringLiteral("Goal");
    case HarnessPanel::Memory:
        return QStringLiteral("Other decks");
    case HarnessPanel::Review:
        return QStringLiteral("Review");
    }
    // A value outside the listed panels gives an empty title.
    return {};
}

QString headerTitle(HarnessPanel panel)
{
    switch (panel) {
    case HarnessPanel::Context:
        return QStringLiteral("What this step knows");
    case HarnessPanel::Waypoints:
        return QStringLiteral("Waypoints");
    case HarnessPanel::Compare:
        return QStringLiteral("Compare paths");
    case HarnessPanel::Goal:
        return QStringLiteral("Work toward a goal");
    case HarnessPanel::Memory:
        return QStringLiteral("Bring thinking across");
    case HarnessPanel::Review:
        return QStringLiteral("Review changed context");
    }
    return {};
}

QString roleTitle(ContextInclusion::Role role)
{
    using Role = ContextInclusion::Role;
    switch (role) {
    case Role::Purpose:
        return QStringLiteral("Purpose");
    case Role::GroundRule:
        return QStringLiteral("Ground rule");
    case Role::Decision:
        return QStringLiteral("Your decision");
    case Role::Rejection:
        return QStringLiteral("Set aside");
    case Role::Current:
        return QStringLiteral("Current input");
    case Role::Path:
        return QStringLiteral("Chosen path");
    case Role::Derivation:
        return QStringLiteral("Joined thinking");
    case Role::Kept:
        return QStringLiteral("Kept to consider");
    case Role::Related:
        return QStringLiteral("Related material");
    case Role::Source:
        return QStringLiteral("Source passage");
    case Role::Run:
        return QStringLiteral("Work in this folder");
    case Role::Goal:
        return QStringLiteral("Your goal");
    }
    return {};
}

QList<ProjectSummary> otherProjects(const QList<ProjectSummary>& summaries, const QUuid& openID)
{
    QList<ProjectSummary> others;
    for (const ProjectSummary& summary : summaries) {
        // Every summary whose ID equals the open one is dropped, and the rest keep their order.
        if (summary.id != openID)
            others.append(summary);
    }
    return others;
}

QList<Card> memoryCards(const std::optional<Project>& deck, const QString& query)
{
    QList<Card> cards;
    if (!deck)
        return cards;
    // Results keep the deck's sorted order.
    for (const Card& card : deck->sortedCards()) {
        if (card.isSetAside())
            continue;
        // A card must be kept, decided, a ground rule or carry notes; a card that is only set
        // aside is dropped first.
        if (!card.kept && !card.decided && !card.isGroundRule() && card.notes.isEmpty())
            continue;
        // The query as typed: one space matches every card, whose texts are joined by spaces.
        if (!query.isEmpty()) {
            const QString searched = card.title + u' ' + card.body + u' ' + card.notes;
            // This is a case-insensitive substring test; the query is not trimmed, so a trailing
            // space narrows the match.
            if (!searched.contains(query, Qt::CaseInsensitive))
                continue;
        }
        cards.append(card);
    }
    return cards;
}

QList<QString> changedContext(const Card& card, const Project& project)
{
    QList<QString> titles;
    StalenessCheck check(project);
    // One entry per changed ID, in the order the check returns them.
    for (const QUuid& id : check.of(card)) {
        const Card* changed = project.cards.find(id);
        titles.append(changed ? changed->title : QStringLiteral("Removed context"));
    }
    return titles;
}

std::optional<double> dollarLimit(const QString& text)
{
    // Plain decimals only: the C library would also read "nan", "inf" and hexadecimal,
    // and a limit that is not a finite number never stops a run.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    // The match is anchored at both ends, so surrounding spaces fail; "5", "5.", ".5", "+2" and
    // "1e3" pass.
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The C locale makes '.' the decimal point whatever the person's locale is, matching the
    // pattern above.
    const double value = QLocale::c().toDouble(text, &ok);
    // Zero, negatives and values that do not fit a finite double, such as "1e999", give no limit;
    // "1e3" gives 1000.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

bool dollarLimitAllowed(const QString& text)
{
    // An empty field means no limit and is allowed; any other text must parse, so "abc" and "0"
    // are refused.
    return text.isEmpty() || dollarLimit(text).has_value();
}

} // namespace qh::PageHelpers
