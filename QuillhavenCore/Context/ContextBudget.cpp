#include "Context/ContextBudget.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"

#include <algorithm>

namespace qh {

namespace {

const QString outsideBudget = QStringLiteral("Outside this step's memory budget");
const QString separator = QStringLiteral("\n\n");

} // namespace

ContextBudget::ContextBudget(qint64 budget, qint64 reservedTokens)
    : m_budget(std::max(budget, minimumBudget))
    , m_reserve(std::max<qint64>(reservedTokens, 0))
{
}

bool ContextBudget::append(const Item& item)
{
    const qint64 itemBytes = utf8Length(item.text);
    if (!item.required && !mightFit(itemBytes)) {
        m_omissions.append(ContextOmission {
            item.card ? std::optional(item.card->id) : std::nullopt,
            item.card ? item.card->title : item.id,
            outsideBudget,
        });
        return false;
    }
    m_parts.append(item.text);
    m_partBytes += itemBytes;
    m_included.append(ContextInclusion {
        item.id,
        item.card ? std::optional(item.card->id) : std::nullopt,
        item.card ? item.card->title : item.id,
        item.role,
        item.reason,
        item.card ? item.card->contextScope : std::nullopt,
        estimatedTokensForBytes(itemBytes),
        item.sourceIDs,
    });
    if (item.card) {
        if (item.representsCard)
            m_represented.insert(item.card->id);
        m_dependencies.insert(item.card->id);
    }
    return true;
}

bool ContextBudget::mightFit(qint64 itemBytes) const
{
    // The text with this item: every part so far and the item, a blank line between
    // neighbours. Kept as a running count so a long walk stays linear.
    const qint64 withItem = m_partBytes + itemBytes + 2 * m_parts.size();
    return m_reserve + estimatedTokensForBytes(withItem) <= m_budget;
}

void ContextBudget::omitForBudget(const Card& card)
{
    omit(card, outsideBudget);
}

void ContextBudget::omit(const Card& card, const QString& reason)
{
    m_omissions.append(ContextOmission { card.id, card.title, reason });
}

ContextBudget::Finished ContextBudget::finish(const UuidMap<Card>& cards) const
{
    Finished finished;
    const QString memory = m_parts.join(separator);
    const qint64 estimated = m_reserve + estimatedTokens(memory);
    const bool overflow = m_budget < estimated;
    finished.text = overflow ? memory + budgetNotice() : memory;

    QList<QUuid> ids(m_dependencies.cbegin(), m_dependencies.cend());
    std::sort(ids.begin(), ids.end(), ContextRoutes::idTextLess);
    ContextReceipt& receipt = finished.receipt;
    for (const QUuid& id : ids) {
        if (const Card* card = cards.find(id))
            receipt.dependencies.append(ContextDependency { id, CardRevision::of(*card) });
    }
    receipt.included = m_included;
    receipt.omissions = m_omissions;
    receipt.estimatedTokens = estimated;
    receipt.tokenBudget = m_budget;
    receipt.overflow = overflow;
    return finished;
}

qint64 ContextBudget::estimatedTokensForBytes(qint64 bytes)
{
    return std::max<qint64>((bytes + 2) / 3, 1);
}

qint64 ContextBudget::estimatedTokens(QStringView text)
{
    return estimatedTokensForBytes(utf8Length(text));
}

qint64 ContextBudget::utf8Length(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            bytes += 1; // an unpaired surrogate is written as "?"
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

const QString& ContextBudget::budgetNotice()
{
    static const QString notice = QStringLiteral("\n\nMEMORY BUDGET EXCEEDED: binding user material was "
                                                 "preserved. Do not silently discard rules or decisions.\n");
    return notice;
}

} // namespace qh
