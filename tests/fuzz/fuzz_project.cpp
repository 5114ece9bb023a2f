// Reads arbitrary bytes as a deck, in both date forms. Whatever reads must survive
// repair, answer every tree query without hanging (also before repair, when parents may
// form cycles), keep repair's promises, and write and read back as an equal deck.
#include "FuzzRoundTrip.h"
#include "Model/Project.h"
#include "Support/Json.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void query(const qh::Project& project)
{
    for (const qh::Card& card : project.cards) {
        project.path(card.id);
        project.descendants(card.id);
        project.focusFamily(card.id);
        if (card.parentID)
            project.children(*card.parentID);
    }
    project.hiddenByCollapse();
    project.keptCards();
    project.bounds();
    project.branchCount();
}

void checkRepaired(const qh::Project& project)
{
    for (const qh::Card& card : project.cards) {
        if (card.parentID && !project.cards.contains(*card.parentID))
            std::abort();
        for (const qh::Door& door : card.doors) {
            if (door.targetID && !project.cards.contains(*door.targetID))
                std::abort();
        }
        if (!(std::isfinite(card.width) && card.width >= 120 && std::isfinite(card.height)
                && card.height >= 60 && std::isfinite(card.x) && std::isfinite(card.y)))
            std::abort();
        if (card.serial >= project.nextSerial && card.serial != std::numeric_limits<qint64>::max())
            std::abort();
        if (project.path(card.id).size() > project.cards.size())
            std::abort(); // a walk up ran into a cycle
    }
    for (const qh::Link& link : project.links) {
        if (link.from == link.to || !project.cards.contains(link.from) || !project.cards.contains(link.to))
            std::abort();
    }
}

void check(const QByteArray& bytes, qh::DateStyle dates)
{
    const qh::JsonContext context { dates };
    auto project = qh::Json::decode<qh::Project>(bytes, context);
    if (!project)
        return;
    query(*project);
    project->repair();
    checkRepaired(*project);
    const qh::Project repaired = *project;
    project->repair();
    if (!(*project == repaired))
        std::abort();
    query(*project);
    project->restoreLandedCards();

    requireRoundTrip(repaired, context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes, qh::DateStyle::SecondsSince1970);
    check(bytes, qh::DateStyle::Iso8601);
    return 0;
}
