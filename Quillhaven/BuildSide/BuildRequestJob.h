#pragma once

#include "BuildSide/BuildRequests.h"
#include "Support/Badge.h"
#include "Support/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class ProjectSession;

// One build request on its way to a build card: it passes the requests' gates one step
// at a time (the agent program, the folder, the person's consent, the path question) and
// ends once, with the placed card, or with the reason it placed none. The requests make
// it, run its steps and keep it while it lives; whoever asked may hold it to hear the
// result or to kill it. Killing cancels the worker step it waits on, so nothing is placed
// afterwards; a job waiting on a question is ended by the question going unanswered.
// GUI thread only; it deletes itself once it has ended.
class BuildRequestJob final : public QObject {
    Q_OBJECT

public:
    // Where the request stands.
    enum class Step {
        Ready, // not started
        Agent, // looking for the agent program that builds
        Folder, // looking at the deck's folder, or waiting on the folder panel
        Path, // finding which path of the deck last built in the folder
        Consent, // waiting on the person's consent to what agents may do
        PathQuestion, // waiting on the person's answer to the path question
        OwnCopy, // handed to the own copies, which ask for the run again in a new folder
        Placing, // working out the card's place and context
        Ended,
    };
    enum class Error {
        None, // the card is placed, or the run was handed on
        Refused, // a gate refused; `errorText()` says why (the person saw it as a notice)
        Dropped, // nothing to build any more: the card or deck went, or a question went unanswered
        Killed,
    };

    BuildRequestJob(BuildRequests& requests, ProjectSession& session, BuildRequests::Request request,
        std::optional<BuildRequests::Root> root, QObject* parent);

    // Runs the first step; steps that need no waiting run at once.
    void start();
    // Ends the job where it is: the worker step it waits on is cancelled and nothing is
    // placed. False when it had ended already.
    bool kill();

    Step step() const { return m_step; }
    bool isFinished() const { return m_step == Step::Ended; }
    Error error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    // The build card the job placed.
    std::optional<QUuid> cardID() const { return m_cardID; }
    const BuildRequests::Request& request() const { return m_request; }
    // What the gates passed so far chose.
    const BuildRequests::Chosen& chosen() const { return m_chosen; }
    // The session the request is for; none once it is gone.
    ProjectSession* session() const;

    // ---- What the requests' steps change

    BuildRequests::Request& request(Badge<BuildRequests>) { return m_request; }
    BuildRequests::Chosen& chosen(Badge<BuildRequests>) { return m_chosen; }
    // The starting thought still to become the deck's starting card.
    std::optional<BuildRequests::Root>& root(Badge<BuildRequests>) { return m_root; }
    void enter(Badge<BuildRequests>, Step step) { m_step = step; }
    // A worker step the job waits on; cancelled when the job ends.
    void hold(Badge<BuildRequests>, TaskHandle handle);
    void finish(Badge<BuildRequests>, Error error, const QString& text = {},
        std::optional<QUuid> cardID = std::nullopt);

Q_SIGNALS:
    // Once, when the job ends, however it ends.
    void result(qh::BuildRequestJob* job);

private:
    void end(Error error, const QString& text, std::optional<QUuid> cardID);

    BuildRequests& m_requests;
    QPointer<ProjectSession> m_session;
    BuildRequests::Request m_request;
    std::optional<BuildRequests::Root> m_root;
    BuildRequests::Chosen m_chosen;
    Step m_step = Step::Ready;
    Error m_error = Error::None;
    QString m_errorText;
    std::optional<QUuid> m_cardID;
    QList<TaskHandle> m_pending;
};

} // namespace qh
