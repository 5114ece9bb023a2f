#include "Settings/AppearanceSettings.h"

#include "App/Preferences.h"
#include "Controls/RaisedTile.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftPressButton.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Design/Brand.h"
#include "Design/ThemeID.h"
#include "Design/WindowTheme.h"
#include "Settings/PaneLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qh {

namespace {

struct ThemeText {
    const char* word;
    const char* swatch;
    const char* description;
};

constexpr ThemeText themeTexts[] = {
    { "paper", "Oat", "Oat paper in light, espresso in dark" },
    { "midnight", "Dark Roast", "Deep roast, cards that glow copper" },
    { "index", "Kraft", "Oat cards on a warm kraft table" },
    { "print", "Crema", "Pale and crisp, high contrast" },
    { "play", "Tasting", "Every branch in full colour" },
};

SoftOptions labelledOptions(std::initializer_list<const char*> words)
{
    SoftOptions options;
    for (const char* word : words)
        options.append({ QString::fromLatin1(word), AppearanceSettings::label(QString::fromLatin1(word)),
            std::nullopt });
    return options;
}

// A small table of a theme: its table colour, a card with an ink line and a branch
// colour, and its name under it; the chosen one is rimmed in copper.
class SwatchTile final : public SoftPressButton {
public:
    SwatchTile(const DeckTheme& preview, const QString& name, bool selected, const DeckTheme& theme)
        : m_preview(preview)
        , m_name(name)
        , m_selected(selected)
        , m_theme(theme)
    {
        setFixedSize(96, 88);
        setAccessibleName(name);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override
    {
        const QRectF table(rect.left() + 4, rect.top() + 4, rect.width() - 8, 58);
        QPainterPath shape;
        shape.addRoundedRect(table, 10, 10);
        painter.fillPath(shape, m_preview.canvas);
        RaisedTile(m_preview, 5)
            .paint(painter, QRectF(table.left() + 18, table.top() + 12, table.width() - 36, 34));
        painter.fillRect(QRectF(table.left() + 26, table.top() + 22, table.width() - 52, 3), m_preview.ink);
        painter.fillRect(
            QRectF(table.left() + 26, table.top() + 32, (table.width() - 52) * 0.6, 3), m_preview.branch(0));
        QPen rim(m_selected ? Brand::copper : m_theme.rule, m_selected ? 2 : 1);
        painter.setPen(rim);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.setPen(m_selected ? m_theme.ink : m_theme.muted);
        painter.setFont(Brand::text(11.5, m_selected ? FontWeight::Bold : FontWeight::Semibold, false));
        painter.drawText(QRectF(rect.left(), table.bottom() + 4, rect.width(), 20),
            Qt::AlignHCenter | Qt::AlignTop, m_name);
    }

private:
    DeckTheme m_preview;
    QString m_name;
    bool m_selected;
    DeckTheme m_theme;
};

} // namespace

QString AppearanceSettings::label(const QString& word)
{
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
    return QString::fromUtf8(themeTexts[0].description);
}

SoftOptions AppearanceSettings::appearanceOptions()
{
    return labelledOptions({ "system", "light", "dark" });
}

SoftOptions AppearanceSettings::dealStyleOptions()
{
    SoftOptions options = labelledOptions({ "gentle", "dealer", "pop", "toss", "type", "instant" });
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
    const bool dark = WindowTheme::darkness(
        appearanceModeFromWord(prefs.appearance()).value_or(AppearanceMode::System), desktopDark);
    QList<QWidget*> swatches;
    for (const ThemeText& text : themeTexts) {
        const ThemeID id = *themeIDFromWord(QString::fromLatin1(text.word));
        auto* swatch = new SwatchTile(DeckTheme::make(id, dark), QString::fromUtf8(text.swatch),
            prefs.theme() == QLatin1String(text.word), theme);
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
