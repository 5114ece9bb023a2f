/*
 * Declares one test double for both BuildDeck and BuildRules. Its public fields let tests set up
 * decks and failures and read back what the code under test caused. openID decides which deck
 * counts as open: only that deck reports reserved places and records arrivals. Overwrite
 * confirmations are always declined, kept ways always succeed, and every continuation is called
 * synchronously.
 */
#pragma once

#include "BuildMode/BuildDeck.h"
#include "BuildMode/BuildRules.h"

#include <QMap>

namespace qh::test {

// Decks in memory for the tool endpoint's handlers, with the notices, openings and
// attention requests they cause; also the saved permission rules.
class BridgeDeckDouble final : public BuildDeck, public BuildRules {
public:
    // One notify call, with its action kept so that a test can run it.
    struct Notice {
        QString text;
        std::chrono::seconds shown;
        std::optional<QString> actionTitle;
        std::function<void()> action;
    };

    QMap<QUuid, Project> decks;
    // The deck treated as open; empty means none is open.
    std::optional<QUuid> openID;
    // When set, changeProject fails on an existing deck without changing it.
    bool savesFail = false;
    QList<Notice> notices;
    // Each open call, with the card to focus if any.
    QList<std::pair<QUuid, std::optional<QUuid>>> opened;
    int attentionRequests = 0;
    // The kind from the most recent attention request.
    std::optional<Attention> lastAttention;
    QMap<QString, QStringList> savedRules;
    QList<QRectF> reserved; // kept clear on the open deck
    QList<std::pair<QUuid, QPointF>> arrivals; // cards arriving on the open deck, and from where

    void project(const QUuid& projectID, Loaded then) override;
    void write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
        std::function<void(Card&)> change) override;
    void changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then) override;
    void allProjects(std::function<void(QList<Project>)> then) override { then(decks.values()); }
    void clearSnapshotReferences(Saved then) override { then({}); }
    std::optional<QUuid> openProjectID() const override { return openID; }
    void notify(const QString& text, std::chrono::seconds shown, const std::optional<QString>& actionTitle,
        std::function<void()> action) override;
    void buildFinished(const QUuid&) override { }
    void keptWay(const QUuid&, const QString&, const std::optional<QString>&, const std::optional<QString>&,
        const QList<FileChange>&, std::function<void(bool)> then) override
    {
        then(true);
    }
    void open(const QUuid& projectID, const std::optional<QUuid>& focus) override
    {
        opened.append({ projectID, focus });
    }
    void requestAttention(Attention kind) override
    {
        ++attentionRequests;
        lastAttention = kind;
    }
    // Every overwrite confirmation is declined.
    void confirmOverwrite(qsizetype, bool, std::function<void(bool)> answer) override { answer(false); }
    void measure(Card& card) override;
    QList<QRectF> reservedPlaces(const QUuid& projectID) const override
    {
        // Only the open deck has places kept clear; every other deck gets none.
        return openID == projectID ? reserved : QList<QRectF>();
    }
    void arriving(const QUuid& projectID, const QUuid& cardID, QPointF from) override
    {
        if (openID == projectID)
            arrivals.append({ cardID, from });
    }

    QStringList rules(const QString& folder) const override { return savedRules.value(folder); }
    void addRule(const QString& folder, const QString& rule) override;
};

} // namespace qh::test
