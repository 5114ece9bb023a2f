#pragma once

#include "Model/AgentKind.h"
#include "Model/Camera.h"
#include "Model/Card.h"
#include "Model/CardComparison.h"
#include "Model/HarnessGoal.h"
#include "Model/Landing.h"
#include "Model/Link.h"
#include "Model/Waypoint.h"
#include "Support/JsonCodec.h"
#include "Support/UuidMap.h"

#include <QRectF>
#include <QSet>

#include <optional>

namespace qh {

// One deck: every card with its links, landed documents, the saved camera, the
// counters of the dealing features, the build settings and the thinking records.
// Copying is cheap (the card map is shared until one card changes), so every edit
// makes a new value and undo keeps whole earlier ones.
//
// The tree queries walk the parent relation without recursion and end even on a deck
// whose parents form a cycle; repair() removes such cycles for everything else.
struct Project {
    QUuid id;
    QString name;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString constraints; // the ground rules, as free text
    UuidMap<Card> cards; // keyed by card id
    QList<Link> links; // in the order they were added
    qint64 nextSerial = 1;
    Camera camera;
    qint64 lastBridgeCheckSerial = 0;
    qint64 lastBridgeSerial = 0;
    QList<QString> bridgedPairs; // "c12|c7": two card references in text order
    std::optional<QString> dealerID;
    std::optional<QList<Landing>> landings;
    std::optional<qint64> lastEchoSerial;
    std::optional<QString> workspace;
    std::optional<AgentKind> buildAgent;
    std::optional<QString> buildPaths; // "copy" or "same"
    std::optional<QList<Waypoint>> waypoints;
    std::optional<HarnessGoal> goal;
    std::optional<QList<CardComparison>> comparisons;
    // A starting thought typed but not sent when the program ended; the composer of a deck
    // without a starting card opens with it.
    std::optional<QString> unsentThought;

    // A new, empty deck.
    static Project create(const QUuid& id, const QString& name, const QDateTime& createdAt);

    // Hands out the next card serial.
    qint64 allocateSerial();

    // The card a reference such as "c12", "[C12]" or "12" names; see the .cpp for the
    // exact reading. Several cards with one serial: the one with the lowest id.
    std::optional<Card> cardForSerialRef(QStringView ref) const;

    // The starting-thought card (origin root); with several, the lowest serial.
    std::optional<Card> root() const;
    QString rootThought() const;
    bool isEmpty() const { return cards.isEmpty(); }

    // Tree queries. Orders by serial break ties by id.
    QList<Card> path(const QUuid& to) const; // topmost ancestor first, the card last
    QList<Card> children(const QUuid& of) const; // ascending serial
    QList<Card> descendants(const QUuid& of) const; // depth first, highest serial sibling first
    QList<Card> sortedCards() const; // ascending serial
    QList<Card> keptCards() const; // earliest kept first
    QSet<QUuid> hiddenByCollapse() const;
    QList<Link> linksTouching(const QUuid& id) const;
    QSet<QUuid> focusFamily(const QUuid& of) const;
    // The same, given the ids of the card's children by a caller that keeps them indexed.
    QSet<QUuid> focusFamily(const QUuid& of, const QList<QUuid>& childrenOfIt) const;
    qint64 branchCount() const;
    // The union of all card frames; nothing for a deck without cards.
    std::optional<QRectF> bounds() const;

    // Removes the card with its whole subtree, the links at them and the door targets
    // that lead to them. An id without a card still takes the cards hanging from it.
    void removeCard(const QUuid& id);

    // Makes a deck from outside consistent: no parent cycles, no dangling parents, door
    // targets or links, usable sizes and positions, nextSerial past every serial.
    void repair();

    // Turns the landing cards of older decks into Landing records; true when any existed.
    bool restoreLandedCards();

    // This deck, being put back by undo or redo, with the live state of build runs
    // carried over from `live`: run cards whose record changed since take the live
    // record with its text, doors and heights; run cards placed since come back under
    // their parent's door; a missing workspace is taken over and nextSerial never falls.
    Project carryingBuilds(const Project& live) const;

    // A copy without references to workspace snapshots: the before and after snapshots
    // of every build run (nested attempts included) and the snapshot of every waypoint.
    // Nothing else changes, so a deck without such references comes back equal.
    Project clearingBuildSnapshotHistory() const;

    bool operator==(const Project&) const = default;

    // The deck's stored settings, every field besides its identity, dates, cards and links:
    // f(key, self.field...) for each field, across selves that all have these fields. The
    // deck's JSON and the library's meta column both take them from this one list.
    template<class F, class... Selves>
    static void forEachSetting(F&& f, Selves&... selves)
    {
        f("constraints", selves.constraints...);
        f("nextSerial", selves.nextSerial...);
        f("camera", selves.camera...);
        f("lastBridgeCheckSerial", selves.lastBridgeCheckSerial...);
        f("lastBridgeSerial", selves.lastBridgeSerial...);
        f("bridgedPairs", selves.bridgedPairs...);
        f("dealerID", selves.dealerID...);
        f("landings", selves.landings...);
        f("lastEchoSerial", selves.lastEchoSerial...);
        f("workspace", selves.workspace...);
        f("buildAgent", selves.buildAgent...);
        f("buildPaths", selves.buildPaths...);
        f("waypoints", selves.waypoints...);
        f("goal", selves.goal...);
        f("comparisons", selves.comparisons...);
        f("unsentThought", selves.unsentThought...);
    }

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("name", name);
        v("createdAt", createdAt);
        v("updatedAt", updatedAt);
        v("cards", cards);
        v("links", links);
        forEachSetting(v, *this);
    }
};

// Compiled once, in ProjectCodec.cpp.
template<>
struct JsonCodec<Project> : JsonCodecCompiledOnce<Project> {
};
extern template struct JsonCodecCompiledOnce<Project>;

} // namespace qh
