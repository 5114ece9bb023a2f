/*
 * Turns a check result into a one-line verdict: not-checked wins over passed, three known names
 * get their own wording, and any other name gets " passed" or " failed" appended.
 */
#include "Model/BuildCheck.h"

namespace qh {

QString BuildCheck::line() const
{
    if (notChecked.value_or(false))
        return name + QStringLiteral(" not checked");
    if (name == QLatin1String("Tests"))
        return passed ? QStringLiteral("Tests pass") : QStringLiteral("Tests fail");
    if (name == QLatin1String("Build"))
        return passed ? QStringLiteral("It builds") : QStringLiteral("The build fails");
    if (name == QLatin1String("Page"))
        return passed ? QStringLiteral("Page loads cleanly") : QStringLiteral("Page has problems");
    return name + (passed ? QStringLiteral(" passed") : QStringLiteral(" failed"));
}

} // namespace qh
