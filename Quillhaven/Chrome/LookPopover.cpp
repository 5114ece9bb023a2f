/*
 * Builds the look popover: one swatch for each ThemeID, four segmented pickers, and a footer with
 * the active model's name, whether a key is configured, and a button to the model settings. Each
 * picker is described by a title, its options, and read and write closures over Preferences.
 * Choosing a swatch or an option only writes Preferences. The popover updates itself through eight
 * Preferences change signals: each one re-reads every picker and calls follow. follow resolves how
 * dark the tiles should be, rebuilds each swatch's theme, marks the chosen theme, and refreshes
 * the footer text.
 */
#include "Chrome/LookPopover.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftKicker.h"
#include "Controls/SoftSegmented.h"
#include "Controls/ThemeSwatch.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Theme/AppearanceMode.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/OpenStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// Each value becomes one option pairing its word with its label. The option's third field is left
// empty.
template<class Values, class Word, class Label>
SoftOptions lookOptions(const Values& values, Word word, Label label)
{
    SoftOptions options;
    for (auto value : values)
        options.append({ word(value), label(value), std::nullopt });
    return options;
}

} // namespace

LookPopover::LookPopover(AppModel& app, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_theme(theme)
{
    setFixedWidth(width);
    Preferences& prefs = app.prefs();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // Each call adds a kicker and an empty box to the column, so sections appear in call order.
    auto section = [&](const QString& title) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(new SoftKicker(title, theme, this));
        column->addLayout(box);
        return box;
    };

    auto* deck = section(QStringLiteral("Deck"));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    for (ThemeID id : allThemeIDs) {
        // Swatches start with the light variant. follow swaps in the variant for the resolved
        // darkness.
        auto* swatch = new ThemeSwatch(DeckTheme::make(id, false), false, theme, this);
        // A click only stores the theme's word. The selection mark moves when themeChanged reaches
        // follow.
        connect(swatch, &QAbstractButton::clicked, this, [&prefs, id] { prefs.setTheme(themeIDWord(id)); });
        tiles->addWidget(swatch);
        m_swatches << swatch;
    }
    tiles->addStretch(1);
    deck->addLayout(tiles);

    struct Picker {
        QString title;
        SoftOptions options;
        std::function<QString()> read;
        std::function<void(const QString&)> write;
    };
    // The order matters: m_pickers and reads are both filled in this order, so index i pairs a
    // control with its own setting.
    const QList<Picker> pickers = {
        { QStringLiteral("Cards enter"), lookOptions(allDealStyles, dealStyleWord, dealStyleLabel),
            [&prefs] { return prefs.dealStyle(); }, [&prefs](const QString& v) { prefs.setDealStyle(v); } },
        { QStringLiteral("Cards open"), lookOptions(allOpenStyles, openStyleWord, openStyleLabel),
            [&prefs] { return prefs.openStyle(); }, [&prefs](const QString& v) { prefs.setOpenStyle(v); } },
        { QStringLiteral("Connections"),
            lookOptions(allConnectionStyles, connectionStyleWord, connectionStyleLabel),
            [&prefs] { return prefs.connectionStyle(); },
            [&prefs](const QString& v) { prefs.setConnectionStyle(v); } },
        { QStringLiteral("Appearance"),
            lookOptions(allAppearanceModes, appearanceModeWord, appearanceModeLabel),
            [&prefs] { return prefs.appearance(); }, [&prefs](const QString& v) { prefs.setAppearance(v); } },
    };
    for (const Picker& picker : pickers) {
        auto* box = section(picker.title);
        auto* segmented = new SoftSegmented(picker.options, theme, true, this);
        segmented->setSelection(picker.read());
        // A copy of the closure, because pickers is a local list that ends with the constructor.
        const auto write = picker.write;
        connect(segmented, &SoftSegmented::chosen, this,
            [write](const QVariant& value) { write(value.toString()); });
        box->addWidget(segmented, 0, Qt::AlignLeft);
        m_pickers << segmented;
    }
    // Each picker reads its own setting back as it changes elsewhere.
    const QList<std::function<QString()>> reads
        = { pickers[0].read, pickers[1].read, pickers[2].read, pickers[3].read };

    column->addWidget(new Hairline(theme.rule, Qt::Horizontal, this));
    auto* foot = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_model = new QLabel(this);
    m_model->setFont(Brand::text(12.5, FontWeight::Semibold, false));
    m_connected = new QLabel(this);
    m_connected->setFont(Chrome::small());
    QPalette ink = m_model->palette();
    ink.setColor(QPalette::WindowText, theme.chromeInk);
    m_model->setPalette(ink);
    QPalette muted = m_connected->palette();
    muted.setColor(QPalette::WindowText, theme.chromeMuted);
    m_connected->setPalette(muted);
    names->addWidget(m_model);
    names->addWidget(m_connected);
    foot->addLayout(names);
    foot->addStretch(1);
    auto* model = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Model & key…"), theme, this);
    connect(model, &QAbstractButton::clicked, this,
        [this] { m_app.openSettings(SessionHost::SettingsPage::Model); });
    foot->addWidget(model);
    column->addLayout(foot);

    // Every picker is re-read on any of the signals, not just the one that changed.
    const auto followPickers = [this, reads] {
        for (int i = 0; i < m_pickers.size(); ++i)
            m_pickers[i]->setSelection(reads[i]());
        follow();
    };
    for (auto signal :
        { &Preferences::themeChanged, &Preferences::appearanceChanged, &Preferences::dealStyleChanged,
            &Preferences::openStyleChanged, &Preferences::connectionStyleChanged, &Preferences::modelChanged,
            &Preferences::providerKindChanged, &Preferences::credentialRevisionChanged })
        connect(&prefs, signal, this, followPickers);
    // Sets the swatches and footer once before any signal arrives.
    follow();
}

bool LookPopover::tilesDark(const QString& appearance, bool popoverDark)
{
    // An unknown word counts as System. For example, "dark" always gives dark tiles, while System
    // follows the popover's surroundings.
    const auto mode = appearanceModeFromWord(appearance).value_or(AppearanceMode::System);
    if (mode == AppearanceMode::Dark)
        return true;
    if (mode == AppearanceMode::Light)
        return false;
    return popoverDark;
}

void LookPopover::follow()
{
    const Preferences& prefs = m_app.prefs();
    const bool dark = tilesDark(prefs.appearance(), m_theme.surroundIsDark());
    for (int i = 0; i < m_swatches.size(); ++i) {
        // Index i matches the swatch built for the i-th ThemeID in the constructor.
        const ThemeID id = allThemeIDs[size_t(i)];
        m_swatches[i]->setTheme(DeckTheme::make(id, dark));
        m_swatches[i]->setSelected(prefs.theme() == themeIDWord(id));
    }
    m_model->setText(prefs.activeModelName());
    // Shows "Connected" only when the preferences report a configured provider.
    m_connected->setText(prefs.isConfigured() ? QStringLiteral("Connected") : QStringLiteral("No key yet"));
}

} // namespace qh
