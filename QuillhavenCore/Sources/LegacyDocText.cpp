/*
 * Extracts the text of a .doc file by running catdoc on it and collecting its standard output,
 * within a byte limit, a deadline and a cancellation token. The output is drained in a loop until
 * it ends or passes the limit. Only a run that was not cut is waited out and has its exit status
 * checked. A timeout and a cancellation end the same way, so they are told apart by asking the
 * token again.
 */
#include "Sources/LegacyDocText.h"

#include "Support/ChildProcess.h"
#include "Support/ThreadGuard.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

namespace qh {

Expected<LegacyDocText, SourceReadError> LegacyDocText::read(const QString& path, qsizetype outputLimit,
    const CancellationToken& token, std::chrono::milliseconds timeLimit)
{
    // catdoc is waited for here, up to the time limit.
    ThreadGuard::offGuiThread("LegacyDocText::read");
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    const QString program = QStandardPaths::findExecutable(QStringLiteral("catdoc"));
    if (program.isEmpty())
        return Unexpected(SourceReadError::failure(
            QStringLiteral("Reading .doc files needs the catdoc program, which isn't installed.")));

    ChildProcess::Spec spec;
    spec.program = program;
    // "-d utf-8" writes UTF-8, "-w" keeps paragraphs on one line each; "--" ends the
    // options, so a name beginning with "-" stays a name.
    spec.arguments
        = { QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), QStringLiteral("--"), path };
    // The child gets this process's whole environment, copied name by name into the spec.
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        spec.environment.insert(name, system.value(name));
    spec.stopGrace = std::chrono::milliseconds(0);
    // The deadline is fixed before the start, so starting catdoc counts against the time limit
    // too.
    const ChildProcess::Clock::time_point deadline = ChildProcess::Clock::now() + timeLimit;
    auto started = ChildProcess::start(spec, token);
    if (!started)
        return Unexpected(SourceReadError::failure(started.error()));
    ChildProcess& child = **started;

    // Called when a wait ended for anything but output: it reports cancelled if the token says so,
    // otherwise too slow.
    const auto stopped = [&token] {
        return Unexpected(token.isCancelled()
                ? SourceReadError::cancelled()
                : SourceReadError::failure(QStringLiteral("Reading the document took too long.")));
    };
    LegacyDocText result;
    QByteArray output;
    while (!child.outputEnded()) {
        const ChildProcess::Wait wait = child.waitForOutput(deadline);
        output += child.takeOutput();
        // The limit is tested before the wait's outcome, so output that came in along with a
        // timeout still ends the read as a cut success rather than a failure.
        if (output.size() > outputLimit) {
            // Enough: catdoc and whatever it started are stopped.
            output.truncate(outputLimit);
            result.cut = true;
            child.stop();
            break;
        }
        if (wait != ChildProcess::Wait::Output) {
            child.stop();
            return stopped();
        }
    }
    // A cut read returns what it has without checking catdoc's exit, since it was stopped here on
    // purpose.
    if (!result.cut) {
        const ChildProcess::Result ended = child.finish(deadline);
        if (ended.end == ChildProcess::End::TimedOut || ended.end == ChildProcess::End::Cancelled)
            return stopped();
        output += ended.output;
        if (output.size() > outputLimit) {
            output.truncate(outputLimit);
            result.cut = true;
        }
        // A non-zero exit or an abnormal end means catdoc could not read this file.
        if (ended.end != ChildProcess::End::Exited || ended.exitStatus != 0)
            return Unexpected(SourceReadError::unsupported());
    }
    result.text = QString::fromUtf8(output);
    return result;
}

} // namespace qh
