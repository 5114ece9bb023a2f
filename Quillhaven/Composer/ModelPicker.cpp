/*
 * Fills the model picker popover. content() turns preference values into either a provider note
 * (when an agent or a custom provider is chosen) or one row per model preset, plus a row for a
 * model matching no preset. build() lays out a header, the note or clickable PickerRows, a
 * hairline, and a footer with "More models…". A row press stores its model id and then calls the
 * close callback; "More models…" calls close and then open settings.
 */
#include "Composer/ModelPicker.h"

#include "App/ModelPreset.h"
#include "App/Preferences.h"
#include "Controls/Hairline.h"
#include "Controls/PaperPopover.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftSymbol.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// The secondary colour is the widget's window text at 62 % alpha.
QColor secondary(const QWidget& widget)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.62f);
    return color;
}

// One model: its name over its note, a check mark on the model in use, a faint wash
// behind the current row.
class PickerRow final : public QAbstractButton {
public:
    // Takes focus only by Tab, expands sideways and keeps a fixed height.
    PickerRow(const ModelPicker::Row& row, const DeckTheme& theme, QWidget* parent)
        : QAbstractButton(parent)
        , m_row(row)
        , m_theme(theme)
    {
        setAccessibleName(row.name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const qreal name = QFontMetricsF(nameFont()).height();
        const qreal note = QFontMetricsF(noteFont()).height();
        // Height is 7 + name + 2 + note + 7, rounded up: name 17 and note 14.5 give 47.5 → 48. The
        // width is the picker width minus the rows' 6 px side margins.
        return { ModelPicker::width - 12, int(std::ceil(7 + name + 2 + note + 7)) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor primary = palette().color(QPalette::WindowText);
        // The wash appears only on the current row or under the mouse, stronger (0.06) for the
        // current row than for hover (0.035).
        if (m_row.current || underMouse()) {
            QColor wash = primary;
            wash.setAlphaF(m_row.current ? 0.06f : 0.035f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawPath(SmoothRect::path(rect(), 6));
        }
        // The 7 px vertical inset matches the padding counted in sizeHint.
        const QRectF inside = QRectF(rect()).adjusted(10, 7, -10, -7);
        qreal right = inside.right();
        // On the current row a check mark is placed at the right, and the text area stops 10 px
        // before it.
        if (m_row.current) {
            const QSizeF mark = SoftSymbol::size(SoftSymbol::Checkmark, 11);
            const QRectF box(inside.right() - mark.width(), inside.top() + 2, mark.width(), mark.height());
            // The check's copper is the high shade on dark surrounds and the deep shade on light
            // ones.
            const QColor copper = m_theme.surroundIsDark() ? Brand::copperHi : Brand::copperDeep;
            SoftSymbol::paint(painter, SoftSymbol::Checkmark, box, 11, copper);
            right = box.left() - 10;
        }
        const QRectF text(inside.left(), inside.top(), right - inside.left(), inside.height());
        painter.setPen(primary);
        painter.setFont(nameFont());
        const qreal nameHeight = QFontMetricsF(nameFont()).height();
        painter.drawText(QRectF(text.left(), text.top(), text.width(), nameHeight),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_row.name);
        painter.setPen(secondary(*this));
        painter.setFont(noteFont());
        // The note starts 2 px below the name, the same gap sizeHint counts.
        painter.drawText(QRectF(text.left(), text.top() + nameHeight + 2, text.width(), text.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_row.note);
    }
    // Entering and leaving repaint so the hover wash appears and disappears.
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static QFont nameFont() { return Brand::text(13, FontWeight::Semibold, false); }
    static QFont noteFont() { return Brand::text(11.5, FontWeight::Regular, false); }

    ModelPicker::Row m_row;
    DeckTheme m_theme;
};

} // namespace

ModelPicker::Content ModelPicker::content(
    bool agentChosen, ProviderConfig::Kind provider, const QString& model, const QString& activeModelName)
{
    // With an agent chosen or a custom provider there are no rows, only a note naming the active
    // model.
    if (agentChosen || provider == ProviderConfig::Kind::Custom) {
        return { QStringLiteral("Cards come from ") + activeModelName
                + QStringLiteral(". Switch models or providers in Settings."),
            {} };
    }
    Content content;
    bool known = false;
    // Every preset becomes a row, marked current when its id equals the model.
    for (const ModelPreset& preset : ModelPreset::all()) {
        content.rows.append({ preset.id, preset.name, preset.note, preset.id == model });
        known = known || preset.id == model;
    }
    // A model id matching no preset gets its own current row, with the id as its name and "Custom
    // model" as its note.
    if (!known)
        content.rows.append({ model, model, QStringLiteral("Custom model"), true });
    return content;
}

ModelPicker::Content ModelPicker::content(const Preferences& prefs)
{
    return content(
        prefs.agentKind().has_value(), prefs.providerKind(), prefs.model(), prefs.activeModelName());
}

ModelPicker::ModelPicker(Preferences& prefs, const DeckTheme& theme, std::function<void()> close,
    std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_close(std::move(close))
    , m_openSettings(std::move(openSettings))
{
    // The width is fixed, and PickerRow sizes itself from this width.
    setFixedWidth(width);
    // The popover hands its content this palette too; the texts take their colours now.
    setPalette(PaperPopover::palette(m_theme.surroundIsDark() ? ColorScheme::Dark : ColorScheme::Light));
    build();
}

void ModelPicker::build()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    QFont headerFont = Brand::text(10.5, FontWeight::Semibold, false);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    auto* header = new SoftText(QStringLiteral("MODEL"), headerFont, secondary(*this), SoftText::Lines::One);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(14, 12, 14, 6);
    headerBox->addWidget(header);
    stack->addLayout(headerBox);

    // The content is computed once at build; the shown rows do not follow later preference
    // changes.
    const Content shown = content(m_prefs);
    if (shown.providerNote) {
        auto* note = new SoftText(
            *shown.providerNote, Brand::text(12, FontWeight::Regular, false), secondary(*this));
        auto* noteBox = new QVBoxLayout;
        noteBox->setContentsMargins(14, 0, 14, 10);
        noteBox->addWidget(note);
        stack->addLayout(noteBox);
    } else {
        auto* rows = new QVBoxLayout;
        rows->setContentsMargins(6, 0, 6, 6);
        rows->setSpacing(2);
        for (const Row& row : shown.rows) {
            auto* button = new PickerRow(row, m_theme, this);
            // The row's id is copied into the lambda, so the press does not depend on the Row's
            // lifetime.
            connect(button, &QAbstractButton::clicked, this, [this, id = row.id] { choose(id); });
            rows->addWidget(button);
        }
        stack->addLayout(rows);
    }

    QColor rule = palette().color(QPalette::WindowText);
    rule.setAlphaF(0.12f);
    stack->addWidget(new Hairline(rule, Qt::Horizontal, this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->addWidget(new SoftText(QStringLiteral("Applies to new cards."),
        Brand::text(11, FontWeight::Regular, false), secondary(*this), SoftText::Lines::One));
    footer->addStretch();
    // A standard button on the popover's own paper.
    const DeckTheme paper = DeckTheme::make(m_theme.id, m_theme.surroundIsDark());
    auto* more = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("More models…"), paper, this);
    connect(more, &QAbstractButton::clicked, this, &ModelPicker::moreModels);
    footer->addWidget(more);
    stack->addLayout(footer);
}

void ModelPicker::choose(const QString& id)
{
    // The model is stored before the close callback runs.
    m_prefs.setModel(id);
    if (m_close)
        m_close();
}

void ModelPicker::moreModels()
{
    // The picker closes first and then opens settings; an empty callback is skipped.
    if (m_close)
        m_close();
    if (m_openSettings)
        m_openSettings();
}

} // namespace qh
