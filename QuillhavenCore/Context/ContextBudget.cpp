/*
 * Keeps the running tally of one memory compilation. append lets required items in whatever their
 * size, and lets optional items in only when mightFit finds that the joined text plus the reserved
 * tokens stays within the budget; an optional item that fails becomes an omission. Each accepted
 * item adds its text, its byte count and an inclusion record, and a card item also adds a
 * dependency. finish joins the parts, works out the estimate from the same byte tally, appends the
 * notice on overflow, and turns the sorted dependencies into revision pairs read from the deck.
 */
#include "Context/ContextBudget.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"

#include <algorithm>

namespace qh {

namespace {

const QString outsideBudget = QStringLiteral("Outside this step's memory budget");
const QString separator = QStringLiteral("\n\n");

} // namespace

// A budget below minimumBudget is raised to it and a negative reserve becomes zero, so mightFit
// always compares against at least 256 tokens.
ContextBudget::ContextBudget(qint64 budget, qint64 reservedTokens)
    : m_budget(std::max(budget, minimumBudget))
    , m_reserve(std::max<qint64>(reservedTokens, 0))
{
}

bool ContextBudget::append(const Item& item)
{
    // The default utf8Bytes of -1 means the caller did not know the size, so the text is scanned
    // here; a known size skips that scan.
    const qint64 itemBytes = item.utf8Bytes >= 0 ? item.utf8Bytes : utf8Length(item.text);
    // Required items skip the test, so binding material alone can push the estimate past the
    // budget; finish then reports the overflow.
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
    // An item with representsCard false, such as a card's path notes, still makes its card a
    // dependency but does not hide the card from later sections that check represents().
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
    // Example: budget 256, reserve 100, two parts of 300 bytes, item of 60 bytes gives 600 + 60 +
    // 4 = 664 bytes, (664 + 2) / 3 = 222 tokens, and 100 + 222 = 322 exceeds 256, so the item does
    // not fit.
    return m_reserve + estimatedTokensForBytes(withItem) <= m_budget;
}

void ContextBudget::reserve(qsizetype items, qsizetype omissions)
{
    m_parts.reserve(m_parts.size() + items);
    m_included.reserve(m_included.size() + items);
    m_omissions.reserve(m_omissions.size() + omissions);
}

void ContextBudget::omitForBudget(const Card& card)
{
    omit(card, outsideBudget);
}

void ContextBudget::omit(const Card& card, const QString& reason)
{
    m_omissions.append(ContextOmission { card.id, card.title, reason });
}

ContextBudget::Finished ContextBudget::finish(const DeckIndex& deck) const
{
    Finished finished;
    // The parts are joined by blank lines, which no surrogate pair can straddle, so the
    // running count of bytes is the size of the joined text.
    const qint64 memoryBytes = m_partBytes + (m_parts.isEmpty() ? 0 : 2 * (m_parts.size() - 1));
    const qint64 estimated = m_reserve + estimatedTokensForBytes(memoryBytes);
    // Only required items can cause this, since every optional item was tested against the same
    // estimate.
    const bool overflow = m_budget < estimated;
    finished.text = joinedText(overflow);

    // Sorting by ID text gives the receipt the same dependency order whatever order the set
    // iterates in.
    QList<QUuid> ids(m_dependencies.cbegin(), m_dependencies.cend());
    std::sort(ids.begin(), ids.end(), ContextRoutes::idTextLess);
    ContextReceipt& receipt = finished.receipt;
    receipt.dependencies.reserve(ids.size());
    for (const QUuid& id : ids) {
        // A dependency whose card the deck no longer finds is left out of the receipt.
        if (const Card* card = deck.card(id))
            receipt.dependencies.append(ContextDependency { id, deck.revision(*card) });
    }
    receipt.included = m_included;
    receipt.omissions = m_omissions;
    receipt.estimatedTokens = estimated;
    receipt.tokenBudget = m_budget;
    receipt.overflow = overflow;
    return finished;
}

QString ContextBudget::joinedText(bool withNotice) const
{
    // The size counts a separator after every part, one more than the text uses, so the appends
    // below need no further growth.
    qsizetype size = withNotice ? budgetNotice().size() : 0;
    for (const QString& part : m_parts)
        size += part.size() + separator.size();
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += m_parts[i];
    }
    if (withNotice)
        text += budgetNotice();
    return text;
}

qint64 ContextBudget::estimatedTokensForBytes(qint64 bytes)
{
    // Examples: 0 bytes gives 1 token, 3 bytes give 1, 4 bytes give 2.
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
        // Each UTF-16 unit is sized as UTF-8 would write it: below 0x80 one byte, below 0x800 two,
        // a valid surrogate pair four for both units, anything else three.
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
