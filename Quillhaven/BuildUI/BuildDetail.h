#pragma once

#include "BuildUI/ActivitySection.h"
#include "BuildUI/BuildDetailPlan.h"
#include "BuildUI/NextInstruction.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qh {

struct BuildFace;

class BuildCommands;
class BuildState;
class DiffReader;
class ProjectSession;

// The opened build card: its run told from the top, live while it works (the kicker and
// title, the live steps or the summary, a question it waits on, the brief, the page's
// place, help for a failed run, what was asked, the checks, earlier attempts, evidence,
// notes and refusals, the changed files with their diffs, what it did, the actions, the
// doors and the field for the next instruction). It follows the card and the live builds;
// a change remakes only the sections whose material changed. Every action goes to the
// build side it is handed, never the session's; the diffs are read on the session's task
// runner.
class BuildDetail final : public QWidget {
    Q_OBJECT

public:
    using Section = BuildDetailPlan::Section;

    // The actions go to `commands`; none runs them.
    BuildDetail(ProjectSession& session, const Card& card, const DeckTheme& theme, const BuildState* builds,
        BuildCommands* commands, std::function<void()> close, QWidget* parent = nullptr);
    ~BuildDetail() override;

    // The card as the deck holds it now.
    void setCard(const Card& card);
    // The doors' rows, made by whoever can make them; none shows no doors.
    void setDoorRowMaker(NextInstruction::DoorRowMaker maker);
    // The live page of the run, made by whoever reaches the pages; none shows the page's
    // name in its place.
    using PagePaneMaker = std::function<QWidget*(
        const BuildFace& face, const QUuid& cardID, const DeckTheme& theme, QWidget* parent)>;
    void setPagePaneMaker(PagePaneMaker maker);

    const Card& card() const { return m_card; }
    const BuildRun& currentRun() const;
    QList<Section> shownSections() const { return m_order; }
    QWidget* section(Section which) const { return m_widgets.value(which); }
    // How many times a section was made since the detail opened.
    int made(Section which) const { return m_made.value(which); }
    DiffReader& diffs() const { return *m_diffs; }

private:
    void refresh();
    // The face of the current run, with what the live builds show of it while it works.
    BuildFace faceOf(const BuildRun& current) const;
    size_t signature(Section which, const BuildRun& current) const;
    QWidget* make(Section which, const BuildRun& current);
    // The sections with more to them than one widget, each made with its wiring.
    QWidget* makeFacePart(Section which, const BuildFace& face, const QColor& accent);
    QWidget* makePage(const BuildFace& face);
    QWidget* makeSignIn();
    QWidget* makeRunList(Section which, const BuildRun& current, const QColor& accent);
    QWidget* makeChanges(const QColor& accent);
    QWidget* makeActivity(const BuildRun& current, const BuildFace& face, const QColor& accent);
    QWidget* makeActions(const BuildFace& face);
    QWidget* makeNext();
    void perform(CommandID command, const QString& text = {});
    void accept();
    void send(const QString& instruction, bool threeWays);

    QPointer<ProjectSession> m_session;
    Card m_card;
    DeckTheme m_theme;
    QPointer<const BuildState> m_builds;
    BuildCommands* m_commands;
    std::function<void()> m_close;
    NextInstruction::DoorRowMaker m_doorRow;
    PagePaneMaker m_pagePane;
    DiffReader* m_diffs;
    QVBoxLayout* m_column;

    QList<Section> m_order;
    QMap<Section, QWidget*> m_widgets;
    QMap<Section, size_t> m_signatures;
    QMap<Section, int> m_made;
    std::optional<QString> m_runKey; // the stored run's snapshots, to tell a new run

    // What the person opened or typed, kept while the detail shows.
    ActivitySection::State m_activity;
    std::optional<QString> m_openFile;
    bool m_showFailure = false;
    bool m_briefOpen = false;
    QString m_next;
};

} // namespace qh
