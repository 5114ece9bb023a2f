/*
 * Picks a command's wording for one place. The place chooses one of the command's CommandTitle
 * sets. Within that set the build wording outranks the on wording, an empty variant falls back to
 * plain, and "%1" is filled with the count.
 */
#include "Session/Command.h"

#include "Model/Project.h"

namespace qh {

QString Command::title(CommandPlace place, bool isOn, bool isBuild, qsizetype number) const
{
    const CommandTitle* words = nullptr;
    switch (place) {
    case CommandPlace::Bar:
        words = &bar;
        break;
    case CommandPlace::Menu:
        words = &menu;
        break;
    case CommandPlace::Strip:
        words = &strip;
        break;
    case CommandPlace::Selection:
        words = &selection;
        break;
    case CommandPlace::OpenCard:
        words = &openCard;
        break;
    case CommandPlace::Face:
        words = &face;
        break;
    }
    QString text = words->plain;
    // A build card whose build wording is empty still falls through to the on check, so it can
    // read the on wording.
    if (isBuild && !words->build.isEmpty())
        text = words->build;
    else if (isOn && !words->on.isEmpty())
        text = words->on;
    // For example the Branch menu wording "Collapse Branch (%1)" with a count of 4 reads "Collapse
    // Branch (4)".
    if (text.contains(QLatin1String("%1")))
        text = text.arg(number);
    return text;
}

QString Command::title(CommandPlace place, const Card& card, const Project* deck) const
{
    // The count is asked for only when the command has a count function and a deck is given;
    // otherwise "%1" becomes 0.
    return title(place, isOn(card), card.isBuild(), count && deck ? count(card, *deck) : 0);
}

QString Command::barText() const
{
    const QString text = title(CommandPlace::Bar);
    // Three spaces separate title and key, so Keep reads "Keep in My Deck   K".
    return keyInBar && !key.isEmpty() ? text + QStringLiteral("   ") + key : text;
}

QString Command::keyText() const
{
    return key.isEmpty() ? shortcut.toString(QKeySequence::PortableText) : key;
}

} // namespace qh
