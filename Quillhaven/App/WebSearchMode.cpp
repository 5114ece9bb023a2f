/*
 * Lists the web-search modes and turns each into its stored word, through the header's codec
 * table, or into its on-screen label.
 */
#include "App/WebSearchMode.h"

namespace qh {

QList<WebSearchMode> allWebSearchModes()
{
    return { WebSearchMode::Off, WebSearchMode::OnDemand, WebSearchMode::Always };
}

QString webSearchModeWord(WebSearchMode mode)
{
    return enumCodec<WebSearchMode>.encode(mode);
}

QString webSearchModeName(WebSearchMode mode)
{
    // Off breaks out to the shared return below, which also catches any value outside the enum.
    switch (mode) {
    case WebSearchMode::Off:
        break;
    case WebSearchMode::OnDemand:
        return QStringLiteral("When I ask");
    case WebSearchMode::Always:
        return QStringLiteral("Every card");
    }
    return QStringLiteral("Off");
}

} // namespace qh
