#include "Faces/CardCommand.h"

#include "Session/CommandCatalogue.h"

namespace qh {

bool CardCommand::apply(ProjectSession& session) const
{
    return CommandCatalogue::run(command, session, input);
}

} // namespace qh
