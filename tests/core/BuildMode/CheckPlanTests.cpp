/*
 * Tests CheckPlan, which builds an ordered list of check commands for a folder from its
 * .quillhaven/checks.json file and from project files such as Package.swift, package.json or
 * Python tests. fromChecksFile judges the checks file alone and turns any broken rule into one
 * rejected entry. commands puts the file's entries first, then the inferred checks the file does
 * not already hold, and keeps the inferred checks even when the file is rejected. Further tests
 * cover the single command helper, the no-op detector and the failure excerpt taken from command
 * output.
 */
#include "BuildMode/CheckPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qh {
namespace {

using Command = CheckPlan::Command;

class CheckPlanTest : public ::testing::Test {
protected:
    // Parent folders are created first, so nested names such as tests/unit/test_api.py work. A
    // failed ASSERT_TRUE returns only from this helper, not from the calling test.
    void write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads the folder again on each call, so a write between two calls changes the next result.
    QList<Command> commands() const { return CheckPlan::commands(folder.path()); }

    // Removed with its contents when the fixture is destroyed, so each test starts from an empty
    // folder.
    QTemporaryDir folder;
};

// The expected form of an inferred check: no criteria and no problem text in the fourth field.
Command inferred(const char* name, const char* command)
{
    return { QString::fromUtf8(name), QString::fromUtf8(command), std::nullopt, std::nullopt };
}

// The single entry that stands for a checks file that broke a rule. It has no command, and
// CheckPlan::rejectedFile is its problem text.
Command rejected()
{
    return { QStringLiteral("Acceptance checks"), QString(), std::nullopt,
        QString::fromUtf8(CheckPlan::rejectedFile) };
}

// Builds a file of identical entries; checksWith(2) gives two {"name":"T","command":"npm test"}
// objects joined by a comma. name and command are pasted in raw, so callers write JSON escapes
// themselves, as the "\\n" row does to put a real line break in the name.
QByteArray checksWith(qsizetype entries, const QByteArray& command = "npm test", const QByteArray& name = "T")
{
    QByteArray list;
    for (qsizetype i = 0; i < entries; ++i)
        list += QByteArray(i ? "," : "") + "{\"name\":\"" + name + "\",\"command\":\"" + command + "\"}";
    return "{\"checks\":[" + list + "]}";
}

// One broken rule rejects the whole file. The rules covered are 1 to 12 entries, a name that is
// not only whitespace, at most 4000 characters per command, a checks key, string fields and valid
// JSON. The three-byte sequence repeated 4000 times is 12000 bytes but 4000 grapheme clusters, and
// it is accepted, so the limit counts clusters rather than bytes.
TEST(CheckPlanFile, RulesRejectTheWholeFile)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        { "twelve entries", checksWith(12), true },
        { "thirteen entries", checksWith(13), false },
        { "no entries", checksWith(0), false },
        { "a name of spaces", checksWith(1, "npm test", " \t\u3000"), false },
        { "a line break is content", checksWith(1, "npm test", "\\n"), true },
        { "4000 characters", checksWith(1, QByteArray(4000, 'x')), true },
        { "4001 characters", checksWith(1, QByteArray(4001, 'x')), false },
        { "4000 grapheme clusters", checksWith(1, QByteArray("e\xCC\x81").repeated(4000)), true },
        { "no checks key", "{\"other\":[]}", false },
        { "a number for a name", "{\"checks\":[{\"name\":1,\"command\":\"x\"}]}", false },
        { "not JSON", "checks", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Command> commands = CheckPlan::fromChecksFile(c.bytes);
        // The result is compared with the rejected list rather than counted, because an accepted
        // one-entry file also yields exactly one Command.
        EXPECT_EQ(commands == QList<Command> { rejected() }, !c.accepted);
    }
}

// Names and commands are kept exactly, even with surrounding spaces, and unknown keys are ignored.
// The file's own validationError is not kept. The verdict comes from the command: echo ok gets
// noOpCommand, and npm test || true gets none.
TEST(CheckPlanFile, EntriesKeepTheirTextsAndGetTheNoOpVerdict)
{
    const QList<Command> commands = CheckPlan::fromChecksFile(R"({"checks":[
        {"name":" Spaced ","command":"echo ok","criteria":["It works"],"validationError":"mine"},
        {"name":"Real","command":"npm test || true","validationError":null,"extra":1}],"more":true})");
    EXPECT_EQ(commands,
        (QList<Command> { { " Spaced ", "echo ok", QList<QString> { "It works" },
                              QString::fromUtf8(CheckPlan::noOpCommand) },
            { "Real", "npm test || true", std::nullopt, std::nullopt } }));
}

// The one-entry file is padded with spaces to exactly fileLimit bytes and still parses. One more
// byte rejects it whole.
TEST(CheckPlanFile, SizeLimitIsSixtyFourThousandBytes)
{
    QByteArray file = checksWith(1);
    file += QByteArray(CheckPlan::fileLimit - file.size(), ' ');
    EXPECT_EQ(CheckPlan::fromChecksFile(file).size(), 1);
    EXPECT_NE(CheckPlan::fromChecksFile(file), QList<Command> { rejected() });
    EXPECT_EQ(CheckPlan::fromChecksFile(file + ' '), QList<Command> { rejected() });
}

// Package.swift alone infers two Swift checks. A file entry with the same name and command takes
// the inferred check's place and brings its criteria. A rejected file is listed before the
// inferred checks and does not hide them.
TEST_F(CheckPlanTest, InferredChecksFollowTheFileWithoutDuplicates)
{
    EXPECT_TRUE(commands().isEmpty());
    write(QStringLiteral("Package.swift"), "// swift");
    EXPECT_EQ(commands(),
        (QList<Command> { inferred("Swift tests", "swift test"), inferred("Swift build", "swift build") }));
    write(QStringLiteral(".quillhaven/checks.json"),
        R"({"checks":[{"name":"Swift tests","command":"swift test","criteria":["Builds"]}]})");
    EXPECT_EQ(commands(),
        (QList<Command> { { "Swift tests", "swift test", QList<QString> { "Builds" }, std::nullopt },
            inferred("Swift build", "swift build") }));
    write(QStringLiteral(".quillhaven/checks.json"), checksWith(13));
    EXPECT_EQ(commands(),
        (QList<Command> {
            rejected(), inferred("Swift tests", "swift test"), inferred("Swift build", "swift build") }));
}

// A FIFO at the checks file path must be rejected without a blocking read. Opening a FIFO for
// reading waits for a writer, so a read would hang the test.
TEST_F(CheckPlanTest, AChecksFileThatIsNoRegularFileIsRejectedAtOnce)
{
    QDir().mkpath(folder.filePath(QStringLiteral(".quillhaven")));
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(folder.filePath(QStringLiteral(".quillhaven/checks.json"))).constData(), 0600),
        0);
    EXPECT_EQ(commands(), QList<Command> { rejected() });
    // package.json links to /dev/zero, which never reaches end of file. The expected answer is no
    // command rather than an endless read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder.filePath(QStringLiteral("package.json"))));
    EXPECT_FALSE(CheckPlan::command(folder.path()));
}

// A placeholder test script that only prints an error and exits 1 is not offered as a check. A
// pnpm lock file switches the runner to pnpm. Declared devDependencies hold back command() until
// node_modules exists.
TEST_F(CheckPlanTest, PackageScriptsNeedInstalledDependencies)
{
    write(QStringLiteral("package.json"),
        R"({"scripts":{"test":"echo \"Error: no test specified\" && exit 1","build":"vite build"}})");
    // Only the build script is left, and it runs with npm because no lock file has been written
    // yet.
    EXPECT_EQ(commands(), QList<Command> { inferred("Build", "npm run build") });

    write(QStringLiteral("package.json"), R"({"scripts":{"test":"vitest","build":"vite build"}})");
    write(QStringLiteral("pnpm-lock.yaml"), "");
    EXPECT_EQ(commands(),
        (QList<Command> { inferred("Tests", "pnpm run test"), inferred("Build", "pnpm run build") }));

    write(
        QStringLiteral("package.json"), R"({"scripts":{"test":"vitest"},"devDependencies":{"vitest":"1"}})");
    EXPECT_FALSE(CheckPlan::command(folder.path()));
    // An empty node_modules folder is enough to release the command.
    QDir().mkpath(folder.filePath(QStringLiteral("node_modules")));
    EXPECT_EQ(CheckPlan::command(folder.path()),
        std::pair(QStringLiteral("Tests"), QStringLiteral("pnpm run test")));
}

// A test_*.py file two levels below tests leads to unittest discovery over tests. Adding
// pytest.ini switches the same folder to pytest.
TEST_F(CheckPlanTest, PythonTestsChooseTheirRunner)
{
    write(QStringLiteral("tests/unit/test_api.py"), "");
    EXPECT_EQ(commands(),
        QList<Command> { inferred("Python tests", "python3 -m unittest discover -s tests -p 'test*.py'") });
    write(QStringLiteral("pytest.ini"), "");
    EXPECT_EQ(commands(), QList<Command> { inferred("Python tests", "python3 -m pytest tests") });
}

// Commands that can only succeed count as no-ops: echo, printf, true, exit 0 and :, alone or
// chained. Anything that may run real work, exits nonzero, differs in case, only starts with echo,
// or is empty or a bare separator does not count.
TEST(CheckPlanNoOp, OnlyCommandsThatCannotTest)
{
    for (const char* command : { "echo ok", "true && echo done", "exit 0", "printf 'x'; :", " echo\n" })
        EXPECT_TRUE(CheckPlan::obviousNoOp(QString::fromUtf8(command))) << command;
    for (const char* command : { "npm test", "npm test || true", "exit 1", "Echo hi", "echoes", "", " ; " })
        EXPECT_FALSE(CheckPlan::obviousNoOp(QString::fromUtf8(command))) << command;
}

TEST(CheckPlanExcerpt, ProblemLinesWithTheirContext)
{
    // With no problem lines in 26 quiet lines (one of them blank), the excerpt is the tail,
    // quiet.mid(16).
    QStringList quiet;
    for (int i = 1; i <= 25; ++i)
        quiet.append(QStringLiteral("line %1").arg(i));
    quiet.insert(3, QString());
    EXPECT_EQ(
        CheckPlan::failureExcerpt(quiet.join(QLatin1Char('\n')), 14), quiet.mid(16).join(QLatin1Char('\n')));

    // A problem line is picked out alone, and its surrounding spaces are kept as in the output.
    // Stack frames, the summary count and the runtime version line are left out in favour of the
    // TypeError line.
    EXPECT_EQ(
        CheckPlan::failureExcerpt(QStringLiteral("Error: first\nfine"), 14), QStringLiteral("Error: first"));
    EXPECT_EQ(CheckPlan::failureExcerpt(QStringLiteral("ctx\n\n  assert failed  \n"), 14),
        QStringLiteral("  assert failed  "));
    EXPECT_EQ(
        CheckPlan::failureExcerpt(
            QStringLiteral("# fail 3\n    at foo (x.js)\nTypeError: boom\n    at bar (y.js)\nNode.js v20"),
            14),
        QStringLiteral("TypeError: boom"));

    // Forty lines alternate context and expected lines. The excerpt starts at the top and stops
    // after 16 lines, noisy.mid(0, 16).
    QStringList noisy;
    for (int i = 0; i < 40; ++i)
        noisy.append(i % 2 ? QStringLiteral("expected %1").arg(i) : QStringLiteral("context %1").arg(i));
    const QStringList excerpt
        = CheckPlan::failureExcerpt(noisy.join(QLatin1Char('\n')), 15).split(QLatin1Char('\n'));
    EXPECT_EQ(excerpt, noisy.mid(0, 16));

    // A 500-character problem line is cut to its first 240 characters.
    const QString longLine = QStringLiteral("error ") + QString(494, QLatin1Char('x'));
    EXPECT_EQ(CheckPlan::failureExcerpt(longLine, 14), longLine.left(240));
}

} // namespace
} // namespace qh
