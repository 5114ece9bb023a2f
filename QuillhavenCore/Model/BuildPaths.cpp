#include "Model/BuildPaths.h"

namespace qh::BuildPaths {

std::optional<BuildVariant> lane(const std::optional<BuildVariant>& variant)
{
    if (!variant || variant->kept.value_or(false))
        return std::nullopt;
    return variant;
}

bool sameLane(const std::optional<BuildVariant>& a, const std::optional<BuildVariant>& b)
{
    const auto first = lane(a);
    const auto second = lane(b);
    if (!first || !second)
        return !first && !second;
    return first->group == second->group && first->index == second->index;
}

} // namespace qh::BuildPaths
