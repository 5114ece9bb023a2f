/*
 * Builds the column of sections for an opened build card and keeps it current. refresh asks
 * BuildDetailPlan which sections the card and its current run need, hashes each section's material
 * into a signature, and remakes only the sections whose signature changed, swapping each new
 * widget into its predecessor's place. Face parts whose signature is unchanged are handed the new
 * face instead of being remade. The whole layout is rebuilt only when a section appears,
 * disappears or the order shifts. What the person opened or typed is held in members, so a remade
 * section comes back as it was left, and every command the sections raise goes through perform,
 * accept or send to the handed BuildCommands.
 */
#include "BuildUI/BuildDetail.h"

#include "App/AgentSetup.h"
#include "BuildSide/BuildState.h"
#include "BuildSide/ThreeWays.h"
#include "BuildUI/AskedSection.h"
#include "BuildUI/BriefDisclosure.h"
#include "BuildUI/BuildActionRow.h"
#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/BuildFacePart.h"
#include "BuildUI/ChangesSection.h"
#include "BuildUI/DetailMotion.h"
#include "BuildUI/DetailText.h"
#include "BuildUI/DiffReader.h"
#include "BuildUI/FailureDetails.h"
#include "BuildUI/RunListSection.h"
#include "BuildUI/VerificationSection.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDisclosure.h"
#include "Session/BuildCommands.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Support/SessionClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

namespace {

// The presence flag is hashed along with the text, so an absent text and an empty one give
// different hashes.
size_t detailHashText(size_t h, const std::optional<QString>& text)
{
    return qHashMulti(h, text.has_value(), text.value_or(QString()));
}

// Each step's id, kind, title, state, detail, output, files and plan items are mixed in sequence.
// A change to any of them, or to the order of the steps, changes the result.
size_t detailHashSteps(size_t h, const QList<BuildStep>& steps)
{
    for (const BuildStep& step : steps) {
        h = qHashMulti(h, step.id, int(step.kind), step.title, int(step.state));
        h = detailHashText(detailHashText(h, step.detail), step.output);
        for (const QString& file : step.files.value_or(QList<QString>()))
            h = qHashMulti(h, file);
        for (const PlanItem& item : step.plan.value_or(QList<PlanItem>()))
            h = qHashMulti(h, item.text, item.done, item.active);
    }
    return h;
}

// A missing added or removed count hashes as -1, which keeps it distinct from a real count of 0.
size_t detailHashChanges(size_t h, const QList<FileChange>& changes)
{
    for (const FileChange& change : changes)
        h = qHashMulti(
            h, change.path, int(change.kind), change.added.value_or(-1), change.removed.value_or(-1));
    return h;
}

// Whether checks exist is hashed before the checks themselves, so no checks and an empty list
// differ. A missing notChecked value reads as false.
size_t detailHashChecks(size_t h, const std::optional<QList<BuildCheck>>& checks)
{
    h = qHashMulti(h, checks.has_value());
    for (const BuildCheck& check : checks.value_or(QList<BuildCheck>())) {
        h = detailHashText(
            qHashMulti(h, check.name, check.passed, check.notChecked.value_or(false)), check.detail);
        for (const QString& criterion : check.criteria.value_or(QList<QString>()))
            h = qHashMulti(h, criterion);
    }
    return h;
}

} // namespace

// Without commands, the DiffReader is given no snapshots. The builds pointer may be null, and then
// no live signal drives refresh; only the constructor, setCard and the two maker setters do.
BuildDetail::BuildDetail(ProjectSession& session, const Card& card, const DeckTheme& theme,
    const BuildState* builds, BuildCommands* commands, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_card(card)
    , m_theme(theme)
    , m_builds(builds)
    , m_commands(commands)
    , m_close(std::move(close))
    , m_diffs(new DiffReader(commands ? commands->workspaceSnapshots() : nullptr, session.taskRunner(), this))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Each of the three change signals re-runs refresh. The signatures ensure that a change
    // touching no shown material remakes nothing.
    if (builds) {
        for (auto changed :
            { &BuildState::runsChanged, &BuildState::stepsChanged, &BuildState::questionsChanged })
            connect(builds, changed, this, [this] { refresh(); });
    }
    // One clock for the dot, the spinners and the running footer's time, running only
    // while one of them shows.
    new DetailMotion(session.reduceMotion(), this);
    // This first refresh makes every section the plan calls for, because no signatures exist yet.
    refresh();
}

BuildDetail::~BuildDetail() = default;

void BuildDetail::setCard(const Card& card)
{
    // A card without a build is ignored, so the last build card stays shown. refresh and signature
    // both depend on m_card.build being set.
    if (!card.build)
        return;
    m_card = card;
    refresh();
}

void BuildDetail::setDoorRowMaker(NextInstruction::DoorRowMaker maker)
{
    m_doorRow = std::move(maker);
    // Dropping the stored signature forces the section to be remade with the new maker, even
    // though its material is unchanged.
    m_signatures.remove(Section::Next);
    refresh();
}

void BuildDetail::setPagePaneMaker(PagePaneMaker maker)
{
    m_pagePane = std::move(maker);
    // As with the doors, the page section is remade so that it uses the new maker.
    m_signatures.remove(Section::Page);
    refresh();
}

const BuildRun& BuildDetail::currentRun() const
{
    return BuildDetailPlan::currentRun(m_card, m_builds);
}

void BuildDetail::refresh()
{
    if (!m_card.build)
        return;
    const BuildRun& stored = *m_card.build;
    // A run replaced on the card (a retry, carrying on) reads its own diffs.
    const QString runKey = stored.before.value_or(QString()) + u'|' + stored.after.value_or(QString()) + u'|'
        + stored.startedAt.toString(Qt::ISODateWithMs);
    // When the key changes, the cached diffs and the open file belong to the other run and are
    // cleared. On the first refresh there is no key yet, so nothing is cleared.
    if (m_runKey && *m_runKey != runKey) {
        m_diffs->forget();
        m_openFile.reset();
    }
    m_runKey = runKey;

    const BuildRun& current = currentRun();
    const QList<Section> order = BuildDetailPlan::sections(m_card, current);
    // moved starts true when the plan's order differs from the previous one, and it also becomes
    // true when a section is removed or newly added. Replacing a section in place leaves it
    // unchanged.
    bool moved = order != m_order;
    // A section the plan no longer lists is taken out of the layout and hidden. It is then passed
    // to deleteLater, which waits for the event loop, so a section whose own signal led here is
    // not destroyed in mid-call.
    for (Section which : m_widgets.keys()) {
        if (order.contains(which))
            continue;
        QWidget* gone = m_widgets.take(which);
        m_signatures.remove(which);
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
        moved = true;
    }
    for (Section which : order) {
        const size_t sign = signature(which, current);
        QWidget* old = m_widgets.value(which);
        // An unchanged signature keeps the widget. The three face parts still take the current
        // face, because their signature leaves the face out, and only Waiting is given the stored
        // question.
        if (old && m_signatures.value(which) == sign) {
            if (which == Section::Kicker || which == Section::Live || which == Section::Waiting)
                static_cast<BuildFacePart*>(old)->setFace(
                    faceOf(current), which == Section::Waiting ? stored.question : std::nullopt);
            continue;
        }
        QWidget* made = make(which, current);
        // Every making of a section is counted here, and made() reads the count to show which
        // sections were rebuilt.
        ++m_made[which];
        m_signatures.insert(which, sign);
        m_widgets.insert(which, made);
        if (old) {
            // replaceWidget returns the layout item that held the old widget, and that item is
            // deleted here. The new widget takes the same slot, so the order holds without a full
            // relayout.
            delete m_column->replaceWidget(old, made);
            old->hide();
            old->deleteLater();
        } else {
            moved = true;
        }
    }
    m_order = order;
    if (!moved)
        return;
    // Once something was added, removed or reordered, every item is taken out and the sections are
    // added back in plan order. A trailing stretch keeps them packed at the top.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (Section which : order)
        m_column->addWidget(m_widgets.value(which));
    m_column->addStretch(1);
}

BuildFace BuildDetail::faceOf(const BuildRun& current) const
{
    // The live part is added only while the session exists and BuildLive::of finds something for
    // the card. Otherwise the face carries only the run's own material.
    BuildFace face(current);
    if (m_session)
        if (std::optional<BuildLive> live
            = BuildLive::of(m_card, face.status, m_session->project(), m_builds, m_session->clock().now()))
            face.live = std::move(*live);
    return face;
}

size_t BuildDetail::signature(Section which, const BuildRun& current) const
{
    const BuildRun& stored = *m_card.build;
    const BuildFace face(current);
    // Every signature starts from the section, the theme's darkness and id, and the card's branch,
    // so a change of theme or branch remakes every shown section.
    size_t h = qHashMulti(0, int(which), m_theme.isDark, int(m_theme.id), m_card.branch);
    switch (which) {
    case Section::Kicker:
    case Section::Live:
    case Section::Waiting:
        return h; // painted parts follow the face themselves
    case Section::Title:
        return qHashMulti(h, m_card.title);
    case Section::Summary:
        return qHashMulti(h, m_card.body, int(stored.status));
    case Section::Brief:
        return detailHashText(h, stored.brief);
    case Section::Page:
        // A run that ends leaves its live page for the version it made.
        return qHashMulti(detailHashText(h, face.page), face.isActive());
    case Section::SignIn:
        return qHashMulti(h, int(stored.agent));
    case Section::Failure:
        return qHashMulti(detailHashText(h, stored.errorDetail), int(stored.agent));
    case Section::Asked:
        return qHashMulti(
            detailHashText(h, current.model), current.instruction, current.folder, current.cost.value_or(-1));
    case Section::Verification:
        // A missing outcome is hashed as Finished together with a false presence flag, so it still
        // differs from a real Finished. The limit reason and the goal's acceptance criteria follow
        // the checks.
        h = detailHashChecks(
            qHashMulti(h, int(current.status), current.undone, current.acceptedAt.value_or(QDateTime()),
                int(current.verification.value_or(VerificationOutcome::Finished)),
                current.verification.has_value()),
            current.checks);
        h = detailHashText(h, current.limitReason);
        for (const QString& criterion : current.goal ? current.goal->acceptanceCriteria : QList<QString>())
            h = qHashMulti(h, criterion);
        return h;
    case Section::Attempts:
        // Only each attempt's id, instruction and status are hashed, so any other change inside an
        // attempt leaves the section as it is.
        for (const BuildAttempt& attempt : current.attempts.value_or(QList<BuildAttempt>()))
            h = qHashMulti(h, attempt.id, attempt.run().instruction, int(attempt.run().status));
        return h;
    case Section::Evidence:
        for (const BuildEvidence& evidence : current.evidence.value_or(QList<BuildEvidence>()))
            h = detailHashText(
                qHashMulti(h, evidence.id, evidence.title, evidence.detail), evidence.location);
        return h;
    case Section::Notes:
        return qHashMulti(h, current.notes);
    case Section::Denied:
        return qHashMulti(h, current.denied);
    case Section::Changes:
        // Changes hashes the stored run rather than the current one, including its before and
        // after snapshots, so a new snapshot remakes the diff list.
        return detailHashText(
            detailHashText(detailHashChanges(qHashMulti(h, int(stored.status), stored.undone, stored.folder),
                               stored.changes),
                stored.before),
            stored.after);
    case Section::Activity:
        // Activity follows the current run's steps, whether the face is active, and whether any
        // changes exist yet.
        return detailHashSteps(qHashMulti(h, face.isActive(), current.changes.isEmpty()), current.steps);
    case Section::Actions: {
        // Only the titles of the offered actions are hashed, so the row is remade when an action
        // is added, dropped or renamed.
        for (const BuildDetailPlan::Action& action : BuildDetailPlan::actions(stored, face))
            h = qHashMulti(h, action.title);
        return h;
    }
    case Section::Next:
        h = qHashMulti(h, int(stored.agent));
        // Besides the agent, each door's id, label and explored flag are hashed. The typed text
        // lives in m_next and is not hashed, so typing never remakes the field.
        for (const Door& door : m_card.doors)
            h = qHashMulti(h, door.id, door.label, door.isExplored());
        return h;
    }
    return h;
}

QWidget* BuildDetail::make(Section which, const BuildRun& current)
{
    const BuildRun& stored = *m_card.build;
    const QColor accent = BuildDetailPlan::accent(m_card, m_theme);
    const BuildFace face = faceOf(current);
    switch (which) {
    case Section::Kicker:
    case Section::Live:
    case Section::Waiting:
        return makeFacePart(which, face, accent);
    case Section::Title: {
        return DetailText::plain(
            m_card.title, m_theme.title.fontAtSize(m_theme.title.size + 6), m_theme.ink, this, true);
    }
    case Section::Summary: {
        auto* holder = new QWidget(this);
        auto* column = DetailText::column(holder, 0, 10);
        column->addWidget(DetailText::inlineMarkdown(m_card.body, DetailText::body(m_theme, 16),
            stored.status == BuildRun::Status::Failed ? m_theme.problem() : m_theme.body, holder));
        return holder;
    }
    case Section::Brief: {
        // A remade brief opens the way the person last left it, because every toggle is written
        // back to m_briefOpen.
        auto* brief = new BriefDisclosure(*stored.brief, m_theme, this);
        brief->setOpen(m_briefOpen);
        connect(brief->toggle(), &QAbstractButton::toggled, this, [this](bool open) { m_briefOpen = open; });
        return brief;
    }
    case Section::Page:
        return makePage(face);
    case Section::SignIn:
        return makeSignIn();
    case Section::Failure: {
        // In the same way, the failure details keep their open state in m_showFailure across
        // remakes.
        auto* failure = new FailureDetails(*stored.errorDetail, stored.agent, m_theme, m_showFailure, this);
        connect(failure, &FailureDetails::openChanged, this, [this](bool open) { m_showFailure = open; });
        return failure;
    }
    case Section::Asked:
        return new AskedSection(current, m_theme, accent, this);
    case Section::Verification: {
        auto* checks = new VerificationSection(current, m_theme, this);
        connect(
            checks, &VerificationSection::fixChecks, this, [this] { perform(CommandID::FixBuildChecks); });
        connect(checks, &VerificationSection::accept, this, [this] { accept(); });
        return checks;
    }
    case Section::Attempts:
    case Section::Evidence:
    case Section::Notes:
    case Section::Denied:
        return makeRunList(which, current, accent);
    case Section::Changes:
        return makeChanges(accent);
    case Section::Activity:
        return makeActivity(current, face, accent);
    case Section::Actions:
        return makeActions(face);
    case Section::Next:
        return makeNext();
    }
    return new QWidget(this);
}

QWidget* BuildDetail::makeFacePart(Section which, const BuildFace& face, const QColor& accent)
{
    const BuildFacePart::Kind kind = which == Section::Kicker ? BuildFacePart::Kind::Kicker
        : which == Section::Live                              ? BuildFacePart::Kind::Live
                                                              : BuildFacePart::Kind::Waiting;
    auto* part = new BuildFacePart(kind, m_theme, accent, BuildDetailPlan::kickerInk(m_card, m_theme), this);
    part->setFace(face, which == Section::Waiting ? m_card.build->question : std::nullopt);
    connect(part, &BuildFacePart::action, this, [this](CommandID command) { perform(command); });
    return part;
}

QWidget* BuildDetail::makePage(const BuildFace& face)
{
    // When there is no maker, or the maker returns null, the section shows a line naming the page.
    // A local file URL shows its path and any other URL shows its text, so a missing page leaves
    // nothing after the prefix.
    if (m_pagePane)
        if (QWidget* pane = m_pagePane(face, m_card.id, m_theme, this))
            return pane;
    auto* holder = new QWidget(this);
    auto* column = DetailText::column(holder, 0, 6);
    QUrl url(face.page.value_or(QString()));
    column->addWidget(DetailText::plain(
        QStringLiteral("Page \u00B7 ") + (url.isLocalFile() ? url.toLocalFile() : url.toString()),
        DetailText::brand(12, FontWeight::Regular), m_theme.muted, holder));
    return holder;
}

QWidget* BuildDetail::makeSignIn()
{
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(10);
    auto* signIn = new SoftButton(
        SoftButton::Kind::Secondary, QStringLiteral("Open a terminal to sign in"), m_theme, holder);
    auto* retry = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Try again"), m_theme, holder);
    const AgentKind agent = m_card.build->agent;
    // The session is held in a QPointer and checked inside the notice callback, so a notice that
    // arrives after the session is gone is dropped.
    connect(signIn, &QAbstractButton::clicked, this, [this, agent] {
        QPointer<ProjectSession> session = m_session;
        AgentSetup::signIn(agent, this, [session](const QString& notice) {
            if (session)
                session->notify(notice);
        });
    });
    connect(retry, &QAbstractButton::clicked, this, [this] { perform(CommandID::RetryBuild); });
    row->addWidget(signIn);
    row->addWidget(retry);
    row->addStretch(1);
    return holder;
}

QWidget* BuildDetail::makeRunList(Section which, const BuildRun& current, const QColor& accent)
{
    const RunListSection::Kind kind = which == Section::Attempts ? RunListSection::Kind::Attempts
        : which == Section::Evidence                             ? RunListSection::Kind::Evidence
        : which == Section::Notes                                ? RunListSection::Kind::Notes
                                                                 : RunListSection::Kind::Denied;
    auto* list = new RunListSection(kind, current, m_theme, accent, this);
    // Build settings open only when commands were handed in.
    connect(list, &RunListSection::openBuildSettings, this, [this] {
        if (m_commands)
            m_commands->openBuildSettings();
    });
    return list;
}

QWidget* BuildDetail::makeChanges(const QColor& accent)
{
    auto* changes = new ChangesSection(*m_card.build, m_theme, accent, *m_diffs, m_openFile, this);
    connect(changes, &ChangesSection::openFileChanged, this,
        [this](const std::optional<QString>& path) { m_openFile = path; });
    connect(changes, &ChangesSection::revealRequested, this,
        [this](const QString& path) { perform(CommandID::ShowBuildFolder, path); });
    return changes;
}

QWidget* BuildDetail::makeActivity(const BuildRun& current, const BuildFace& face, const QColor& accent)
{
    // The section starts from the kept m_activity, so what the person had expanded survives a
    // remake.
    auto* activity = new ActivitySection(current, face.isActive(), m_activity, m_theme, accent, this);
    // The new state is stored and the section's signature is dropped, so the next refresh remakes
    // the section from that state.
    connect(activity, &ActivitySection::stateChanged, this, [this](const ActivitySection::State& state) {
        m_activity = state;
        m_signatures.remove(Section::Activity);
        // Not from inside the row's click, which is still running.
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    return activity;
}

QWidget* BuildDetail::makeActions(const BuildFace& face)
{
    auto* row = new BuildActionRow(BuildDetailPlan::actions(*m_card.build, face), m_theme, this);
    connect(row, &BuildActionRow::action, this, [this](CommandID command) { perform(command); });
    connect(row, &BuildActionRow::copySummary, this, [this] {
        // The clipboard receives the card's summary as BuildDetailWords writes it. If there is no
        // clipboard, nothing happens.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(BuildDetailWords::summary(m_card));
    });
    return row;
}

QWidget* BuildDetail::makeNext()
{
    // The field starts with m_next, so a remade field keeps what was typed.
    auto* next = new NextInstruction(m_card, m_theme, m_doorRow, m_next, this);
    connect(next, &NextInstruction::textEdited, this, [this](const QString& text) { m_next = text; });
    connect(next, &NextInstruction::send, this, [this](const QString& text) { send(text, false); });
    connect(next, &NextInstruction::sendThreeWays, this, [this](const QString& text) { send(text, true); });
    return next;
}

void BuildDetail::perform(CommandID command, const QString& text)
{
    // Nothing runs without both a session and commands. The session, the commands and the card id
    // are copied into locals before m_close runs, so the command can still run if closing the card
    // destroys this detail. The session pointer is checked again afterwards.
    if (!m_session || !m_commands)
        return;
    QPointer<ProjectSession> session = m_session;
    BuildCommands* commands = m_commands;
    const QUuid id = m_card.id;
    if (CommandCatalogue::of(command).leavesOpenCard && m_close)
        m_close();
    // The list's command, on the build side this detail was handed rather than the session's.
    if (session)
        CommandCatalogue::run(
            command, *session, CommandInput { .cards = { id }, .text = text, .builds = commands });
}

void BuildDetail::accept()
{
    // Accepting goes straight to the build side and leaves the card open.
    if (m_session && m_commands)
        m_commands->acceptBuild(*m_session, m_card.id);
}

void BuildDetail::send(const QString& instruction, bool threeWays)
{
    // The typed text is cleared first, and the session and id are copied before m_close for the
    // same reason as in perform. Three ways asks for ThreeWays::ways runs; otherwise a single run
    // is requested.
    m_next.clear();
    QPointer<ProjectSession> session = m_session;
    const QUuid id = m_card.id;
    if (m_close)
        m_close();
    // The build side decides what the instruction becomes on a build card: the person's
    // door on it, or three ways from it.
    if (session && m_commands)
        m_commands->submitBuild(*session, instruction, id, threeWays ? ThreeWays::ways : 1);
}

} // namespace qh
