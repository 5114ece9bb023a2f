/*
 * Writes the person's marks onto a card in place. Keeping a card or making it a ground rule also
 * brings it back from being set aside. Setting a card aside clears its kept, ground-rule and
 * decided marks. Folding and the ground rule store only true or nothing, and the notice names how
 * many cards were folded and into which card.
 */
#include "Session/CardMarks.h"

#include "Model/Card.h"
#include "Support/Text.h"

namespace qh::CardMarks {

void keep(Card& card, bool on, const QDateTime& now)
{
    card.kept = on;
    if (on) {
        card.keptAt = now;
        // Bringing the card back here means a card is never kept and set aside at once.
        bringBack(card);
    } else {
        card.keptAt.reset();
    }
}

void makeGroundRule(Card& card, bool on)
{
    if (on) {
        card.groundRule = true;
        bringBack(card);
    } else {
        // Turning the mark off resets the optional rather than storing false, as the ground-rule
        // flag holds only true or nothing.
        card.groundRule.reset();
    }
}

void setAside(Card& card, const std::optional<QString>& reason)
{
    card.setAside = true;
    card.setAsideReason = reason;
    // Setting aside clears every other mark, so one call leaves the card with no standing mark but
    // the set-aside one.
    card.groundRule.reset();
    card.decided = false;
    card.kept = false;
    card.keptAt.reset();
}

void bringBack(Card& card)
{
    card.setAside.reset();
    card.setAsideReason.reset();
}

void fold(Card& card, bool on)
{
    if (on)
        card.collapsed = true;
    else
        card.collapsed.reset();
}

std::optional<QString> cleanReason(const std::optional<QString>& reason)
{
    if (!reason)
        return std::nullopt;
    // Only the ends are trimmed; white space inside the reason stays as typed.
    QString trimmed = Text::trimmedBy(*reason, Text::isWhiteSpace);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString foldNotice(qsizetype count, const QString& title)
{
    // Only a count of exactly 1 takes the singular: 3 gives "Folded 3 cards into “…”" and 0 gives
    // "Folded 0 cards into “…”".
    const QString noun = count == 1 ? QStringLiteral(" card") : QStringLiteral(" cards");
    return QStringLiteral("Folded ") + QString::number(count) + noun + QStringLiteral(" into \u201C")
        + Text::clip(title, 5) + QStringLiteral("\u201D");
}

} // namespace qh::CardMarks
