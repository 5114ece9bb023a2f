/*
 * Shows the consent question for a build request and hands the chosen access to the Answer
 * callback. Nothing is drawn until setRequest stores a request. Both setRequest and setTheme call
 * rebuild, which takes a fresh column from the QuestionCard base and fills it with the kicker, the
 * title, the elided folder path, the points, the agent's note and the row of answer buttons.
 * Return and Escape arrive through recommended and cancelled, which give the answer Commands or no
 * access, but only while a request is set.
 */
#include "BuildUI/BuildConsentCard.h"

#include "BuildUI/BulletPoint.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftKicker.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qh {

BuildConsentCard::BuildConsentCard(const DeckTheme& theme, Answer answer, QWidget* parent)
    : QuestionCard(theme, columnWidth, parent)
    , m_answer(std::move(answer))
{
}

void BuildConsentCard::setRequest(const BuildConsentRequest& request)
{
    m_request = request;
    rebuild();
}

void BuildConsentCard::setTheme(const DeckTheme& theme)
{
    setCardTheme(theme);
    rebuild();
}

// The folder is named by its last component after cleaning, so a trailing slash, as in
// "/work/site/", still gives "site".
QString BuildConsentCard::title(const BuildConsentRequest& request)
{
    return agentDisplayName(request.agent) + QStringLiteral(" will work in “")
        + QFileInfo(QDir::cleanPath(request.folder)).fileName() + QStringLiteral("”");
}

// An empty home or a home of "/" would turn every path into a "~" path, so in both cases the
// folder is returned unchanged.
QString BuildConsentCard::pathLine(const QString& folder, const QString& home)
{
    // Only the home folder as a whole: "/home/al" is not in "/home/alice".
    if (home.isEmpty() || home == QStringLiteral("/"))
        return folder;
    if (folder == home)
        return QStringLiteral("~");
    // The mid call keeps the separator, so home "/home/alice" and folder "/home/alice/site" give
    // "~/site".
    if (folder.startsWith(home + u'/'))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

QString BuildConsentCard::note(AgentKind agent)
{
    // Codex gets a warning that letting it edit also lets it run commands. Every other agent gets
    // the pointer to Settings.
    if (agent == AgentKind::Codex)
        return QStringLiteral(
            "Codex can run commands whenever it can edit files. Choose Cancel if you do not "
            "want to allow commands.");
    return QStringLiteral("You can change this any time in Settings ▸ Build.");
}

const QStringList& BuildConsentCard::points()
{
    // The list is built once, on the first call, and returned by reference, so every caller shares
    // the same three texts.
    static const QStringList texts {
        QStringLiteral(
            "It can change files in this folder, and run commands there: installs, builds and tests, "
            "which may use the network."),
        QStringLiteral("You watch every step on its card and can stop it at any time."),
        QStringLiteral(
            "Quillhaven snapshots the folder before and after each run, so you can undo what a run "
            "changed in its files. It can't undo what a command did elsewhere."),
    };
    return texts;
}

QList<SoftButton*> BuildConsentCard::buttons() const
{
    return m_buttons;
}

void BuildConsentCard::rebuild()
{
    // The old button pointers are dropped first so that buttons() never lists the buttons of an
    // earlier request, and it stays empty while no request is set.
    m_buttons.clear();
    if (!m_request)
        return;
    const BuildConsentRequest& request = *m_request;
    const DeckTheme& look = theme();
    QVBoxLayout* column = freshColumn();
    auto* kicker = new SoftKicker(QStringLiteral("Before the first build"), look);
    column->addWidget(kicker, 0, Qt::AlignLeft);
    column->addWidget(new SoftText(title(request), Brand::display(22), look.ink));

    QFont mono = InstalledFaces::shared().codeFont();
    mono.setPointSizeF(11.5);
    // The path is elided in the middle to fit the 480-pixel column at the 11.5-point code font,
    // which keeps both the start of the path and the folder name. The accessible name carries the
    // full line.
    const QString line = QFontMetricsF(mono).elidedText(
        pathLine(request.folder, QDir::homePath()), Qt::ElideMiddle, columnWidth);
    auto* path = new SoftText(line, mono, look.muted, SoftText::Lines::One);
    path->setAccessibleName(pathLine(request.folder, QDir::homePath()));
    column->addWidget(path);

    auto* pointsBox = new QVBoxLayout;
    pointsBox->setSpacing(9);
    for (const QString& point : points())
        pointsBox->addWidget(new BulletPoint(
            point, Brand::text(13.5, FontWeight::Regular, false), look.body, Brand::copper, { 6.5, 9 }, 9));
    column->addLayout(pointsBox);
    column->addWidget(
        new SoftText(note(request.agent), Brand::text(12, FontWeight::Regular, false), look.muted));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 4, 0, 0);
    // Each button captures its own access by value, and Cancel passes nullopt. The buttons are
    // appended to m_buttons in the order they are added, which is left to right.
    const auto add = [&](SoftButton::Kind kind, const QString& label, std::optional<BuildAccess> access) {
        auto* button = new SoftButton(kind, label, look);
        connect(button, &SoftButton::clicked, this, [this, access] { m_answer(access); });
        m_buttons.append(button);
        row->addWidget(button);
    };
    add(SoftButton::Kind::Primary, QStringLiteral("Let It Run Commands"), BuildAccess::Commands);
    // Only Edit Files appears only when the agent's options include Edit. Otherwise the row holds
    // just the primary button and Cancel.
    if (buildAccessOptions(request.agent).contains(BuildAccess::Edit))
        add(SoftButton::Kind::Secondary, QStringLiteral("Only Edit Files"), BuildAccess::Edit);
    // The stretch pushes Cancel to the far right, with at least 12 more pixels before it.
    row->addStretch(1);
    row->addSpacing(12);
    add(SoftButton::Kind::Quiet, QStringLiteral("Cancel"), std::nullopt);
    column->addLayout(row);
    placePanel();
}

void BuildConsentCard::recommended()
{
    // Return gives the same answer as the primary button. With no request set, it does nothing.
    if (m_request)
        m_answer(BuildAccess::Commands);
}

void BuildConsentCard::cancelled()
{
    if (m_request)
        m_answer(std::nullopt);
}

} // namespace qh
