/*
 * Holds at most one path request and builds the whole card again from it: the kicker, the heading,
 * the sentence, the recommended copy tile, the build-on-top tile, the remember box and Cancel, all
 * in a fresh column from QuestionCard. Each action reports through the single Answer callback. The
 * copy tile and recommended give Copy and the other tile gives Same, both with the box's state;
 * Cancel and cancelled give no answer and false. Without a request nothing is built, and the
 * actions do nothing.
 */
#include "BuildUI/PathChoiceCard.h"

#include "BuildUI/PathTile.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftCheck.h"
#include "Controls/SoftKicker.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qh {
namespace {

QString shownFolderName(const QString& folder)
{
    // cleanPath first drops a trailing separator, so "/a/proj/" gives "proj" rather than an empty
    // name.
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

} // namespace

PathChoiceCard::PathChoiceCard(const DeckTheme& theme, Answer answer, QWidget* parent)
    : QuestionCard(theme, columnWidth, parent)
    , m_answer(std::move(answer))
{
}

void PathChoiceCard::setRequest(const BuildPathChoice& request)
{
    m_request = request;
    rebuild(false);
}

void PathChoiceCard::setTheme(const DeckTheme& theme)
{
    setCardTheme(theme);
    // The box is read before rebuild replaces it, so a theme change keeps the tick.
    rebuild(m_remember && m_remember->isChecked());
}

QString PathChoiceCard::sentence(const BuildPathChoice& request)
{
    // The other run's name goes through Text::clip with 12 and is wrapped in curly quotes. The
    // folder appears only by its last name part.
    const QString other = QStringLiteral("“") + Text::clip(request.otherRun, 12);
    if (request.otherRunning)
        return other + QStringLiteral("” is being built in “") + shownFolderName(request.folder)
            + QStringLiteral("” on a different path right now.");
    return other + QStringLiteral("” was built on a different path, and its changes are in “")
        + shownFolderName(request.folder) + QStringLiteral("” now.");
}

QString PathChoiceCard::copyDetail()
{
    return QStringLiteral(
        "The folder as it was at this point of your thinking, without the other path's changes. "
        "Both paths can build at once; bring the one you choose into your folder later.");
}

QString PathChoiceCard::sameDetail(const BuildPathChoice& request)
{
    if (request.otherRunning)
        return QStringLiteral("Wait for it to finish, then build in “") + shownFolderName(request.folder)
            + QStringLiteral("” with its changes.");
    return QStringLiteral("Use “") + shownFolderName(request.folder)
        + QStringLiteral("” as it is now, with the other path's changes. Runs in the folder take turns.");
}

void PathChoiceCard::rebuild(bool remember)
{
    // The pointers are cleared first so that, without a request, the accessors return null and not
    // widgets from the earlier build.
    m_copy = m_same = nullptr;
    m_remember = nullptr;
    m_cancel = nullptr;
    if (!m_request)
        return;
    const BuildPathChoice& request = *m_request;
    const DeckTheme& look = theme();
    QVBoxLayout* column = freshColumn();
    column->addWidget(new SoftKicker(QStringLiteral("A different path"), look), 0, Qt::AlignLeft);
    column->addWidget(new SoftText(
        QStringLiteral("This builds on another branch of your thinking"), Brand::display(22), look.ink));
    column->addWidget(
        new SoftText(sentence(request), Brand::text(13.5, FontWeight::Regular, false), look.body));

    m_copy = new PathTile(QStringLiteral("Give this path its own copy"), copyDetail(), true, look);
    // The copy tile goes through recommended, so a click on it and the card's own recommended
    // action give the same answer.
    connect(m_copy, &PathTile::clicked, this, [this] { recommended(); });
    column->addWidget(m_copy);
    m_same = new PathTile(QStringLiteral("Build on top of it"), sameDetail(request), false, look);
    connect(m_same, &PathTile::clicked, this, [this] {
        // The box is read when the tile is clicked, not when the tile was built.
        if (m_request)
            m_answer(BuildPathChoice::Answer::Same, m_remember && m_remember->isChecked());
    });
    column->addWidget(m_same);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 0);
    m_remember = new SoftCheck(QStringLiteral("Do this for every new path in this deck"),
        Brand::text(12.5, FontWeight::Regular, false), look);
    m_remember->setChecked(remember);
    row->addWidget(m_remember);
    row->addStretch(1);
    row->addSpacing(12);
    m_cancel = new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Cancel"), look);
    connect(m_cancel, &SoftButton::clicked, this, [this] { cancelled(); });
    row->addWidget(m_cancel);
    column->addLayout(row);
    placePanel();
}

void PathChoiceCard::recommended()
{
    if (m_request)
        m_answer(BuildPathChoice::Answer::Copy, m_remember && m_remember->isChecked());
}

void PathChoiceCard::cancelled()
{
    if (m_request)
        m_answer(std::nullopt, false);
}

} // namespace qh
