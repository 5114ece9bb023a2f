/*
 * Turns each BuildEvent alternative into one short line of text, and turns a list of events into a
 * string list, so tests can compare a parser's output line by line.
 */
#include "BuildEventText.h"

#include "Support/JsonCodec.h"

namespace qh::test {

QString eventLine(const BuildEvent& event)
{
    // Has one overload per alternative of the event variant. std::visit needs every alternative to
    // be handled, so a new event kind needs an overload here.
    struct Writer {
        QString operator()(const BuildEvents::Session& session) const { return "session " + session.id; }
        QString operator()(const BuildEvents::Activity& activity) const
        {
            return "activity " + activity.text;
        }
        QString operator()(const BuildEvents::Step& step) const
        {
            // Kind and state go through their enum codecs, so the line shows their encoded names
            // and not numbers.
            return QStringLiteral("step %1 %2 %3 %4")
                .arg(step.step.id, enumCodec<BuildStep::Kind>.encode(step.step.kind),
                    enumCodec<BuildStep::State>.encode(step.step.state), step.step.title);
        }
        QString operator()(const BuildEvents::Finished& finished) const
        {
            return "finished " + finished.outcome.title + " | " + finished.outcome.summary;
        }
        QString operator()(const BuildEvents::Failed& failed) const { return "failed " + failed.message; }
    };
    return std::visit(Writer {}, event);
}

QStringList eventLines(const QList<BuildEvent>& events)
{
    QStringList lines;
    for (const BuildEvent& event : events)
        lines.append(eventLine(event));
    return lines;
}

} // namespace qh::test
