#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace qh {

// The program's brand pictures as PNG files, drawn by the same code as the interface:
// "AppIcon.iconset" with ten icon sizes, the 1024-pixel icon, three logos, two lockups and
// a favicon, on transparent ground at one pixel per point. The desktop icon is made
// from the icon set when the program is built.
namespace BrandExport {

struct Picture {
    QString file; // relative to the chosen folder
    std::function<QImage()> draw;
};

// The seventeen pictures in the order they are written.
QList<Picture> pictures();

// Writes every picture into `folder` (made when missing), each file whole or not at
// all; gives the paths that failed, each with its reason. Waits on the disk: the program
// calls it before it has a window; never on the GUI thread of a running program.
QList<QString> run(const QString& folder);

// The light or dark lockup: the logo and the wordmark in a padded row on oat or night.
QImage lockup(bool dark);

} // namespace BrandExport
} // namespace qh
