/*
 * Compiles the canvas-reading context around one card at the fixed CanvasReading budget, taking
 * its run folder and lane from that card's build when it has one, else leaving both unset.
 */
#include "AgentBridge/CanvasReading.h"

#include "Context/ContextCompiler.h"

namespace qh::CanvasReading {

QString text(const Project& project, const QUuid& around)
{
    ContextRequest request;
    request.operation = ContextOperation::CanvasReading;
    request.cardID = around;
    request.budget = budget;
    if (const Card* card = project.cards.find(around); card && card->build) {
        request.folder = card->build->folder;
        request.lane = card->build->variant;
    }
    return ContextCompiler::compile(project, request).text;
}

} // namespace qh::CanvasReading
