/*
 * Edits dealer lenses, with a fixed-width list of rows on the left and an editor for the selected
 * lens on the right. m_selected names the lens and m_draft holds its working copy. loadDraft reads
 * the draft from the store into the fields and the list. Each field edit or emblem click passes a
 * changed copy through edit, which writes the store only on a real difference, and followDraft
 * brings the emblem grid, temperature and buttons in line. Store and default-dealer signals
 * rebuild the list, and each store write reports through told, whose failures show under the
 * buttons.
 */
#include "Settings/DealerSettings.h"

#include <QPointer>

#include "App/Preferences.h"
#include "Controls/PaperPanel.h"
#include "Controls/RaisedTile.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftPressButton.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSlider.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/DealerEmblem.h"
#include "Settings/DealerListRow.h"
#include "Settings/PaneLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qh {

namespace {

constexpr int emblemTileSide = 30;

// One emblem of the grid; the chosen one sits copper on a raised tile.
class EmblemTile final : public SoftPressButton {
public:
    EmblemTile(const QString& key, bool chosen, const DeckTheme& theme)
        : m_key(key)
        , m_chosen(chosen)
        , m_theme(theme)
    {
        setFixedSize(emblemTileSide, emblemTileSide);
        QString tip = key;
        // The key with its first letter raised, so "nib" is shown as "Nib"; an empty key gives an
        // empty tip.
        if (!tip.isEmpty())
            tip[0] = tip[0].toUpper();
        setToolTip(tip);
        setAccessibleName(tip);
    }

    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        update();
    }
    const QString& key() const { return m_key; }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override
    {
        // Only the chosen tile gets the raised tile, inset by 1 on each side; the others show the
        // bare emblem in the muted colour.
        if (m_chosen)
            RaisedTile(m_theme, 8).paint(painter, rect.adjusted(1, 1, -1, -1));
        const QColor color
            = m_chosen ? (m_theme.isDark ? Brand::copperHi : Brand::copperDeep) : m_theme.muted;
        DealerEmblem { m_key, color, 14 }.paintKept(
            painter, QRectF(rect.center() - QPointF(7, 7), QSizeF(14, 14)));
    }

private:
    QString m_key;
    bool m_chosen;
    DeckTheme m_theme;
};

QWidget* labelled(const QString& label, QWidget* below, int apart, const DeckTheme& theme)
{
    // A semibold label above the given widget, padded like a SoftRow so it lines up with the
    // section's other rows.
    return PaneLayout::column({ PaneLayout::text(label, 13, FontWeight::Semibold, theme.ink), below }, apart,
        QMargins(SoftRow::inset, SoftRow::padding, SoftRow::inset, SoftRow::padding));
}

} // namespace

const QStringList& DealerSettings::emblemKeys()
{
    static const QStringList keys { "spark", "compass", "lens", "square", "circle", "pilcrow", "nib",
        "diamond", "heart", "triangle", "star", "flask" };
    return keys;
}

DealerSettings::DealerSettings(
    Preferences& prefs, DealerStore& store, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_store(store)
    , m_theme(theme)
    , m_selected(DealerProfile::quill().id)
    , m_draft(DealerProfile::quill())
{
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    // The list's and the editor's papers stand 18 apart where their shadows allow it.
    const QMargins shadow = PaperPanel::shadowMargins();
    // With shadow margins of 4 on each side the spacing is 18 - 4 - 4 = 10; shadows wider than 18
    // in all clamp it to 0.
    columns->setSpacing(std::max(0, 18 - shadow.right() - shadow.left()));
    columns->addWidget(makeListColumn(theme), 0, Qt::AlignTop);
    columns->addWidget(makeEditor(theme), 1);
    // Both columns are built above, so the fields that followEdits connects and loadDraft fills
    // already exist.
    followEdits();
    connect(&store, &DealerStore::overridesChanged, this, &DealerSettings::rebuildList);
    connect(&store, &DealerStore::customChanged, this, &DealerSettings::rebuildList);
    // A new default moves the DEFAULT mark in the list and may change the label and enabled state
    // of the draft's default button.
    connect(&prefs, &Preferences::defaultDealerIDChanged, this, [this] {
        rebuildList();
        followDraft();
    });
    loadDraft();
}

QWidget* DealerSettings::makeListColumn(const DeckTheme& theme)
{
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(2);
    auto* panel = new PaperPanel(theme, 14, m_list);
    auto* addNewButton = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("New"), theme);
    auto* copyButton = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Copy"), theme);
    addNewButton->setSymbol(QStringLiteral("plus"));
    copyButton->setSymbol(QStringLiteral("plus.square.on.square"));
    connect(addNewButton, &QAbstractButton::clicked, this, &DealerSettings::addNew);
    connect(copyButton, &QAbstractButton::clicked, this, &DealerSettings::copySelected);
    auto* listColumn = new QWidget;
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    listLayout->addWidget(panel);
    listLayout->addWidget(PaneLayout::line({ addNewButton, copyButton, nullptr }, 8));
    listLayout->addStretch(1);
    // The list column matches the 176 width a DealerListRow asks for, plus the panel's shadow on
    // both sides.
    listColumn->setFixedWidth(176 + PaperPanel::shadowMargins().left() + PaperPanel::shadowMargins().right());
    return listColumn;
}

QWidget* DealerSettings::makeEditor(const DeckTheme& theme)
{
    auto* dealer = new SoftSection(QStringLiteral("Dealer"), theme, std::nullopt);
    m_name = new SoftTextField(QStringLiteral("Name"), theme);
    m_name->setMaximumWidth(220);
    m_name->setAccessibleName(QStringLiteral("Name"));
    dealer->addRow(new SoftRow(QStringLiteral("Name"), std::nullopt, theme, true, m_name));
    m_helps = new SoftTextField(QStringLiteral("One line people see in the dealer picker"), theme);
    m_helps->setAxis(Qt::Vertical);
    dealer->addRow(labelled(QStringLiteral("How it helps"), m_helps, 7, theme));
    dealer->addRow(PaneLayout::hairline(theme));
    m_emblems = new QWidget;
    auto* grid = new QGridLayout(m_emblems);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < emblemKeys().size(); ++i) {
        auto* tile = new EmblemTile(emblemKeys()[i], false, theme);
        // Each tile edits a copy of the draft with only its own key changed, so the other fields
        // keep their values.
        connect(tile, &QAbstractButton::clicked, this, [this, key = emblemKeys()[i]] {
            DealerProfile next = m_draft;
            next.emblem = key;
            edit(next);
        });
        // Ten tiles to a row: the first ten keys fill row 0, columns 0 to 9, then star and flask
        // sit at row 1, columns 0 and 1; the stretch on column 10 keeps the grid to the left.
        grid->addWidget(tile, i / 10, i % 10, Qt::AlignLeft);
    }
    grid->setColumnStretch(10, 1);
    dealer->addRow(labelled(QStringLiteral("Emblem"), m_emblems, 8, theme));
    dealer->addRow(PaneLayout::hairline(theme));
    // The slider starts at the draft's temperature and runs from 0.3 to 1.1.
    m_slider = new SoftSlider(m_draft.temperature, 0.3, 1.1, theme, 120);
    m_slider->setAccessibleName(QStringLiteral("Imagination"));
    QFont figures = Brand::text(12, FontWeight::Semibold, false);
    m_temperature = new SoftText(QString(), figures, theme.muted, SoftText::Lines::One);
    dealer->addRow(new SoftRow(QStringLiteral("Imagination"),
        QStringLiteral("Lower is steadier; higher is more adventurous."), theme, false,
        PaneLayout::line({ m_slider, m_temperature }, 10)));

    auto* thinks = new SoftSection(QStringLiteral("How this dealer thinks"), theme,
        QStringLiteral("Added to Quillhaven's fixed rules (card length, truthfulness, your ground rules and "
                       "decisions), which every dealer follows."));
    m_instructions = new SoftTextEditor(theme, 190);
    thinks->addRow(PaneLayout::column({ m_instructions }, 0, QMargins(10, 10, 10, 10)));

    m_defaultButton = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Make default"), theme);
    m_trailing = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Reset to original"), theme);
    connect(m_defaultButton, &QAbstractButton::clicked, this, &DealerSettings::makeDefault);
    // One button serves two actions: a built-in lens can only be reset and a custom one only
    // deleted; followDraft sets the label to match.
    connect(m_trailing, &QAbstractButton::clicked, this, [this] {
        if (m_draft.builtIn)
            resetToOriginal();
        else
            deleteSelected();
    });
    m_problemLine = PaneLayout::text(QString(), 12, FontWeight::Medium, theme.problem());
    // Hidden until a save fails; saved shows or hides it.
    m_problemLine->hide();

    auto* editor = PaneLayout::column(
        { dealer, thinks, PaneLayout::line({ m_defaultButton, nullptr, m_trailing }, 10), m_problemLine },
        20);
    static_cast<QVBoxLayout*>(editor->layout())->addStretch(1);
    return editor;
}

void DealerSettings::followEdits()
{
    // Each field's signal is routed through editing with the profile member it stands for.
    connect(m_name, &SoftTextField::textEdited, this, editing(&DealerProfile::name));
    connect(m_helps, &SoftTextField::textEdited, this, editing(&DealerProfile::helps));
    connect(m_slider, &SoftSlider::valueChanged, this, editing(&DealerProfile::temperature));
    connect(m_instructions, &SoftTextEditor::textEdited, this, editing(&DealerProfile::instructions));
}

void DealerSettings::select(const QString& id)
{
    m_selected = id;
    loadDraft();
}

void DealerSettings::loadDraft()
{
    // The draft is taken afresh from the store, then every field, the list and the buttons are set
    // from it.
    m_draft = m_store.profile(m_selected);
    m_name->setText(m_draft.name);
    m_helps->setText(m_draft.helps);
    m_instructions->setText(m_draft.instructions);
    m_slider->setValue(m_draft.temperature);
    rebuildList();
    followDraft();
}

void DealerSettings::edit(const DealerProfile& draft)
{
    m_draft = draft;
    // Only a real difference is stored: a lens loaded into the editor writes nothing.
    if (m_draft != m_store.profile(m_draft.id))
        m_store.update(m_draft, told());
    followDraft();
}

void DealerSettings::addNew()
{
    // The store returns the lens it added, and selecting it loads it into the editor and marks its
    // row.
    const DealerProfile added = m_store.add(std::nullopt, told());
    select(added.id);
}

void DealerSettings::copySelected()
{
    // The copy is made from the stored profile of the selection, not from m_draft.
    const DealerProfile added = m_store.add(m_store.profile(m_selected), told());
    select(added.id);
}

void DealerSettings::makeDefault()
{
    // Nothing else happens here: the preference's change signal rebuilds the list and calls
    // followDraft.
    m_prefs.setDefaultDealerID(m_draft.id);
}

void DealerSettings::resetToOriginal()
{
    // Only an edited built-in lens has an override to drop; anything else returns untouched.
    if (!m_draft.builtIn || !m_store.isEdited(m_draft.id))
        return;
    auto overrides = m_store.overrides();
    overrides.remove(m_draft.id);
    // The override map is written without this lens before saving, so the save leaves out its
    // edits; loadDraft then reads the lens back into the editor.
    m_store.setOverrides(overrides);
    m_store.save(told());
    loadDraft();
}

void DealerSettings::deleteSelected()
{
    // Built-in lenses are never deleted; the button offers Delete only for custom ones.
    if (m_draft.builtIn)
        return;
    m_store.remove(m_draft.id, told());
    select(DealerProfile::quill().id);
}

DealerStore::Saved DealerSettings::told()
{
    // The callback holds a QPointer, so a save that reports after the pane is destroyed does
    // nothing.
    return [self = QPointer<DealerSettings>(this)](const DealerStore::SaveResult& result) {
        if (self)
            self->saved(result);
    };
}

void DealerSettings::saved(const DealerStore::SaveResult& result)
{
    // Each outcome replaces the last: a success clears the problem line and a failure shows its
    // text.
    if (result)
        m_problem.reset();
    else
        m_problem = result.error();
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
}

void DealerSettings::rebuildList()
{
    const QList<DealerProfile> all = m_store.all();
    // When the selected id is not among the lenses, no row is marked selected.
    const bool anySelected = std::any_of(
        all.begin(), all.end(), [this](const DealerProfile& lens) { return lens.id == m_selected; });
    // A keystroke in a field changes one lens: while the list holds the same lenses in
    // the same order, its rows show them as they are now instead of being made again.
    QList<DealerListRow*> rows;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto* row = qobject_cast<DealerListRow*>(m_listLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    // The count check makes sure every layout item is a row; the first build, with an empty layout
    // and any lenses, fails the size test and makes all rows.
    const bool sameLenses = rows.size() == m_listLayout->count() && rows.size() == all.size()
        && std::equal(all.begin(), all.end(), rows.begin(),
            [](const DealerProfile& lens, const DealerListRow* row) { return row->dealer().id == lens.id; });
    if (sameLenses) {
        for (qsizetype i = 0; i < all.size(); ++i) {
            const DealerProfile& lens = all.at(i);
            rows.at(i)->showLens(lens, anySelected && lens.id == m_selected,
                lens.id == m_prefs.defaultDealerID(), m_store.isEdited(lens.id));
        }
        return;
    }
    // The clicked row may be the one asking: rows go once its click is over.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    // Each row's click selects its lens by the id captured when the row was made.
    for (const DealerProfile& lens : all) {
        auto* row = new DealerListRow(lens, anySelected && lens.id == m_selected,
            lens.id == m_prefs.defaultDealerID(), m_store.isEdited(lens.id), m_theme);
        connect(row, &QAbstractButton::clicked, this, [this, id = lens.id] { select(id); });
        m_listLayout->addWidget(row);
    }
}

void DealerSettings::followDraft()
{
    // Two decimals, so 0.7 shows as 0.70.
    m_temperature->setText(QString::asprintf("%.2f", m_draft.temperature));
    for (auto* tile : m_emblems->findChildren<EmblemTile*>())
        tile->setChosen(tile->key() == m_draft.emblem);
    const bool isDefault = m_draft.id == m_prefs.defaultDealerID();
    m_defaultButton->setLabel(isDefault ? QStringLiteral("Default dealer") : QStringLiteral("Make default"));
    // The default lens's button reads Default dealer and is disabled, since that lens is already
    // the default.
    m_defaultButton->setEnabled(!isDefault);
    if (m_draft.builtIn) {
        m_trailing->setLabel(QStringLiteral("Reset to original"));
        m_trailing->setKind(SoftButton::Kind::Secondary);
        // Reset is only offered while the built-in lens has been edited.
        m_trailing->setEnabled(m_store.isEdited(m_draft.id));
    } else {
        m_trailing->setLabel(QStringLiteral("Delete"));
        m_trailing->setKind(SoftButton::Kind::Danger);
        m_trailing->setEnabled(true);
    }
}

} // namespace qh
