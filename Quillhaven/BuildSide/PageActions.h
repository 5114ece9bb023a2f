#pragma once

#include "BuildSide/PagePreviews.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class BuildDesktop;
class ProjectSession;
struct Project;
class TaskRunner;
struct BuildRun;

// What a build card does with the page its run made and the files it changed: the page
// opened in the browser, a changed file shown in the file manager, and the two follow-ups
// that hand what the preview saw back to the agent (the problems the page reported, and a
// change asked for while pointing at an element). Paths an agent wrote are only ever
// opened inside the run's folder, links resolved, and only web pages go to the browser;
// the file system is asked on the task runner. GUI thread only.
class PageActions final {
public:
    // A follow-up run on a finished build card: the card, the person's wording, the
    // instruction and the request material.
    using Continue = std::function<void(ProjectSession&, const QUuid& cardID, const QString& label,
        const QString& instruction, const std::optional<QString>& extra)>;

    // What opening a page comes to: the address for the browser, or the notice.
    struct Opening {
        std::optional<QUrl> page;
        std::optional<QString> notice;
        bool operator==(const Opening&) const = default;
    };

    PageActions(PagePreviews& previews, TaskRunner& runner, BuildDesktop& desktop, Continue follow);

    // The run's page in the desktop's browser.
    void openPreview(ProjectSession& session, const QUuid& cardID);
    // A changed file (relative to the run's folder) in the file manager; the folder when the
    // file is gone or lies outside it.
    void revealChange(ProjectSession& session, const QUuid& cardID, const QString& path);
    // A follow-up for what the card's page reported.
    void fixPage(ProjectSession& session, const QUuid& cardID);
    // A follow-up for the person's request about the element they picked; pointing ends.
    void askAboutPage(ProjectSession& session, const QUuid& cardID, const QString& request);

    // The target of opening a run's page from `folder`: an http(s) address as written, or a
    // web page file (.html .htm .svg .xhtml) that exists inside the folder once its links
    // are resolved. Reads the file system.
    static Opening opening(const QString& folder, const QString& target);
    // The file to reveal for a path of the run's changes, or the folder itself. Reads the
    // file system.
    static QString revealed(const QString& folder, const QString& path);

    // The follow-ups' words.
    static QString fixLabel(qsizetype problems);
    static QString fixText(const QString& page, const QList<PagePreviews::Issue>& issues);
    static QString askText(const QString& page, const PagePreviews::Element& element);

    static QString missingText(const QString& target);
    static QString outsideText();
    static QString notPageText();

    // The page a card's run made, when it has one and a folder.
    static std::optional<QString> pageOf(const BuildRun& run);

private:
    // The page the card's run made, folder or not.
    static std::optional<QString> pageOfCard(const Project& deck, const QUuid& cardID);

    PagePreviews& m_previews;
    TaskRunner& m_runner;
    BuildDesktop& m_desktop;
    Continue m_continue;
    QObject m_life; // answers from the runner reach this object only while it lives
};

} // namespace qh
