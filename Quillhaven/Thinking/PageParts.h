#pragma once

#include "Controls/FilledColumn.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"

#include <QFont>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qh {

class SoftText;
class SoftTextEditor;

// The pieces every page of the thinking panel is built from, so that the pages read alike.
namespace PageParts {

QColor accent(const DeckTheme& theme); // copper, lighter on a dark table
// A muted paragraph that wraps and is never cut.
SoftText* explanation(const QString& text, const DeckTheme& theme);
SoftText* section(const QString& title, const DeckTheme& theme);
// The card's reference in copper capitals above its title.
QWidget* cardHeading(const Card& card, const DeckTheme& theme);
// Text the person can select and copy.
SoftText* selectable(const QString& text, const QFont& font, const QColor& color);
// A caption over a plain-text editor of a fixed height.
QWidget* captioned(const QString& caption, SoftTextEditor* editor, const DeckTheme& theme);
// Removes and deletes every item of the layout.
void clear(QVBoxLayout* layout);

} // namespace PageParts

// A leading-aligned column on a rounded canvas-coloured card, 18 points in.
class RowCard : public FilledColumn {
    Q_OBJECT

public:
    RowCard(int spacing, const DeckTheme& theme, QWidget* parent = nullptr);
};

} // namespace qh
