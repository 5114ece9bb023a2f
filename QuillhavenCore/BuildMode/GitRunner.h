#pragma once

#include "Support/ChildProcess.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qh {

// Runs the git program on a private repository, with the person's settings, hooks,
// signing, file-system monitor, global ignore and attribute files and automatic garbage
// collection kept out, file bytes stored without line-end conversion, paths printed
// without quoting and every path argument read literally. Arguments carry file names as
// `PathBytes` text, so names that are not UTF-8 reach git as the bytes they are.
class GitRunner {
public:
    struct Failure {
        bool noGit = false; // no git program was found
        QString text; // git's trimmed error output, or why it couldn't start
        bool operator==(const Failure&) const = default;
    };

    // git: "/usr/local/bin/git", "/usr/bin/git", else the first on the login shell's
    // search path; nothing when none. Worked out once.
    static const std::optional<QString>& located();

    explicit GitRunner(std::optional<QString> git)
        : m_git(std::move(git))
    {
    }

    const std::optional<QString>& git() const { return m_git; }

    // git --git-dir=<gitDir> --work-tree=<workTree> <fixed settings> <arguments>, run in the
    // work tree. `input` goes to standard input (else the null device); `index` names the
    // index file. Standard output when git exits with 0.
    Expected<QByteArray, Failure> run(const QStringList& arguments, const QString& gitDir,
        const QString& workTree, const std::optional<QByteArray>& input = {},
        const std::optional<QString>& index = {}) const;

    // How `run` starts git, for a caller that talks to it while it runs; none without git.
    std::optional<ChildProcess::Spec> spec(const QStringList& arguments, const QString& gitDir,
        const QString& workTree, const std::optional<QString>& index = {}) const;

    // The committer address every snapshot carries.
    static constexpr const char* committer = "snapshots@quillhaven.invalid";

private:
    std::optional<QString> m_git;
};

} // namespace qh
