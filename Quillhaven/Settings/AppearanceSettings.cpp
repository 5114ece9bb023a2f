/*
 * Builds the Appearance pane in two sections. Deck has one swatch per entry of themeTexts. Light
 * and motion has controls for appearance, card entry, card opening and connection style. Option
 * lists are made from stored words by labelledOptions(), so each control's value is the stored
 * word itself and its label is the titled form. Each choice writes its word straight to
 * Preferences; the controls read the preferences only once, when they are built.
 */
#include "Settings/AppearanceSettings.h"

#include "App/Preferences.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/ThemeSwatch.h"
#include "Design/Theme/ThemeID.h"
#include "Design/Theme/WindowTheme.h"
#include "Settings/PaneLayout.h"

#include <QVBoxLayout>

namespace qh {

namespace {

struct ThemeText {
    const char* word;
    const char* description;
};

// The order here is the swatch order, and the first entry is the fallback description. Every word
// must be one themeIDFromWord() accepts, because the constructor dereferences its result without a
// check.
constexpr ThemeText themeTexts[] = {
    { "paper", "Oat paper in light, espresso in dark" },
    { "midnight", "Deep roast, cards that glow copper" },
    { "index", "Oat cards on a warm kraft table" },
    { "print", "Pale and crisp, high contrast" },
    { "play", "Every branch in full colour" },
};

// Each option's value is the stored word, its label is label() of that word, and it has no note.
SoftOptions labelledOptions(std::initializer_list<const char*> words)
{
    SoftOptions options;
    for (const char* word : words)
        options.append({ QString::fromLatin1(word), AppearanceSettings::label(QString::fromLatin1(word)),
            std::nullopt });
    return options;
}

} // namespace

QString AppearanceSettings::label(const QString& word)
{
    // The text is lowered first, then each letter that follows a non-letter or the start is
    // raised. "SYSTEM" becomes "System" and "foo-bar baz" becomes "Foo-Bar Baz".
    QString label = word.toLower();
    bool start = true;
    for (QChar& c : label) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetter();
    }
    return label;
}

QString AppearanceSettings::themeDescription(const QString& theme)
{
    for (const ThemeText& text : themeTexts) {
        if (theme == QLatin1String(text.word))
            return QString::fromUtf8(text.description);
    }
    // An unknown or empty theme word gets the first entry's text.
    return QString::fromUtf8(themeTexts[0].description);
}

SoftOptions AppearanceSettings::appearanceOptions()
{
    return labelledOptions({ "system", "light", "dark" });
}

SoftOptions AppearanceSettings::dealStyleOptions()
{
    SoftOptions options = labelledOptions({ "gentle", "dealer", "pop", "toss", "type", "instant" });
    // Notes are matched to options by position, so these six must stay in the same order as the
    // six words above.
    const char* notes[] = { "Fade with a slight drift", "Slides out from its parent",
        "A quick physical spring", "Lands slightly imperfectly", "Blank card, then the words", "No motion" };
    for (int i = 0; i < options.size(); ++i)
        options[i].note = QString::fromLatin1(notes[i]);
    return options;
}

SoftOptions AppearanceSettings::openStyleOptions()
{
    return labelledOptions({ "lift", "focus", "inline" });
}

SoftOptions AppearanceSettings::connectionOptions()
{
    return labelledOptions({ "ink", "pencil", "straight", "thread", "minimal", "none" });
}

AppearanceSettings::AppearanceSettings(
    Preferences& prefs, const DeckTheme& theme, bool desktopDark, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto* deck = new SoftSection(QStringLiteral("Deck"), theme, themeDescription(prefs.theme()));
    // A stored appearance word that is not recognised counts as System, and desktopDark then
    // decides. Every swatch is previewed in that one darkness.
    const bool dark = WindowTheme::darkness(
        appearanceModeFromWord(prefs.appearance()).value_or(AppearanceMode::System), desktopDark);
    QList<QWidget*> swatches;
    for (const ThemeText& text : themeTexts) {
        const ThemeID id = *themeIDFromWord(QString::fromLatin1(text.word));
        auto* swatch
            = new ThemeSwatch(DeckTheme::make(id, dark), prefs.theme() == QLatin1String(text.word), theme);
        connect(swatch, &QAbstractButton::clicked, this,
            [this, word = QString::fromLatin1(text.word)] { m_prefs.setTheme(word); });
        swatches.append(swatch);
    }
    swatches.append(nullptr);
    deck->addRow(PaneLayout::line(swatches, 12, QMargins(16, 14, 16, 14)));
    layout->addWidget(deck);

    auto* motion = new SoftSection(QStringLiteral("Light and motion"), theme,
        QStringLiteral("When Reduce Motion is on in your desktop's settings, cards simply fade in."));
    auto* appearance = new SoftSegmented(appearanceOptions(), theme, true);
    appearance->setSelection(prefs.appearance());
    connect(appearance, &SoftSegmented::chosen, this,
        [this](const QVariant& v) { m_prefs.setAppearance(v.toString()); });
    motion->addRow(new SoftRow(QStringLiteral("Appearance"), std::nullopt, theme, true, appearance));
    auto* enter = new SoftDropdown(dealStyleOptions(), theme, 260);
    enter->setSelection(prefs.dealStyle());
    connect(enter, &SoftDropdown::chosen, this,
        [this](const QVariant& v) { m_prefs.setDealStyle(v.toString()); });
    motion->addRow(new SoftRow(QStringLiteral("Cards enter"), std::nullopt, theme, true, enter));
    auto* open = new SoftSegmented(openStyleOptions(), theme, true);
    open->setSelection(prefs.openStyle());
    connect(open, &SoftSegmented::chosen, this,
        [this](const QVariant& v) { m_prefs.setOpenStyle(v.toString()); });
    motion->addRow(new SoftRow(QStringLiteral("Cards open"), std::nullopt, theme, true, open));
    auto* connections = new SoftDropdown(connectionOptions(), theme, 260);
    connections->setSelection(prefs.connectionStyle());
    connect(connections, &SoftDropdown::chosen, this,
        [this](const QVariant& v) { m_prefs.setConnectionStyle(v.toString()); });
    motion->addRow(new SoftRow(QStringLiteral("Connections"), std::nullopt, theme, false, connections));
    layout->addWidget(motion);
}

} // namespace qh
