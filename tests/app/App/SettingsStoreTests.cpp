#include "App/SettingsStore.h"

#include "app/App/TestFiles.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Settings.json"); }
    QString setAsidePath() const { return m_dir.filePath(setAsideName("Settings")); }

    SettingsStore open() const
    {
        return SettingsStore(path(), [] { return setAsideTime; });
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, EveryChangeRewritesTheFileAndValuesKeepTheirJsonTypes)
{
    {
        SettingsStore store = open();
        ASSERT_TRUE(store.set("showHints", false));
        ASSERT_TRUE(store.set("buildBudget", 2.5));
        ASSERT_TRUE(store.set("theme", "midnight"));
        ASSERT_TRUE(store.set("agentModels", QJsonObject { { "codex", "o4" } }));
        ASSERT_TRUE(store.set("gone", 1));
        ASSERT_TRUE(store.remove("gone"));
    }
    EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}),
        (QJsonObject { { "showHints", false }, { "buildBudget", 2.5 }, { "theme", "midnight" },
            { "agentModels", QJsonObject { { "codex", "o4" } } } }));

    const SettingsStore reread = open();
    EXPECT_EQ(reread.value("showHints"), QJsonValue(false));
    EXPECT_EQ(reread.value("buildBudget"), QJsonValue(2.5));
    EXPECT_TRUE(reread.value("missing").isUndefined());
}

TEST_F(SettingsStoreTest, LivesInTheConfigurationFolder)
{
    const ScopedVariable config("XDG_CONFIG_HOME", m_dir.path());
    const QString where = SettingsStore::defaultPath();
    EXPECT_TRUE(where.startsWith(m_dir.path() + '/')) << where.toStdString();
    EXPECT_TRUE(where.endsWith("/Settings.json"));
}

TEST_F(SettingsStoreTest, AFileThatIsNotAnObjectLoadsEmptyAndIsSetAsideBeforeTheFirstWrite)
{
    const QByteArray contents[] = { "[1, 2]", "{\"theme\": ", "", "\"paper\"" };
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.toStdString());
        QFile::remove(setAsidePath());
        plantFile(path(), bytes);

        SettingsStore store = open();
        EXPECT_TRUE(store.value("theme").isUndefined());
        EXPECT_EQ(fileBytes(path()), bytes) << "untouched until something is written";

        ASSERT_TRUE(store.set("theme", "print"));
        EXPECT_EQ(fileBytes(setAsidePath()), bytes);
        EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}), (QJsonObject { { "theme", "print" } }));
    }
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsSetAsideToo)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Settings.json/inside"));
    SettingsStore store = open();
    ASSERT_TRUE(store.set("echoes", true));
    EXPECT_TRUE(QFileInfo(setAsidePath() + "/inside").isDir());
    EXPECT_EQ(store.value("echoes"), QJsonValue(true));
    EXPECT_EQ(Json::parseObject(fileBytes(path())).valueOr({}), (QJsonObject { { "echoes", true } }));
}

TEST_F(SettingsStoreTest, NothingIsWrittenOverAFileThatCouldNotBeSetAside)
{
    plantFile(path(), "not json");
    plantFile(setAsidePath(), "an earlier one");
    SettingsStore store = open();

    const auto written = store.set("theme", "print");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains("Settings.json")) << written.error().toStdString();
    EXPECT_EQ(fileBytes(path()), "not json");
    EXPECT_EQ(fileBytes(setAsidePath()), "an earlier one");
    EXPECT_EQ(store.value("theme"), QJsonValue("print")) << "the value lives on in memory";
}

TEST_F(SettingsStoreTest, AFailedWriteIsReported)
{
    SettingsStore store = open();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Settings.json"));
    const auto written = store.set("theme", "print");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().startsWith("Couldn't save Settings.json")) << written.error().toStdString();
}

TEST_F(SettingsStoreTest, TheLastProjectIsWrittenInUpperCaseAndReadInEitherCase)
{
    const QUuid id = QUuid::createUuid();
    {
        SettingsStore store = open();
        EXPECT_EQ(store.lastProject(), std::nullopt);
        ASSERT_TRUE(store.setLastProject(id));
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
        plantFile(path(), Json::serialize({ { "lastProject", c.stored } }));
        EXPECT_EQ(open().lastProject(), c.expected);
    }
}

} // namespace
} // namespace qh
