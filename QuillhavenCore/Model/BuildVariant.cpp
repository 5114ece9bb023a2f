/*
 * Builds BuildVariant values and the text that tells a run's agent which way it is. make fills in
 * one way of a group. ownCopy marks a path's own copy as a group of one, with a fresh id and no
 * direction. label and briefLine test isPath first, so a path's copy never shows a way number or a
 * direction.
 */
#include "Model/BuildVariant.h"

#include <limits>

namespace qh {

BuildVariant BuildVariant::make(
    const QUuid& group, qint64 index, qint64 count, const QString& base, const QString& direction, bool path)
{
    BuildVariant variant;
    variant.group = group;
    variant.index = index;
    variant.count = count;
    variant.base = base;
    variant.direction = direction;
    // When the flag is false it is left absent rather than set to false.
    if (path)
        variant.path = true;
    return variant;
}

BuildVariant BuildVariant::ownCopy(const QString& base)
{
    // A new group id, index 0 of 1, and an empty direction.
    return make(QUuid::createUuid(), 0, 1, base, QString(), true);
}

const QStringList& BuildVariant::directions()
{
    static const QStringList texts {
        QStringLiteral(
            "the simplest thing that works well, with as little as possible: the restrained, quiet version"),
        QStringLiteral("the most polished and complete version: careful details, states and finish"),
        QStringLiteral("a bold, unexpected take that still does what was asked: the version nobody would "
                       "think of first, clearly unlike the obvious one"),
    };
    return texts;
}

QString BuildVariant::label() const
{
    if (isPath())
        return QStringLiteral("Own copy");
    // Stored values are not checked, so the position must not overflow.
    const QString position = index < std::numeric_limits<qint64>::max()
        ? QString::number(index + 1)
        : QString::number(static_cast<quint64>(index) + 1);
    return QStringLiteral("Way %1 of %2").arg(position).arg(count);
}

QString BuildVariant::briefLine() const
{
    if (isPath())
        return QStringLiteral(
            "This path of the person's thinking has its own copy of the folder, as it was at this point: "
            "another path built different things in the main folder, and those changes aren't here. "
            "Build this path on its own terms.");
    // The label is lowercased into the sentence, so "Way 2 of 3" becomes "This is way 2 of 3, …".
    return QStringLiteral("This is ") + label().toLower()
        + QStringLiteral(", tried side by side in separate copies of the folder so the person can compare "
                         "them and keep one. Take this approach: ")
        + direction
        + QStringLiteral(". Commit to it rather than hedging toward the obvious answer: the ways are only "
                         "worth comparing if they really differ.");
}

} // namespace qh
