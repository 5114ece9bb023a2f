#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/FontWeight.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace qh {

// The texts the opened build card's sections are made of: headings, wrapped plain or
// inline-Markdown labels, monospaced output, and the titled section frame.
namespace DetailText {

QFont brand(qreal size, FontWeight weight);
// The system's monospaced design, sized like every other text of the design.
QFont mono(qreal size, FontWeight weight = FontWeight::Regular);
// A font's size in the design's units, whether it was sized in pixels or in points.
qreal sizeOf(const QFont& font);
// The theme's body face at another size.
QFont body(
    const DeckTheme& theme, qreal size, std::optional<FontWeight> weight = std::nullopt, bool italic = false);
QColor faded(QColor color, double opacity);

// A wrapping label of plain text (never read as rich text), selectable when asked.
QLabel* plain(
    const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool selectable = false);
// A wrapping label of one line of inline Markdown: bold, italic, code and struck text.
QLabel* inlineMarkdown(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// The section title: brand 11 pt semibold, muted.
QLabel* heading(const QString& text, const DeckTheme& theme, QWidget* parent);
// A section: a column with 20 points above it, spacing 8, its title first.
QVBoxLayout* section(QWidget* widget, const QString& title, const DeckTheme& theme);
// A column without margins.
QVBoxLayout* column(QWidget* widget, int spacing, int top = 0);

} // namespace DetailText
} // namespace qh
