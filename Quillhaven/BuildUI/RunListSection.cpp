/*
 * Builds one titled section of a build run's details, with content chosen by Kind. Earlier
 * attempts become folded groups, evidence gets a closing caveat, notes become bullets, and
 * refusals become problem-coloured bullets followed by a button that emits openBuildSettings.
 * DetailText::section puts the title in place first, and every branch then appends to the widget's
 * layout as a QVBoxLayout. An absent optional list is read as empty, leaving only the title and
 * any fixed trailing text.
 */
#include "BuildUI/RunListSection.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailLine.h"
#include "BuildUI/DetailText.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDisclosure.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qh {

namespace {

// With no colour given, the dot takes the accent and the text the theme's body colour. With one,
// the dot and text both take it, as refusals do with theme.problem(). Text is read as inline
// markdown.
DetailLine* runListBullet(const QString& text, const std::optional<QColor>& color, const DeckTheme& theme,
    const QColor& accent, QWidget* parent)
{
    auto* line = new DetailLine(QStringLiteral("dot"), color.value_or(accent), text,
        DetailText::brand(13, FontWeight::Regular), color.value_or(theme.body), parent);
    line->setInlineMarkdown();
    return line;
}

} // namespace

QString RunListSection::title(Kind kind)
{
    switch (kind) {
    case Kind::Attempts:
        return QStringLiteral("Earlier attempts");
    case Kind::Evidence:
        return QStringLiteral("Attached evidence \u00B7 agent supplied");
    case Kind::Notes:
        return QStringLiteral("Worth knowing");
    case Kind::Denied:
        return QStringLiteral("It wasn't allowed to");
    }
    // Reached only for a value outside the four kinds; it gives an empty title.
    return {};
}

RunListSection::RunListSection(
    Kind kind, const BuildRun& run, const DeckTheme& theme, const QColor& accent, QWidget* parent)
    : QWidget(parent)
{
    DetailText::section(this, title(kind), theme);
    switch (kind) {
    case Kind::Attempts:
        addAttempts(run, theme, accent);
        break;
    case Kind::Evidence:
        addEvidence(run, theme);
        break;
    // Bullets go in an inner column with 6-pixel spacing of their own, which is added to the
    // section's layout as one item.
    case Kind::Notes: {
        auto* items = new QVBoxLayout;
        items->setSpacing(6);
        for (const QString& note : run.notes)
            items->addWidget(runListBullet(note, std::nullopt, theme, accent, this));
        static_cast<QVBoxLayout*>(layout())->addLayout(items);
        break;
    }
    case Kind::Denied:
        addDenied(run, theme);
        break;
    }
}

void RunListSection::addAttempts(const BuildRun& run, const DeckTheme& theme, const QColor& accent)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (const BuildAttempt& attempt : run.attempts.value_or(QList<BuildAttempt>())) {
        // Each attempt's run() supplies the earlier run whose instruction, checks, files and notes
        // fill the group.
        const BuildRun& earlier = attempt.run();
        auto* toggle = new SoftDisclosure(BuildDetailWords::attemptLabel(earlier),
            DetailText::brand(12.5, FontWeight::Regular), theme, this);
        column->addWidget(toggle);
        auto* group = new QWidget(this);
        auto* inner = DetailText::column(group, 6);
        inner->setContentsMargins(16, 0, 0, 0);
        const QFont font = DetailText::brand(12.5, FontWeight::Regular);
        inner->addWidget(DetailText::plain(earlier.instruction, font, theme.body, group, true));
        for (const BuildCheck& check : earlier.checks.value_or(QList<BuildCheck>()))
            inner->addWidget(runListBullet(
                check.line() + (check.detail ? QStringLiteral(": ") + *check.detail : QString()),
                std::nullopt, theme, accent, group));
        inner->addWidget(DetailText::plain(
            BuildDetailWords::attemptFiles(earlier), DetailText::mono(11.5), theme.body, group, true));
        // Notes are joined one per line into a single text, and left out entirely when there are
        // none.
        if (!earlier.notes.isEmpty())
            inner->addWidget(DetailText::plain(QStringList(earlier.notes).join(QLatin1Char('\n')),
                DetailText::brand(12, FontWeight::Regular), theme.body, group));
        // The group starts hidden and follows the disclosure's toggled state, so each attempt
        // stays folded until opened.
        group->setVisible(false);
        connect(toggle, &QAbstractButton::toggled, group, &QWidget::setVisible);
        column->addWidget(group);
    }
}

void RunListSection::addEvidence(const BuildRun& run, const DeckTheme& theme)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (const BuildEvidence& evidence : run.evidence.value_or(QList<BuildEvidence>())) {
        auto* item = new QVBoxLayout;
        item->setSpacing(4);
        item->addWidget(
            DetailText::plain(evidence.title, DetailText::brand(13, FontWeight::Semibold), theme.body, this));
        item->addWidget(DetailText::plain(
            evidence.detail, DetailText::brand(12.5, FontWeight::Regular), theme.body, this, true));
        if (evidence.location)
            item->addWidget(
                DetailText::plain(*evidence.location, DetailText::mono(11), theme.body, this, true));
        column->addLayout(item);
    }
    // Appended after the loop, so it shows even when the run has no evidence.
    column->addWidget(DetailText::plain(
        QStringLiteral("These attachments are material to inspect. They do not mark the result verified."),
        DetailText::brand(11.5, FontWeight::Regular), theme.muted, this));
}

void RunListSection::addDenied(const BuildRun& run, const DeckTheme& theme)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* items = new QVBoxLayout;
    items->setSpacing(6);
    for (const QString& refused : run.denied)
        items->addWidget(runListBullet(refused, theme.problem(), theme, theme.problem(), this));
    column->addLayout(items);
    // The label, the Settings button and a stretch share one row, so the button follows the text
    // instead of spreading across the section's width.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(DetailText::plain(QStringLiteral("Let agents do more in"),
        DetailText::brand(12, FontWeight::Regular), theme.muted, this));
    auto* settings
        = new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Settings \u25B8 Build"), theme, this);
    connect(settings, &QAbstractButton::clicked, this, &RunListSection::openBuildSettings);
    row->addWidget(settings);
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace qh
