#include "Faces/BuildFace.h"

namespace qh {

BuildFace::BuildFace(const BuildRun& run)
    : status(run.status)
    , page(run.preview)
    , folder(run.folder)
    , question(run.question)
    , pageHidden(run.previewHidden.value_or(false))
{
}

bool BuildFace::finished() const
{
    return status == BuildRun::Status::Done || status == BuildRun::Status::Failed
        || status == BuildRun::Status::Stopped;
}

} // namespace qh
