#pragma once

#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace qh::HelpTip {

// Answers a widget's tooltip event: shows `text` where the help was asked for, or hides
// the tip showing when there is nothing to say at that place.
inline void answer(const QHelpEvent& help, const QString& text, QWidget* widget)
{
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help.globalPos(), text, widget);
}

} // namespace qh::HelpTip
