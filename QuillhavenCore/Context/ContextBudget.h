#pragma once

#include "Context/ContextPacket.h"
#include "Context/DeckIndex.h"
#include "Model/Card.h"

#include <QSet>
#include <QStringList>

namespace qh {

// The bookkeeping of one compilation: binding items always go in, other items only while
// the whole text still fits the budget, and everything that does not fit is written down
// as an omission. Finishing turns the items into the memory text and its receipt.
class ContextBudget {
public:
    static constexpr qint64 minimumBudget = 256;

    ContextBudget(qint64 budget, qint64 reservedTokens);

    struct Item {
        QString text;
        QString id;
        const Card* card = nullptr;
        ContextInclusion::Role role = ContextInclusion::Role::Current;
        QString reason;
        bool required = false;
        QList<QString> sourceIDs {};
        bool representsCard = true;
        qint64 utf8Bytes = -1; // the size of text when known, else worked out
    };

    // True when the item went in.
    bool append(const Item& item);

    // False when an optional item of at least this many UTF-8 bytes cannot fit any more,
    // so that a caller may record it as omitted without building its text.
    bool mightFit(qint64 minimumBytes) const;
    void omitForBudget(const Card& card);

    // Room for this many more items and omissions, when a caller knows.
    void reserve(qsizetype items, qsizetype omissions);

    // Omissions recorded without a budget test: cards a rule replaced, runs that do not
    // belong to the step.
    void omit(const Card& card, const QString& reason);

    bool represents(const QUuid& id) const { return m_represented.contains(id); }
    const QSet<QUuid>& represented() const { return m_represented; }
    void markRepresented(const QUuid& id) { m_represented.insert(id); }
    void markDependency(const QUuid& id) { m_dependencies.insert(id); }

    qint64 budget() const { return m_budget; }

    struct Finished {
        QString text; // with the budget notice when binding material overflowed
        ContextReceipt receipt; // everything but the step's own fields
    };
    Finished finish(const DeckIndex& deck) const;

    // Bytes of UTF-8 plus 2, divided by 3: one token for every three bytes begun, at
    // least one.
    static qint64 estimatedTokens(QStringView text);
    static qint64 estimatedTokensForBytes(qint64 bytes);
    static qint64 utf8Length(QStringView text);

    static const QString& budgetNotice();

private:
    // The parts, a blank line between neighbours, and the notice when asked for.
    QString joinedText(bool withNotice) const;

    qint64 m_budget;
    qint64 m_reserve;
    QStringList m_parts;
    qint64 m_partBytes = 0;
    QList<ContextInclusion> m_included;
    QList<ContextOmission> m_omissions;
    QSet<QUuid> m_represented;
    QSet<QUuid> m_dependencies;
};

} // namespace qh
