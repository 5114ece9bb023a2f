/*
 * Gives the detail sections their fonts and colours, wrapping labels, headings and column layouts.
 * section builds a column, puts a heading at its top and returns the layout for the section's
 * content. Every label goes through styleLabel, so font, colour and wrapping are set the same way
 * for plain and Markdown text.
 */
#include "BuildUI/DetailText.h"

#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"
#include "Markdown/MarkdownInline.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qh::DetailText {

QFont brand(qreal size, FontWeight weight)
{
    return Brand::text(size, weight, false);
}

QFont mono(qreal size, FontWeight weight)
{
    QFont font = InstalledFaces::shared().codeFont();
    font.setPointSizeF(size);
    font.setWeight(qtWeight(weight));
    return font;
}

QFont body(const DeckTheme& theme, qreal size, std::optional<FontWeight> weight, bool italic)
{
    // Starts from the theme's body spec: the size always changes, the weight only when given, and
    // italic can only be turned on.
    FontSpec spec = theme.bodyFont;
    spec.size = size;
    if (weight)
        spec.weight = *weight;
    if (italic)
        spec.italic = true;
    return spec.font();
}

QColor faded(QColor color, double opacity)
{
    // Multiplies the colour's own alpha: a colour at 0.5 faded by 0.5 ends at 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

namespace {

void styleLabel(QLabel* label, const QFont& font, const QColor& color)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Both palette roles are set, so the colour holds whether the label paints as window text or
    // as selectable text.
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    label->setWordWrap(true);
}

} // namespace

QLabel* plain(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool selectable)
{
    auto* label = new QLabel(parent);
    // Plain format, so any markup in the text shows literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    styleLabel(label, font, color);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* inlineMarkdown(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    QString html;
    for (const MarkdownInline::Run& run : MarkdownInline::parse(text)) {
        // Each run is escaped before it is wrapped in tags, so text such as "<b>" shows as
        // written. Line feeds become breaks.
        QString piece = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Tags nest in a fixed order: code innermost, then bold, italic and strike outside it.
        if (run.marks.testFlag(MarkdownInline::Mark::Code))
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.marks.testFlag(MarkdownInline::Mark::Strong))
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.marks.testFlag(MarkdownInline::Mark::Emphasis))
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.marks.testFlag(MarkdownInline::Mark::Strike))
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        html += piece;
    }
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    // Screen readers get the raw text, delimiters included.
    label->setAccessibleName(text);
    label->setOpenExternalLinks(false);
    styleLabel(label, font, color);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* heading(const QString& text, const DeckTheme& theme, QWidget* parent)
{
    return plain(text, brand(11, FontWeight::Semibold), theme.muted, parent);
}

QVBoxLayout* section(QWidget* widget, const QString& title, const DeckTheme& theme)
{
    auto* layout = column(widget, 8, 20);
    layout->addWidget(heading(title, theme, widget));
    return layout;
}

QVBoxLayout* column(QWidget* widget, int spacing, int top)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace qh::DetailText
