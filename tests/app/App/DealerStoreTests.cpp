#include "App/DealerStore.h"

#include "app/App/TestFiles.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

DealerProfile ownLens(const QString& id, const QString& name)
{
    return { id, name, "Helps with " + name, "Be " + name, "spark", 0.7, false };
}

class DealerStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Dealers.json"); }
    QString setAsidePath() const { return m_dir.filePath(setAsideName("Dealers")); }

    std::unique_ptr<DealerStore> open() const
    {
        return std::make_unique<DealerStore>(path(), [] { return setAsideTime; });
    }
    DealerStore::File fileOnDisk() const
    {
        return Json::decode<DealerStore::File>(fileBytes(path())).valueOr({});
    }

    QTemporaryDir m_dir;
};

TEST_F(DealerStoreTest, WithoutAFileOnlyTheBuiltInLensesAreOfferedSilently)
{
    const auto store = open();
    EXPECT_EQ(store->all(), DealerProfile::builtIns());
    EXPECT_EQ(store->profile(), DealerProfile::quill());
    EXPECT_EQ(store->profile("no-such-lens"), DealerProfile::quill());
    EXPECT_EQ(store->problem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DealerStoreTest, LensesAreSavedAndReadBackInTheirOrder)
{
    DealerProfile edited = DealerProfile::builtIns().at(1);
    edited.instructions = "Answer in haiku.";
    {
        const auto store = open();
        ASSERT_TRUE(store->update(edited));
        ASSERT_TRUE(store->add(ownLens("x", "Skeptic")).saved);
        ASSERT_TRUE(store->add().saved);
    }
    const auto store = open();
    EXPECT_EQ(store->overrides(), (QMap<QString, DealerProfile> { { edited.id, edited } }));
    ASSERT_EQ(store->custom().size(), 2);
    EXPECT_EQ(store->custom().at(0).name, "Skeptic copy");
    EXPECT_EQ(store->custom().at(1).name, "New dealer");
    EXPECT_EQ(store->all().at(1), edited);
    EXPECT_EQ(store->all().mid(DealerProfile::builtIns().size()), store->custom());
}

TEST_F(DealerStoreTest, AnEditedLensTakesTheBuiltInsPlaceUntilItIsRestored)
{
    const auto store = open();
    DealerProfile quill = DealerProfile::quill();
    quill.temperature = 0.2;
    QSignalSpy overridesChanged(store.get(), &DealerStore::overridesChanged);
    ASSERT_TRUE(store->update(quill));

    EXPECT_TRUE(store->isEdited("quill"));
    EXPECT_EQ(store->all().at(0), quill);
    EXPECT_EQ(store->profile("quill"), quill);
    EXPECT_EQ(store->profile(), quill) << "the default lens is the edited one";
    EXPECT_EQ(store->profile("no-such-lens"), quill);
    EXPECT_EQ(overridesChanged.count(), 1);

    auto overrides = store->overrides();
    overrides.remove("quill");
    store->setOverrides(overrides);
    ASSERT_TRUE(store->save());
    EXPECT_EQ(open()->all(), DealerProfile::builtIns());
}

TEST_F(DealerStoreTest, NewLensesAreThePersonsOwnCopies)
{
    const auto store = open();
    const DealerProfile& builtIn = DealerProfile::builtIns().at(2);
    const DealerProfile copy = store->add(builtIn).lens;
    EXPECT_TRUE(QRegularExpression("^custom-[0-9a-f]{8}$").match(copy.id).hasMatch())
        << copy.id.toStdString();
    EXPECT_EQ(copy,
        (DealerProfile { copy.id, builtIn.name + " copy", builtIn.helps, builtIn.instructions, builtIn.emblem,
            builtIn.temperature, false }));

    const DealerProfile fresh = store->add().lens;
    EXPECT_NE(fresh.id, copy.id);
    EXPECT_EQ(fresh,
        (DealerProfile { fresh.id, "New dealer", "Describe how this dealer helps.",
            DealerProfile::quill().instructions, "spark", DealerProfile::quill().temperature, false }));
    EXPECT_EQ(store->custom(), (QList { copy, fresh }));

    DealerProfile renamed = copy;
    renamed.name = "Mine";
    ASSERT_TRUE(store->update(renamed));
    ASSERT_TRUE(store->remove(fresh.id));
    EXPECT_EQ(fileOnDisk().custom, QList { renamed });
}

TEST_F(DealerStoreTest, ChangesThatChangeNothingStillSave)
{
    const auto store = open();
    ASSERT_TRUE(store->update(ownLens("custom-00000000", "Ghost")));
    EXPECT_TRUE(store->custom().isEmpty());
    EXPECT_TRUE(QFile::exists(path()));

    QFile::remove(path());
    ASSERT_TRUE(store->remove("quill"));
    EXPECT_EQ(store->all(), DealerProfile::builtIns()) << "built-in lenses are never deleted";
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(DealerStoreTest, AFileThatCantBeUsedIsSetAsideBeforeTheNextSave)
{
    const QJsonObject lens { { "id", "custom-1" }, { "name", "Mine" }, { "helps", "" },
        { "instructions", "" }, { "emblem", "spark" }, { "temperature", 1 }, { "builtIn", false } };
    QJsonObject withoutBuiltIn = lens;
    withoutBuiltIn.remove("builtIn");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "no custom member", Json::serialize({ { "overrides", QJsonObject() } }) },
        { "no overrides member", Json::serialize({ { "custom", QJsonArray { lens } } }) },
        { "a lens without builtIn",
            Json::serialize(
                { { "overrides", QJsonObject() }, { "custom", QJsonArray { lens, withoutBuiltIn } } }) },
        { "not JSON", "{\"custom\": [" },
        { "an array", "[]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(setAsidePath());
        plantFile(path(), c.bytes);

        const auto store = open();
        EXPECT_EQ(store->all(), DealerProfile::builtIns());
        ASSERT_TRUE(store->problem());
        EXPECT_EQ(fileBytes(path()), c.bytes) << "untouched until a save";

        const DealerProfile added = store->add().lens;
        EXPECT_EQ(fileBytes(setAsidePath()), c.bytes);
        EXPECT_EQ(fileOnDisk().custom, QList { added });
        EXPECT_TRUE(store->problem()->contains(setAsideName("Dealers"))) << store->problem()->toStdString();
    }
}

TEST_F(DealerStoreTest, AnUnreadableFileIsSetAsideToo)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Dealers.json/inside"));
    const auto store = open();
    ASSERT_TRUE(store->problem());
    ASSERT_TRUE(store->add().saved);
    EXPECT_TRUE(QFileInfo(setAsidePath() + "/inside").isDir());
    EXPECT_EQ(fileOnDisk().custom.size(), 1);
}

TEST_F(DealerStoreTest, NoSaveHappensWhileTheUnusableFileCantBeSetAside)
{
    plantFile(path(), "{ broken");
    plantFile(setAsidePath(), "an earlier one");
    const auto store = open();

    const auto added = store->add();
    ASSERT_FALSE(added.saved);
    EXPECT_TRUE(added.saved.error().contains("Dealers.json")) << added.saved.error().toStdString();
    EXPECT_EQ(fileBytes(path()), "{ broken");
    EXPECT_EQ(store->custom(), QList { added.lens }) << "the lens lives on in memory";

    QFile::remove(setAsidePath());
    ASSERT_TRUE(store->save());
    EXPECT_EQ(fileBytes(setAsidePath()), "{ broken");
    EXPECT_EQ(fileOnDisk().custom, QList { added.lens });
}

TEST_F(DealerStoreTest, AFailedWriteIsReportedAndTheNextSaveWritesEverything)
{
    const auto store = open();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Dealers.json"));

    const auto first = store->add();
    ASSERT_FALSE(first.saved);
    EXPECT_TRUE(first.saved.error().startsWith("Couldn't save Dealers.json"))
        << first.saved.error().toStdString();
    EXPECT_FALSE(store->update(DealerProfile::quill()));
    EXPECT_FALSE(store->remove("nothing"));
    EXPECT_EQ(store->problem(), std::nullopt);

    ASSERT_TRUE(QDir(m_dir.path()).rmdir("Dealers.json"));
    ASSERT_TRUE(store->save());
    EXPECT_EQ(fileOnDisk().custom, QList { first.lens });
    EXPECT_EQ(fileOnDisk().overrides.keys(), QStringList { "quill" });
}

TEST(DealerStoreLocation, IsBesideTheConfiguredLibrary)
{
    QTemporaryDir dir;
    const ScopedVariable library("QUILLHAVEN_LIBRARY", dir.filePath("Decks/Mine.sqlite"));
    EXPECT_EQ(DealerStore::defaultPath(), dir.filePath("Decks/Dealers.json"));
}

} // namespace
} // namespace qh
