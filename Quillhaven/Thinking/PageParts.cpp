/*
 * Builds the widgets the thinking pages repeat: explanations, section titles, card headings,
 * selectable text, captioned editors and filled rows, each in the theme's fonts and colours. Each
 * factory returns a new widget with no parent, to be owned by the layout it is added to. clear
 * empties a list so a page's refresh can build it again, deleting the widgets it held.
 */
#include "Thinking/PageParts.h"

#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Design/Brand/Brand.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

namespace qh {

namespace PageParts {

QColor accent(const DeckTheme& theme)
{
    // The same copper choice as the sidebar's review badge: the lighter tone on dark themes, the
    // deeper one on light themes.
    return theme.isDark ? Brand::copperHi : Brand::copperDeep;
}

SoftText* explanation(const QString& text, const DeckTheme& theme)
{
    auto* paragraph = new SoftText(text, Brand::text(13, FontWeight::Regular, false), theme.muted);
    // Explanations get 4 points of extra line spacing, which sets them apart from body text.
    paragraph->setLineSpacing(4);
    return paragraph;
}

SoftText* section(const QString& title, const DeckTheme& theme)
{
    return new SoftText(title, Brand::text(14, FontWeight::Semibold, false), theme.ink);
}

QWidget* cardHeading(const Card& card, const DeckTheme& theme)
{
    auto* heading = new QWidget;
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    QFont refFont = Brand::text(10, FontWeight::Bold, false);
    refFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // The card's reference is uppercased on one line in the accent colour, above the larger
    // display title.
    column->addWidget(new SoftText(card.ref().toUpper(), refFont, accent(theme), SoftText::Lines::One));
    column->addWidget(new SoftText(card.title, Brand::display(20), theme.ink));
    return heading;
}

SoftText* selectable(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new SoftText(text, font, color);
    label->setSelectable(true);
    return label;
}

QWidget* captioned(const QString& caption, SoftTextEditor* editor, const DeckTheme& theme)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(new SoftText(caption, Brand::text(12, FontWeight::Semibold, false), theme.ink));
    // The caption also names the editor for assistive technology.
    editor->setAccessibleName(caption);
    column->addWidget(editor);
    // The box is as tall as caption and editor: room the page has to spare goes below
    // it, not between the caption and its editor.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return box;
}

void clear(QVBoxLayout* layout)
{
    // takeAt(0) until it returns null removes items from the front. Widgets are deleted with their
    // items, so no pointer into the list survives a clear.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
}

} // namespace PageParts

RowCard::RowCard(int spacing, const DeckTheme& theme, QWidget* parent)
    : FilledColumn(theme.canvas, 12, 18, spacing, parent)
{
    // Content sits at the top left, so extra room in the row does not spread its texts apart.
    column()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The Maximum horizontal policy lets the row shrink but never grow past its preferred width.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

} // namespace qh
