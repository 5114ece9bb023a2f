#pragma once

#include "Support/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace qh {

// A small file that only this program writes, read whole once and replaced whole on
// every write (written aside, then moved into place). A file that is there but can't be
// read, or whose contents its owner can't use, is never written over: before the first
// write it is set aside in its folder as "<name> (set aside <date and time>).<suffix>",
// and while that fails nothing is written. A missing file is simply empty. Main thread.
class WholeFile {
public:
    using Clock = std::function<QDateTime()>;

    explicit WholeFile(QString path, Clock clock = {});

    const QString& path() const { return m_path; }

    // The contents, or nothing when the file is missing or can't be read; a file that
    // can't be read is marked as unusable.
    std::optional<QByteArray> read();

    // The owner couldn't make sense of what `read` gave.
    void markUnusable() { m_unusable = true; }

    // Whether the file found at start couldn't be used and has not been set aside yet.
    bool isUnusable() const { return m_unusable; }
    // Where the unusable file went, once it was set aside.
    const std::optional<QString>& setAsidePath() const { return m_setAsidePath; }

    // Sets an unusable file aside first; the error is a sentence for the person.
    Expected<void, QString> write(const QByteArray& bytes);

private:
    Expected<void, QString> setAside();

    QString m_path;
    Clock m_clock;
    bool m_unusable = false;
    std::optional<QString> m_setAsidePath;
};

} // namespace qh
