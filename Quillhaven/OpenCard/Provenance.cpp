/*
 * Builds the lines that explain where a card came from. A per-origin helper gives the opening
 * lines from the card, its parent and the project's links. Lines about the source parent, dealer,
 * recalled mention, web sources and model are then added. The date, formatted through ICU with a
 * Qt fallback, always comes last.
 */
#include "OpenCard/Provenance.h"

#include "AgentTools/StepText.h"
#include "App/ModelPreset.h"
#include "Support/Text.h"

#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/ustring.h>

namespace qh {

namespace {

QString provenanceQuoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

QString provenancePlural(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// An enum value outside the listed kinds gives an empty word.
QString provenanceKindWord(SourceDoc::Kind kind)
{
    switch (kind) {
    case SourceDoc::Kind::Pdf:
        return QStringLiteral("PDF");
    case SourceDoc::Kind::Text:
        return QStringLiteral("document");
    case SourceDoc::Kind::Web:
        return QStringLiteral("web page");
    case SourceDoc::Kind::Paste:
        return QStringLiteral("pasted text");
    }
    return {};
}

// Returns no lines when the data an origin needs is absent: no parent for an AI card, or no source
// document, echo or build run.
QStringList provenanceOriginLines(const Card& card, const Project& project, const Card* parent)
{
    switch (card.origin) {
    case CardOrigin::Root:
        return { QStringLiteral("Your starting thought.") };
    case CardOrigin::Ai: {
        if (!parent)
            return {};
        // A door id that matches none of the parent's doors falls through to the plain "dealt
        // from" wording.
        if (card.viaDoorID) {
            for (const Door& door : parent->doors) {
                if (door.id == *card.viaDoorID)
                    return { "Through the door " + provenanceQuoted(door.label) + " on "
                        + provenanceQuoted(parent->title) + "." };
            }
        }
        if (parent->origin == CardOrigin::Root)
            return { QStringLiteral("Dealt from your starting thought.") };
        return { "Dealt from " + provenanceQuoted(parent->title) + "." };
    }
    case CardOrigin::User:
        // A user card with an echo was brought from another project; that case takes two lines and
        // outranks a parent.
        if (card.echo)
            return { "Brought from " + provenanceQuoted(card.echo->projectName) + ": "
                    + provenanceQuoted(card.echo->cardTitle) + ".",
                QStringLiteral("Its earlier rules weren't imported.") };
        if (parent)
            return { "You wrote this in reply to " + provenanceQuoted(parent->title) + "." };
        return { QStringLiteral("You wrote this.") };
    case CardOrigin::Bridge: {
        // Collects the titles of every card that has a bridge link into this card, skipping links
        // whose source card is no longer in the project.
        QStringList titles;
        for (const Link& link : project.links) {
            if (link.to != card.id || link.kind != LinkKind::Bridge)
                continue;
            if (const Card* from = project.cards.find(link.from))
                titles.append(from->title);
        }
        // Padding with empty strings ensures two titles can be read: one link gives ["A", ""],
        // which reads as a bridge between “A” and “”. Any titles past the second are not shown.
        titles.resize(std::max<qsizetype>(titles.size(), 2));
        return { "A bridge between " + provenanceQuoted(titles[0]) + " and " + provenanceQuoted(titles[1])
            + "." };
    }
    case CardOrigin::Synthesis: {
        qsizetype count = 0;
        for (const Link& link : project.links)
            count += link.to == card.id && link.kind == LinkKind::Synthesis;
        return { "Made from " + QString::number(count) + " card" + provenancePlural(count)
            + " you chose to make sense of." };
    }
    case CardOrigin::Source: {
        if (!card.sourceDoc)
            return {};
        const SourceDoc& doc = *card.sourceDoc;
        QString first = "A source you brought in: " + provenanceKindWord(doc.kind);
        // The page count is optional; 1 page reads ", 1 page". A non-empty location becomes its
        // own second line.
        if (doc.pages)
            first += ", " + QString::number(*doc.pages) + " page" + provenancePlural(*doc.pages);
        QStringList out { first + "." };
        if (!doc.location.isEmpty())
            out.append(doc.location);
        return out;
    }
    case CardOrigin::Echo:
        if (!card.echo)
            return {};
        return { "Echoes " + provenanceQuoted(card.echo->cardTitle) + " from your project "
            + provenanceQuoted(card.echo->projectName) + "." };
    case CardOrigin::Build: {
        if (!card.build)
            return {};
        const BuildRun& run = *card.build;
        QString line = "Built by " + agentDisplayName(run.agent);
        if (!run.folder.isEmpty())
            line += " in " + StepText::name(run.folder);
        return { line + ", from " + provenanceQuoted(Text::clip(run.instruction, 14)) + "." };
    }
    case CardOrigin::Landing:
        return {};
    }
    return {};
}

} // namespace

QStringList Provenance::lines(const Card& card, const Project& project, const QLocale& locale)
{
    // A parent id that no longer resolves is treated as having no parent.
    const Card* parent = card.parentID ? project.cards.find(*card.parentID) : nullptr;
    // Cards brought in from another project skip the source-grounding and recalled-mention lines.
    const bool broughtIn = card.origin == CardOrigin::User && card.echo;
    QStringList out = provenanceOriginLines(card, project, parent);

    if (!broughtIn && parent && parent->origin == CardOrigin::Source)
        out.append("Grounded in your source " + provenanceQuoted(parent->title) + ".");
    if (card.dealer)
        out.append("Dealt by " + *card.dealer + ".");
    const QList<WebSource> web = card.allWebSources();
    // The recalled-mention line appears only when nothing grounds the card: no web sources and no
    // source parent.
    if (!broughtIn && card.source && web.isEmpty() && !(parent && parent->origin == CardOrigin::Source))
        out.append("Mentions: " + *card.source
            + QStringLiteral(" \u2014 recalled from general knowledge, not checked against a source."));
    if (!web.isEmpty()) {
        QStringList domains;
        for (const WebSource& source : web)
            domains.append(source.domain);
        out.append("Grounded in " + QString::number(web.size()) + " web source" + provenancePlural(web.size())
            + ": " + domains.join(", ") + ".");
    }
    const bool deep = card.deep.value_or(false);
    // With a model, the Think harder flag only changes the verb; without one it gets a line of its
    // own.
    if (card.model)
        out.append((deep ? "Thought through by " : "Written by ") + ModelPreset::nameFor(*card.model) + ".");
    else if (deep)
        out.append(QStringLiteral("Dealt with Think harder."));
    QString date = dateLine(card.createdAt, locale);
    if (card.editedAt)
        date += QStringLiteral(" \u00B7 edited");
    out.append(date);
    return out;
}

// udat_open takes the time style first, then the date style: short time, medium date. An empty
// zone id passes null, which lets ICU use its default zone.
QString Provenance::dateLine(const QDateTime& when, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeName = locale.name().toUtf8();
    const QString zone = QString::fromUtf8(when.timeZone().id());
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_MEDIUM, localeName.constData(),
        zone.isEmpty() ? nullptr : reinterpret_cast<const UChar*>(zone.utf16()),
        zone.isEmpty() ? 0 : int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status) || !format) {
        // Without ICU's data the locale's own short form still says when.
        return locale.toString(when, QLocale::ShortFormat);
    }
    // Fixed room for 128 UTF-16 units; the length is clamped so the copy never reads past the
    // buffer.
    UChar buffer[128];
    status = U_ZERO_ERROR;
    const int32_t length
        = udat_format(format, UDate(when.toMSecsSinceEpoch()), buffer, 128, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status))
        return locale.toString(when, QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar*>(buffer), std::min<int32_t>(length, 128));
}

} // namespace qh
