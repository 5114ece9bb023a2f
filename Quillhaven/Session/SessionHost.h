#pragma once

#include "Dealing/Dealer.h"
#include "Dealing/DealerProfile.h"
#include "Session/DealingSettings.h"
#include "Session/StandInMeasurer.h"
#include "Store/ProjectSummary.h"
#include "Support/TaskRunner.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace qh {

class AIProvider;
class ProjectSession;
class ProjectStore;
struct Project;

// What a session needs of the application that owns it. The application model
// implements it; tests use a fake. Called on the GUI thread only.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The library, or nothing when it could not be opened.
    virtual ProjectStore* store() const = 0;
    // Replaces the project list after a save.
    virtual void setSummaries(QList<ProjectSummary> summaries) = 0;

    // The person's Reduce Motion setting, read at each call.
    virtual bool reduceMotion() const = 0;

    // The model back end for a dealing step, the deeper one when asked.
    virtual std::shared_ptr<const AIProvider> makeProvider(bool deep) const = 0;

    // Measures card faces. Until the faces provide theirs, a stand-in that keeps the
    // heights cards have and leaves them for a real measurement.
    virtual std::shared_ptr<HeightMeasurer> heightMeasurer() const
    {
        return std::make_shared<StandInMeasurer>();
    }
    // The theme the table is shown in, as its word: door rows are measured in it.
    virtual QString themeWord() const { return QStringLiteral("paper"); }

    // ---- Dealing

    // The settings pages a dealing action may open to fix a problem.
    enum class SettingsPage {
        Model,
        Thinking,
        Build,
    };

    // Where the model work of dealing runs. By default one thread pool for the process.
    virtual TaskRunner& taskRunner() const;
    // The settings as they stand now. By default a model is ready and nothing more is on.
    virtual DealingSettings dealingSettings() const { return {}; }
    // The dealer lens with that identifier, else the default lens.
    virtual DealerProfile dealerProfile(const QString& id) const;
    virtual void openSettings(SettingsPage) { }
    // Turns web search on for requests that ask for it.
    virtual void turnOnWebSearch() { }
    // The wait after a rate limit, handed to every dealer.
    virtual Pause dealerPause() const { return pauseFor; }
    // Adds excerpts of pages a request links. Pages are fetched only through the guard
    // for addresses the person did not type; until one is given, nothing is fetched.
    virtual LinkedPageStep linkedPages() const { return {}; }

    // ---- Sources

    // Asks the person for files to add as sources, in the order chosen; nothing when
    // they cancel. Blocks until they answer.
    virtual QList<QUrl> chooseSourceFiles() { return {}; }

    // ---- The thinking panel

    // The project list as last read, most recently updated first.
    virtual QList<ProjectSummary> projectSummaries() const { return {}; }
    // Makes this deck the open one, saving and leaving the open deck first; `opened`
    // hears the new session, or none when the person chose to stay.
    virtual void openProject(const Project&, std::function<void(ProjectSession*)> opened)
    {
        if (opened)
            opened(nullptr);
    }
    // Where copies of workspace folders go; empty when the library's place is unknown.
    virtual QString variationsFolder() const { return {}; }
};

} // namespace qh
