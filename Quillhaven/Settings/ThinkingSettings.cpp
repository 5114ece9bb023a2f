/*
 * Builds the Thinking tab as three sections of rows. Each control starts from the value in
 * Preferences, and a user change is written straight back through the matching setter.
 * Preferences' change signals flow back into the controls, so an edit made elsewhere also shows
 * here. The web-search picker sits in a host widget, and followProvider rebuilds the host's row
 * whenever the provider kind changes. The constructor ends with one call to followProvider, which
 * builds the first web row.
 */
#include "Settings/ThinkingSettings.h"

#include "App/Preferences.h"
#include "Controls/FadeSlide.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Controls/SoftToggle.h"
#include "Settings/PaneLayout.h"

#include <QVBoxLayout>

namespace qh {

namespace {

// Makes a switch that shows `on` and calls `set` with its new state after each user click.
// `clicked` is not emitted by setChecked, so when the preference signals below set the switch,
// `set` is not called again. `context` ends the connection when it is destroyed.
SoftToggle* boundSwitch(const DeckTheme& theme, bool on, QObject* context, std::function<void(bool)> set)
{
    auto* toggle = new SoftToggle(QString(), theme);
    toggle->setChecked(on);
    // Reads the state after the click has flipped it, so `set` gets the new value.
    QObject::connect(toggle, &QAbstractButton::clicked, context, [toggle, set] { set(toggle->isChecked()); });
    return toggle;
}

} // namespace

ThinkingSettings::ThinkingSettings(
    Preferences& prefs, const DeckTheme& theme, const QString& captureNote, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_theme(theme)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto* dealing = new SoftSection(QStringLiteral("While dealing"), theme, std::nullopt);
    // Each switch writes its own preference; the setter lambdas capture `this` to reach m_prefs.
    m_deeper = boundSwitch(
        theme, prefs.deeperThinking(), this, [this](bool on) { m_prefs.setDeeperThinking(on); });
    m_deeper->setAccessibleName(QStringLiteral("Think a little longer"));
    dealing->addRow(new SoftRow(QStringLiteral("Think a little longer"),
        QStringLiteral(
            "Gives the model more room to reason before writing each card. Slightly slower, sometimes "
            "sharper."),
        theme, true, m_deeper));
    // One segment per mode, in the order of allWebSearchModes. Each carries the enum as an int, so
    // `chosen` can turn it back with value.toInt().
    SoftOptions web;
    for (const WebSearchMode mode : allWebSearchModes())
        web.append({ QVariant::fromValue(int(mode)), webSearchModeName(mode), std::nullopt });
    m_web = new SoftSegmented(web, theme, true);
    // The stored mode is passed as the same int the segments carry.
    m_web->setSelection(int(prefs.webSearch()));
    connect(m_web, &SoftSegmented::chosen, this,
        [this](const QVariant& value) { m_prefs.setWebSearch(WebSearchMode(value.toInt())); });
    // The web row lives in its own zero-margin host so followProvider can swap the row without
    // touching the section around it.
    m_webRowHost = new QWidget;
    auto* webLayout = new QVBoxLayout(m_webRowHost);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // The host is added empty; the followProvider call at the end of the constructor fills it.
    dealing->addRow(m_webRowHost);
    layout->addWidget(dealing);

    auto* decks = new SoftSection(QStringLiteral("Across your decks"), theme, std::nullopt);
    m_echoes = boundSwitch(theme, prefs.echoes(), this, [this](bool on) { m_prefs.setEchoes(on); });
    m_echoes->setAccessibleName(QStringLiteral("Echoes from your other projects"));
    decks->addRow(new SoftRow(QStringLiteral("Echoes from your other projects"),
        QStringLiteral(
            "Rarely, when a new card resonates with something you kept, decided or wrote elsewhere, that "
            "earlier thought comes back as an Echo card. Matching happens on your computer first; only "
            "the closest few (up to 10) are sent to your AI provider."),
        theme, true, m_echoes));
    m_capture
        = boundSwitch(theme, prefs.quickCapture(), this, [this](bool on) { m_prefs.setQuickCapture(on); });
    m_capture->setAccessibleName(QStringLiteral("Quick Capture with Ctrl+Alt+Space"));
    // Other rows pass a fixed flag as the fourth argument, but this one passes
    // captureNote.isEmpty(). When there is a note, the note and a hairline are added after the row
    // instead.
    decks->addRow(new SoftRow(QStringLiteral("Quick Capture with Ctrl+Alt+Space"),
        QStringLiteral("From any app, press Ctrl+Alt+Space to jot a thought and start a project."), theme,
        captureNote.isEmpty(), m_capture));
    if (!captureNote.isEmpty()) {
        decks->addRow(
            PaneLayout::column({ PaneLayout::text(captureNote, 11.5, FontWeight::Medium, theme.muted) }, 0,
                QMargins(16, 0, 16, 11)));
        decks->addRow(PaneLayout::hairline(theme));
    }
    // The segments show Rare, Occasional, Off in that order. Each carries its Frequency as an int,
    // so the display order does not depend on the enum's order.
    m_bridges = new SoftSegmented(
        { { int(BridgeScout::Frequency::Rare), QStringLiteral("Rare"), std::nullopt },
            { int(BridgeScout::Frequency::Occasional), QStringLiteral("Occasional"), std::nullopt },
            { int(BridgeScout::Frequency::Off), QStringLiteral("Off"), std::nullopt } },
        theme, true);
    m_bridges->setSelection(int(prefs.bridgeFrequency()));
    connect(m_bridges, &SoftSegmented::chosen, this,
        [this](const QVariant& value) { m_prefs.setBridgeFrequency(BridgeScout::Frequency(value.toInt())); });
    decks->addRow(new SoftRow(QStringLiteral("Bridge cards"),
        QStringLiteral(
            "Every so often, Quillhaven looks for a genuine connection between two of your branches and "
            "places a bridge card between them."),
        theme, false, m_bridges));
    layout->addWidget(decks);

    auto* privacy = new SoftSection(QStringLiteral("Privacy"), theme, std::nullopt);
    auto* note = PaneLayout::text(
        QStringLiteral(
            "Quillhaven sends the model only what a card needs: your starting thought, the path to the "
            "card, nearby cards, cards you kept or wrote yourself, your ground rules, and a short "
            "summary of the rest."),
        12.5, FontWeight::Medium, theme.body);
    note->setLineSpacing(2.5);
    privacy->addRow(PaneLayout::column({ note }, 0, QMargins(16, 13, 16, 13)));
    layout->addWidget(privacy);

    // A provider change rebuilds the web row, so its detail text and dimming follow the provider.
    connect(&prefs, &Preferences::providerKindChanged, this, &ThinkingSettings::followProvider);
    // These handlers push each preference back into its control, so a change made elsewhere shows
    // here. setChecked does not emit `clicked`, so no write-back follows.
    connect(&prefs, &Preferences::deeperThinkingChanged, this,
        [this] { m_deeper->setChecked(m_prefs.deeperThinking()); });
    connect(&prefs, &Preferences::echoesChanged, this, [this] { m_echoes->setChecked(m_prefs.echoes()); });
    connect(&prefs, &Preferences::quickCaptureChanged, this,
        [this] { m_capture->setChecked(m_prefs.quickCapture()); });
    connect(&prefs, &Preferences::webSearchChanged, this,
        [this] { m_web->setSelection(int(m_prefs.webSearch())); });
    connect(&prefs, &Preferences::bridgeFrequencyChanged, this,
        [this] { m_bridges->setSelection(int(m_prefs.bridgeFrequency())); });
    // Fills the empty web host for the current provider.
    followProvider();
}

// Static so the text can be had without a widget. `custom` picks the OpenRouter note; otherwise it
// explains the two search modes.
QString ThinkingSettings::webSearchDetail(bool custom)
{
    if (custom)
        return QStringLiteral("Web search works through OpenRouter.");
    return QStringLiteral(
        "When I ask: Ctrl+click a door, press W, or choose Look it up. Every card: each new card "
        "checks the web first (slower, about a cent more per card).");
}

// Picks the detail text from the provider kind stored now.
QString ThinkingSettings::webSearchDetail() const
{
    return webSearchDetail(m_prefs.providerKind() == ProviderConfig::Kind::Custom);
}

// Empties the host layout and adds a new row for the current provider. For example, after a switch
// to Custom the picker is disabled and painted at 0.5, and the detail names OpenRouter. The picker
// keeps its selection because only its enabled state and look change.
void ThinkingSettings::followProvider()
{
    const bool custom = m_prefs.providerKind() == ProviderConfig::Kind::Custom;
    auto* layout = m_webRowHost->layout();
    // takeAt(0) is called until it returns null, which empties the layout whatever it holds.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // The picker lives on in the new row.
            m_web->setParent(nullptr);
            // If the picker were still a child of the row, deleting the row would delete the
            // picker with it; it was unparented above.
            delete row;
        }
        // takeAt gives the layout item to the caller, so the item is deleted separately from its
        // widget.
        delete item;
    }
    m_web->setEnabled(!custom);
    FadeSlide::paintAt(m_web, custom ? 0.5 : 1.0);
    layout->addWidget(
        new SoftRow(QStringLiteral("Search the web"), webSearchDetail(custom), m_theme, false, m_web));
}

} // namespace qh
