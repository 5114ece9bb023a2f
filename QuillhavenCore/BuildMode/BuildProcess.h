#pragma once

#include <QMap>
#include <QString>

namespace qh {

// Runs the child processes of Build mode.
class BuildProcess {
public:
    // The environment every child of Build mode and of the agent programs receives: this
    // program's own, with PATH from the login shell, NO_COLOR and CI set to "1", TERM to
    // "dumb", no variable beginning with "QUILLHAVEN_", and then the extra entries, which
    // win over all of that.
    static QMap<QString, QString> environment(const QMap<QString, QString>& extra = {});
};

} // namespace qh
