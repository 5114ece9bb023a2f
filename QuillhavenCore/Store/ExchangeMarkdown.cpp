/*
 * Renders a deck as a Markdown outline. Outline builds a CardTree from the deck's cards once.
 * render then appends lines in a fixed order: title, the root card's title as a quote, ground
 * rules, kept cards, the tree under the root, and finally the parentless cards that are not the
 * root. The lines are joined with newlines. Every walk shares m_written, so a card already written
 * under the root does not come back among the loose cards. m_lines and m_written are never
 * cleared, so one Outline renders once.
 */
#include "Model/BuildRunSummary.h"
#include "Model/CardTree.h"
#include "Store/Exchange.h"

#include <QSet>

namespace qh::Exchange {

namespace {

class Outline {
public:
    explicit Outline(const Project& project)
        : m_project(project)
        , m_tree(project.cards)
    {
    }

    QString render()
    {
        const std::optional<Card> root = m_project.root();
        add(QStringLiteral("# ") + m_project.name);
        add({});
        if (root) {
            add(QStringLiteral("> ") + root->title);
            add({});
        }
        if (!m_project.constraints.isEmpty()) {
            add(QStringLiteral("**Ground rules:** ") + m_project.constraints);
            add({});
        }
        addKeptCards();
        add(QStringLiteral("## Project"));
        add({});
        if (root) {
            // The root is marked written before its children are walked, so a child whose parents
            // lead back to the root cannot write it again as a bullet.
            m_written.insert(root->id);
            walkChildren(root->id);
        }
        addLooseCards();
        add({});
        add(QStringLiteral("— Explored with Quillhaven"));
        return m_lines.join(QLatin1Char('\n'));
    }

private:
    void add(const QString& line) { m_lines.append(line); }

    void addKeptCards()
    {
        const QList<Card> kept = m_project.keptCards();
        if (kept.isEmpty())
            return;
        add(QStringLiteral("## My Deck"));
        add({});
        for (const Card& card : kept)
            add(QStringLiteral("- **") + card.title + QStringLiteral("** — ") + card.body);
        add({});
    }

    void addLooseCards()
    {
        QList<const Card*> loose;
        for (const Card& card : m_project.cards) {
            // A card with no parent that is not the root is loose. It heads its own subtree, and
            // only the descendants not already written are listed.
            if (!card.parentID && card.origin != CardOrigin::Root)
                loose.append(&card);
        }
        if (loose.isEmpty())
            return;
        // Sorted with CardTree::serialOrder rather than left in the order the cards map iterates
        // in.
        std::sort(loose.begin(), loose.end(), CardTree::serialOrder);
        add({});
        add(QStringLiteral("## Bridges, syntheses & loose cards"));
        add({});
        for (const Card* card : loose)
            walk(*card, 0);
    }

    void walkChildren(const QUuid& parent)
    {
        // Children of the root start at level 0, so they carry no indent.
        for (const Card* child : m_tree.children(parent))
            walk(*child, 0);
    }

    // Depth first without recursion: a card's whole subtree follows its own lines before
    // the next sibling. A card is written once even if the deck's parents form a cycle.
    void walk(const Card& top, int topLevel)
    {
        QList<std::pair<const Card*, int>> pending { { &top, topLevel } };
        while (!pending.isEmpty()) {
            // takeLast makes pending a stack, which gives the depth-first order.
            const auto [card, level] = pending.takeLast();
            if (m_written.contains(card->id))
                continue;
            m_written.insert(card->id);
            addCard(*card, level);
            const QList<const Card*>& children = m_tree.children(card->id);
            // Children are pushed in reverse so the first child is popped next. For children A, B
            // and C the stack holds C, B, A, and A is written first.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.append({ *it, level + 1 });
        }
    }

    void addCard(const Card& card, int level)
    {
        // Two spaces per level: a level-2 card's bullet starts after four spaces and its text
        // lines after six.
        const QString indent(level * 2, QLatin1Char(' '));
        const QString inner = indent + QStringLiteral("  ");
        add(indent + QStringLiteral("- ") + doorPrefix(card) + QStringLiteral("**") + card.title
            + QStringLiteral("**") + marks(card));

        QStringList texts;
        if (!card.body.isEmpty())
            texts.append(card.body);
        if (card.build)
            texts.append(BuildRunSummary::cardLines(*card.build));
        // Every text line but the last ends in two spaces, a Markdown hard line break, so the body
        // and the build lines stay on separate lines under the bullet.
        for (qsizetype i = 0; i < texts.size(); ++i)
            add(inner + texts.at(i) + (i + 1 < texts.size() ? QStringLiteral("  ") : QString()));

        const QList<WebSource> citations = card.allWebSources();
        // The unverified source is written only when the card has no web citations; citations take
        // its place.
        if (card.source && !card.source->isEmpty() && citations.isEmpty())
            add(inner + QStringLiteral("_Source (unverified): ") + *card.source + QStringLiteral("_"));
        for (const WebSource& citation : citations) {
            add(inner + QStringLiteral("↳ [") + citation.title + QStringLiteral("](") + citation.url
                + QStringLiteral(") — ") + citation.domain);
        }
        if (!card.notes.isEmpty())
            add(inner + QStringLiteral("Notes: ") + card.notes);
    }

    QString doorPrefix(const Card& card) const
    {
        // A label is shown only for a card reached through one of its parent's doors. A missing
        // parent, or a door id the parent no longer has, gives no prefix.
        if (!card.viaDoorID || !card.parentID)
            return {};
        const Card* parent = m_project.cards.find(*card.parentID);
        if (!parent)
            return {};
        for (const Door& door : parent->doors) {
            if (door.id == *card.viaDoorID)
                return QStringLiteral("*") + door.label + QStringLiteral("* → ");
        }
        return {};
    }

    static QString marks(const Card& card)
    {
        QString result;
        if (card.kept)
            result += QStringLiteral(" ✦");
        if (card.decided)
            result += QStringLiteral(" (decided)");
        if (card.origin == CardOrigin::User)
            result += QStringLiteral(" — *mine*");
        if (card.build)
            result += QStringLiteral(" — *") + BuildRunSummary::cardKicker(*card.build) + QStringLiteral("*");
        return result;
    }

    const Project& m_project;
    CardTree m_tree;
    QStringList m_lines;
    QSet<QUuid> m_written;
};

} // namespace

QString markdown(const Project& project)
{
    return Outline(project).render();
}

} // namespace qh::Exchange
