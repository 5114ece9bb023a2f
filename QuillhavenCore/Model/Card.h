#pragma once

#include "Model/AgentAsk.h"
#include "Model/BuildRun.h"
#include "Model/CardGeometry.h"
#include "Model/CardKind.h"
#include "Model/CardOrigin.h"
#include "Model/ContextReceipt.h"
#include "Model/ContextScope.h"
#include "Model/Door.h"
#include "Model/EchoRef.h"
#include "Model/SourceDoc.h"
#include "Model/WebSource.h"
#include "Support/JsonCodec.h"
#include "Support/SharedOptional.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace qh {

// One card on the table of a deck: what it says, where it hangs in the tree, where it
// lies on the canvas, the person's marks and everything that came with it. A plain
// value: a new card starts with every optional field absent and the defaults below.
// The large, rarely present parts (build run, agent asks, receipts, source document,
// echo) are shared between copies until one of them changes. The fields that walks over
// a whole deck read (tree links, frame, flags) come first, so they share a cache line or two.
struct Card {
    QUuid id;
    qint64 serial = 0; // creation number within the deck; the root card has 0
    CardKind kind = CardKind::Idea;
    CardOrigin origin = CardOrigin::Ai;
    std::optional<QUuid> parentID;
    std::optional<QUuid> viaDoorID; // the parent's door through which the card was dealt
    qint64 branch = 0; // line of thought; the root card has -1
    qint64 depth = 0; // steps from the root card
    double x = 0;
    double y = 0;
    double width = CardGeometry::width;
    double height = CardGeometry::defaultHeight; // measured face height, used for layout
    bool userPositioned = false;
    std::optional<bool> collapsed;
    bool kept = false;
    bool decided = false;
    std::optional<bool> setAside;
    std::optional<bool> groundRule;
    std::optional<bool> expanded;
    QList<Door> doors;
    QString title;
    QString body;
    std::optional<QString> kicker; // short label such as the angle the card takes
    std::optional<QString> source; // attribution to supplied material, as the model gave it
    std::optional<QMap<QString, double>> themeHeights; // measured face height per theme name
    std::optional<QDateTime> keptAt;
    QString notes;
    std::optional<QString> elaboration; // the longer text gained by "say more"
    QDateTime createdAt;
    std::optional<QDateTime> editedAt;
    std::optional<QString> setAsideReason;
    std::optional<bool> deep; // dealt with the deeper model setting
    std::optional<QString> model;
    std::optional<QList<WebSource>> webSources;
    std::optional<QList<WebSource>> elaborationSources;
    std::optional<QString> dealer;
    SharedOptional<SourceDoc> sourceDoc;
    SharedOptional<EchoRef> echo;
    std::optional<bool> ended; // the model's verdict that nothing useful is left to ask
    std::optional<qint64> metrics; // version of the measuring rules behind height and themeHeights
    SharedOptional<BuildRun> build;
    SharedOptional<AgentAsk> asks;
    SharedOptional<ContextReceipt> contextReceipt;
    SharedOptional<ContextReceipt> reviewedReceipt;
    std::optional<ContextScope> contextScope;
    std::optional<qint64> semanticRevision; // carried unchanged
    std::optional<QList<QUuid>> staleDependencies;
    std::optional<QUuid> supersedes;

    // The version of the measuring rules that every measurement writes into metrics.
    static constexpr qint64 currentMetrics = 16;

    // "c" followed by the serial: how prompts, replies and agent tools name the card.
    QString ref() const;
    static QString ref(qint64 serial);

    QRectF frame() const { return QRectF(x, y, width, height); }
    // Stores the rectangle normalised, so a negative width or height is made positive.
    void setFrame(const QRectF& rect);
    QPointF center() const { return QPointF(x + width / 2, y + height / 2); }
    // The frame with the height measured for the theme, when there is one.
    QRectF visualFrame(const QString& theme) const;

    bool isBuild() const { return build.has_value(); }
    bool isLanding() const { return origin == CardOrigin::Landing; }
    bool isUserAuthored() const { return origin == CardOrigin::Root || origin == CardOrigin::User; }
    // A dealt card the model left nothing to ask after.
    bool isEnding() const;
    bool isGroundRule() const { return groundRule.value_or(false); }
    bool isSetAside() const { return setAside.value_or(false); }

    // The card's citations followed by the elaboration's, each address once, first wins.
    QList<WebSource> allWebSources() const;
    QList<Door> unexploredDoors() const;

    bool operator==(const Card&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("serial", serial);
        v("kind", kind);
        v("origin", origin);
        v("title", title);
        v("body", body);
        v("kicker", kicker);
        v("source", source);
        v("doors", doors);
        v("parentID", parentID);
        v("viaDoorID", viaDoorID);
        v("branch", branch);
        v("depth", depth);
        v("x", x);
        v("y", y);
        v("width", width);
        v("height", height);
        v("userPositioned", userPositioned);
        v("themeHeights", themeHeights);
        v("kept", kept);
        v("keptAt", keptAt);
        v("decided", decided);
        v("notes", notes);
        v("elaboration", elaboration);
        v("createdAt", createdAt);
        v("editedAt", editedAt);
        v("groundRule", groundRule);
        v("setAside", setAside);
        v("setAsideReason", setAsideReason);
        v("collapsed", collapsed);
        v("deep", deep);
        v("model", model);
        v("webSources", webSources);
        v("elaborationSources", elaborationSources);
        v("dealer", dealer);
        v("sourceDoc", sourceDoc);
        v("echo", echo);
        v("ended", ended);
        v("metrics", metrics);
        v("build", build);
        v("asks", asks);
        v("expanded", expanded);
        v("contextReceipt", contextReceipt);
        v("reviewedReceipt", reviewedReceipt);
        v("contextScope", contextScope);
        v("semanticRevision", semanticRevision);
        v("staleDependencies", staleDependencies);
        v("supersedes", supersedes);
    }
};

// Compiled once, in CardCodec.cpp.
template<>
struct JsonCodec<Card> : JsonCodecCompiledOnce<Card> {
};
extern template struct JsonCodecCompiledOnce<Card>;

} // namespace qh
