/*
 * Tests SettingsStore, the JSON object behind the settings file. Values are held in memory at
 * once, and the whole file is rewritten off the GUI thread after each change, in the order asked.
 * An optional callback per write reports success or an error text. A file that isn't a JSON
 * object, or a folder in its place, is renamed aside before the first write, and nothing is
 * written if that rename fails. writeAnswer turns the asynchronous answer into a plain result.
 */
#include "App/SettingsStore.h"

#include "app/App/TestFiles.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qh {
namespace {

// The answer to one write, once it came back from the file's worker.
Expected<void, QString> writeAnswer(const std::function<void(WholeFile::Written)>& ask)
{
    // Shared so the callback still has valid storage if it arrives after a timeout has returned.
    auto answer = std::make_shared<std::optional<Expected<void, QString>>>();
    ask([answer](const Expected<void, QString>& written) { *answer = written; });
    if (!test::waitFor([answer] { return answer->has_value(); }, 10000))
        return Unexpected(QStringLiteral("the write never answered"));
    return **answer;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Settings.json"); }
    QString setAsidePath() const { return m_dir.filePath(setAsideName("Settings")); }

    SettingsStore open() const
    {
        // The third argument supplies the time used in the set-aside name, fixed here so that
        // setAsidePath can be computed ahead.
        return SettingsStore(path(), readSettings(path()), [] { return setAsideTime; });
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, EveryChangeRewritesTheFileAndValuesKeepTheirJsonTypes)
{
    {
        // Only the remove is awaited; the earlier writes are finished by the store's destruction
        // at the end of this block.
        SettingsStore store = open();
        store.set("showHints", false);
        store.set("buildBudget", 2.5);
        store.set("theme", "midnight");
        store.set("agentModels", QJsonObject { { "codex", "o4" } });
        // A member set and then removed must be absent from the file.
        store.set("gone", 1);
        ASSERT_TRUE(writeAnswer([&](auto told) { store.remove("gone", told); }));
    }
    EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}),
        (QJsonObject { { "showHints", false }, { "buildBudget", 2.5 }, { "theme", "midnight" },
            { "agentModels", QJsonObject { { "codex", "o4" } } } }));

    const SettingsStore reread = open();
    EXPECT_EQ(reread.value("showHints"), QJsonValue(false));
    EXPECT_EQ(reread.value("buildBudget"), QJsonValue(2.5));
    // A missing key reads as undefined, not null.
    EXPECT_TRUE(reread.value("missing").isUndefined());
}

TEST_F(SettingsStoreTest, LivesInTheConfigurationFolder)
{
    // XDG_CONFIG_HOME is set only for this scope, so defaultPath must fall under the temporary
    // folder.
    const ScopedVariable config("XDG_CONFIG_HOME", m_dir.path());
    const QString where = SettingsStore::defaultPath();
    EXPECT_TRUE(where.startsWith(m_dir.path() + '/')) << where.toStdString();
    EXPECT_TRUE(where.endsWith("/Settings.json"));
}

TEST_F(SettingsStoreTest, AFileThatIsNotAnObjectLoadsEmptyAndIsSetAsideBeforeTheFirstWrite)
{
    // An array, a truncated object, empty bytes and a bare string, none of which parse as an
    // object.
    const QByteArray contents[] = { "[1, 2]", "{\"theme\": ", "", "\"paper\"" };
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.toStdString());
        // Clears the previous case's set-aside file, which would otherwise block the rename, as
        // the test below shows.
        QFile::remove(setAsidePath());
        plantFile(path(), bytes);

        SettingsStore store = open();
        EXPECT_TRUE(store.value("theme").isUndefined());
        EXPECT_EQ(fileBytes(path()), bytes) << "untouched until something is written";

        ASSERT_TRUE(writeAnswer([&](auto told) { store.set("theme", "print", told); }));
        EXPECT_EQ(fileBytes(setAsidePath()), bytes);
        EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}), (QJsonObject { { "theme", "print" } }));
    }
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsSetAsideToo)
{
    // A folder with contents, so the whole folder must be moved; the inner folder reappearing
    // under the set-aside name proves it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Settings.json/inside"));
    SettingsStore store = open();
    ASSERT_TRUE(writeAnswer([&](auto told) { store.set("echoes", true, told); }));
    EXPECT_TRUE(QFileInfo(setAsidePath() + "/inside").isDir());
    EXPECT_EQ(store.value("echoes"), QJsonValue(true));
    EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}), (QJsonObject { { "echoes", true } }));
}

// An existing set-aside file blocks the rename. The write then fails with an error naming the
// file, both files stay as they were, and the value stays in memory.
TEST_F(SettingsStoreTest, NothingIsWrittenOverAFileThatCouldNotBeSetAside)
{
    plantFile(path(), "not json");
    plantFile(setAsidePath(), "an earlier one");
    SettingsStore store = open();

    const auto written = writeAnswer([&](auto told) { store.set("theme", "print", told); });
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains("Settings.json")) << written.error().toStdString();
    EXPECT_EQ(fileBytes(path()), "not json");
    EXPECT_EQ(fileBytes(setAsidePath()), "an earlier one");
    EXPECT_EQ(store.value("theme"), QJsonValue("print")) << "the value lives on in memory";
}

TEST_F(SettingsStoreTest, AFailedWriteIsReported)
{
    SettingsStore store = open();
    // The folder appears after the store opened with no file, so nothing is set aside and the
    // write itself fails.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Settings.json"));
    const auto written = writeAnswer([&](auto told) { store.set("theme", "print", told); });
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().startsWith("Couldn't save Settings.json")) << written.error().toStdString();
}

// Writes leave the GUI thread: the value is there at once, the file follows in the order
// asked, and a store that goes away finishes the writes it was asked for.
TEST_F(SettingsStoreTest, WritesGoInOrderOffTheGuiThreadAndFinishBeforeTheStoreGoes)
{
    std::vector<QByteArray> seen;
    {
        SettingsStore store = open();
        for (int i = 0; i < 20; ++i) {
            // Each callback records the file as it stood when that write answered; the last one
            // holding 19 shows the writes ran in order.
            store.set("round", i, [&](const Expected<void, QString>& written) {
                EXPECT_TRUE(written);
                seen.push_back(fileBytes(path()));
            });
        }
        EXPECT_EQ(store.value("round"), QJsonValue(19)) << "memory holds the value at once";
        ASSERT_TRUE(test::waitFor([&] { return seen.size() == 20; }, 10000));
        EXPECT_EQ(Json::parseObject(seen.back()).valueOr({}).value("round"), QJsonValue(19));
        // Not awaited; leaving the block must still finish it before the file is read below.
        store.set("last", true);
    }
    EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}).value("last"), QJsonValue(true));
}

// The id is stored in upper case without braces. Reading accepts either case but gives nothing for
// braces, other text or a non-string.
TEST_F(SettingsStoreTest, TheLastProjectIsWrittenInUpperCaseAndReadInEitherCase)
{
    const QUuid id = QUuid::createUuid();
    {
        SettingsStore store = open();
        EXPECT_EQ(store.lastProject(), std::nullopt);
        store.setLastProject(id);
        EXPECT_EQ(store.value("lastProject"), QJsonValue(id.toString(QUuid::WithoutBraces).toUpper()));
    }
    EXPECT_EQ(open().lastProject(), id);

    const struct {
        QJsonValue stored;
        std::optional<QUuid> expected;
    } cases[] = {
        { id.toString(QUuid::WithoutBraces).toLower(), id },
        { "not-a-uuid", std::nullopt },
        { id.toString(), std::nullopt },
        { 12, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Each case writes the file directly and reopens it, with no store pending.
        plantFile(path(), Json::serialize({ { "lastProject", c.stored } }));
        EXPECT_EQ(open().lastProject(), c.expected);
    }
}

} // namespace
} // namespace qh
