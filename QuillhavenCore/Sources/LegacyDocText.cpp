#include "Sources/LegacyDocText.h"

#include "Support/ThreadGuard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace qh {

Expected<LegacyDocText, SourceReadError> LegacyDocText::read(const QString& path, qsizetype outputLimit,
    const CancellationToken& token, std::chrono::milliseconds timeLimit)
{
    // catdoc is waited for here, up to the time limit.
    ThreadGuard::offGuiThread("LegacyDocText::read");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("catdoc"));
    if (program.isEmpty())
        return Unexpected(SourceReadError::failure(
            QStringLiteral("Reading .doc files needs the catdoc program, which isn't installed.")));

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // "-d utf-8" writes UTF-8, "-w" keeps paragraphs on one line each; "--" ends the
    // options, so a name beginning with "-" stays a name.
    process.start(program,
        { QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), QStringLiteral("--"), path });
    if (!process.waitForStarted(5000))
        return Unexpected(SourceReadError::failure(process.errorString()));

    LegacyDocText result;
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
        process.readAllStandardError();
        if (output.size() > outputLimit) {
            output.truncate(outputLimit);
            result.cut = true;
            break;
        }
        if (token.isCancelled() || clock.elapsed() > timeLimit.count()) {
            process.kill();
            process.waitForFinished(1000);
            return Unexpected(token.isCancelled()
                    ? SourceReadError::cancelled()
                    : SourceReadError::failure(QStringLiteral("Reading the document took too long.")));
        }
    }
    if (result.cut) {
        process.kill();
        process.waitForFinished(1000);
    } else {
        output += process.readAllStandardOutput();
        if (output.size() > outputLimit) {
            output.truncate(outputLimit);
            result.cut = true;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return Unexpected(SourceReadError::unsupported());
    }
    result.text = QString::fromUtf8(output);
    return result;
}

} // namespace qh
