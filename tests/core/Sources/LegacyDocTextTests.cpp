#include "Sources/LegacyDocText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace qh {
namespace {

// A catdoc first on PATH that starts a helper of its own (its process id written to
// `helper`), writes `bytes` bytes and then never ends.
class HangingCatdoc {
public:
    explicit HangingCatdoc(int bytes)
        : m_path(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("catdoc")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nsleep 600 &\necho $! > '%1'\n"
                                    "head -c %2 /dev/zero | tr '\\0' 'a'\nexec sleep 600\n")
                         .arg(helper(), QString::number(bytes))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~HangingCatdoc() { qputenv("PATH", m_path); }
    HangingCatdoc(const HangingCatdoc&) = delete;
    HangingCatdoc& operator=(const HangingCatdoc&) = delete;

    QString helper() const { return m_dir.filePath(QStringLiteral("helper.pid")); }

    // Whether the helper still runs (a dead one not yet reaped doesn't count). A busy
    // machine can hand a dead helper's process id to a new process: the helper is known
    // by the start time it had when first seen.
    bool helperRuns() const
    {
        QFile file(helper());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // The shell creates the file before it writes the id and its line end: until then
        // there is no helper to look at (an empty id would name /proc/stat).
        const QByteArray written = file.readAll();
        bool isNumber = false;
        const int pid = written.trimmed().toInt(&isNumber);
        if (!written.endsWith('\n') || !isNumber || pid <= 0)
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            return false;
        // After the command: the state first, the start time twentieth.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 20)
            return false;
        if (m_started.isEmpty())
            m_started = fields[19];
        return fields[0] != "Z" && fields[0] != "X" && fields[19] == m_started;
    }

private:
    mutable QByteArray m_started;
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// A read that ends early, stopped or with more output than it keeps, stops catdoc with
// everything it started: nothing is left running.
TEST(LegacyDocText, AReadEndedEarlyLeavesNothingRunning)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("old.doc"));
    {
        SCOPED_TRACE("stopped");
        HangingCatdoc catdoc(10);
        const CancellationToken token;
        auto reading = std::async(std::launch::async,
            [&] { return LegacyDocText::read(document, 1000, token, std::chrono::minutes(2)); });
        ASSERT_TRUE(test::waitFor([&catdoc] { return catdoc.helperRuns(); }, 60000));
        token.cancel();
        const auto read = reading.get();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), SourceReadError::cancelled());
        // The kill reaches the whole group at once, but the helper takes a moment to die.
        EXPECT_TRUE(test::waitFor([&catdoc] { return !catdoc.helperRuns(); }, 10000));
    }
    {
        SCOPED_TRACE("output over the limit");
        HangingCatdoc catdoc(5000);
        const auto read
            = LegacyDocText::read(document, 1000, CancellationToken::none(), std::chrono::minutes(2));
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->cut);
        EXPECT_EQ(read->text, QString(1000, u'a'));
        EXPECT_TRUE(QFile::exists(catdoc.helper()));
        EXPECT_TRUE(test::waitFor([&catdoc] { return !catdoc.helperRuns(); }, 10000));
    }
}

} // namespace
} // namespace qh
