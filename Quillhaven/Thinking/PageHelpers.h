#pragma once

#include "Model/ContextInclusion.h"
#include "Model/Project.h"
#include "Session/HarnessPanel.h"
#include "Store/ProjectSummary.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qh {

// The words and values the thinking panel's pages share, apart from their drawing.
namespace PageHelpers {

// A field of one entry per line as a list: split at every Unicode line break, each piece
// trimmed, the empty ones dropped; order and duplicates kept.
QList<QString> lines(const QString& text);

// The sheet's size in a canvas viewport: 680 to 860 wide, 480 to 680 high, 40 and 80
// less than the viewport when that lies between.
QSizeF sheetSize(QSizeF viewport);

// "Thinking · 12s" under 20 s, then "Still working · 45s"; whole seconds since the step
// began, none counting as now.
QString busyLine(const std::optional<QDateTime>& startedAt, const QDateTime& now);

// "About 2,140 / 8,000 input tokens", numbers in the person's locale.
QString tokenLine(qint64 estimated, qint64 budget);

// The context page's note on a receipt whose dependencies changed: the count while the
// card still needs review, else the date it was reviewed; none when nothing changed. A
// preview was compiled from the deck as it is and never changed. The card's own receipt
// is judged by the marks the session keeps on it, so a large deck is not indexed per draw.
std::optional<QString> staleNote(
    const ContextReceipt& shown, const Card& card, const Project& project, bool preview = false);

// The sidebar's, header's and role words.
QString sidebarTitle(HarnessPanel panel);
QString headerTitle(HarnessPanel panel);
QString roleTitle(ContextInclusion::Role role);

// The decks of the library other than the open one, in the list's order.
QList<ProjectSummary> otherProjects(const QList<ProjectSummary>& summaries, const QUuid& openID);

// The cards of another deck worth bringing: kept, decided, ground rules or with notes,
// none set aside, narrowed to those whose title, body and notes contain the query.
QList<Card> memoryCards(const std::optional<Project>& deck, const QString& query);

// What changed behind a card needing review: each changed card's current title, or
// "Removed context" for one that left the deck.
QList<QString> changedContext(const Card& card, const Project& project);

// The goal page's spending limit: a finite decimal number above 0 written without
// surrounding space; none for anything else. An empty text is no limit and is allowed.
std::optional<double> dollarLimit(const QString& text);
bool dollarLimitAllowed(const QString& text);

} // namespace PageHelpers
} // namespace qh
