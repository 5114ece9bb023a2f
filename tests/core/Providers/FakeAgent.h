#pragma once

#include "Providers/AgentCLIProvider.h"

#include "core/Support/ScriptFolder.h"

namespace qh::test {

// An agent program played by a POSIX sh script: it records each argument in a file of
// its own, its standard input, its working folder and its process id, then runs `body`.
class FakeAgent {
public:
    // A program that talks over an open pipe must not wait for the end of its input first.
    enum class Input { Recorded, Left };

    explicit FakeAgent(
        const QByteArray& body, const QString& name = QStringLiteral("agent"), Input input = Input::Recorded)
    {
        QDir().mkpath(m_folder.file(QStringLiteral("record")));
        const QByteArray record = m_folder.file(QStringLiteral("record")).toUtf8();
        m_path = m_folder.script(name,
            "r='" + record
                + "'\n"
                  "i=0; for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$r/arg$i\"; done; echo $i > "
                  "\"$r/argc\"\n"
                + (input == Input::Recorded ? "cat > \"$r/stdin\"\n" : "")
                + "pwd > \"$r/cwd\"\necho $$ > \"$r/pid\"\n" + body);
    }

    const QString& path() const { return m_path; }
    const ScriptFolder& folder() const { return m_folder; }

    bool ran() const { return m_folder.exists(QStringLiteral("record/argc")); }
    QStringList arguments() const
    {
        QStringList arguments;
        const int count = m_folder.read(QStringLiteral("record/argc")).trimmed().toInt();
        for (int i = 1; i <= count; ++i)
            arguments.append(QString::fromUtf8(m_folder.read(QStringLiteral("record/arg%1").arg(i))));
        return arguments;
    }
    QByteArray input() const { return m_folder.read(QStringLiteral("record/stdin")); }
    QString workFolder() const
    {
        return QString::fromUtf8(m_folder.read(QStringLiteral("record/cwd")).trimmed());
    }
    pid_t group() const { return recordedGroup(m_folder, QStringLiteral("record/pid")); }

    // A provider for this program with a plain environment.
    AgentCLIProvider provider(AgentKind kind, std::optional<QString> model = std::nullopt) const
    {
        AgentCLIProvider provider(kind, m_path, std::move(model), QStringLiteral("low"));
        provider.setEnvironment({ { QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin") } });
        return provider;
    }

private:
    ScriptFolder m_folder;
    QString m_path;
};

} // namespace qh::test
