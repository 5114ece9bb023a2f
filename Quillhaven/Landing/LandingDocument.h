#pragma once

#include "Model/Landing.h"

#include <QString>

class QPrinter;

namespace qh {

// A landed document as it leaves the program: the one text that is copied, saved and
// printed ("# ", the title, a blank line, the Markdown), its file name and its pages.
namespace LandingDocument {

// Printed pages are laid out this wide, padding included, and scaled to the paper.
inline constexpr double printWidth = 560;
inline constexpr double printPadding = 40;
inline constexpr double printBodySize = 15;

QString text(const Landing& landing);
// The title made safe as a file name, with ".md".
QString fileName(const Landing& landing);
// Paints the text in the light paper theme on white, whatever the deck shows, scaled to
// the printer's page width and broken between lines.
void print(const Landing& landing, QPrinter& printer);

} // namespace LandingDocument
} // namespace qh
