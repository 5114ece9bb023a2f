/*
 * Tests DealerStore, which keeps edited built-in lenses as overrides and the person's own lenses
 * as a custom list, reads its JSON file on a worker and writes it back asynchronously. Each save
 * takes a callback that receives a SaveResult, and answerTo turns that callback into a value by
 * waiting until it is called. The fixture opens stores on a file in a temporary folder, waits for
 * the read, and decodes whatever was written. The cases cover defaults without a file, round
 * trips, unusable files set aside before the next save, failed writes, changes made before the
 * read ends, and bursts of saves around quitting.
 */
#include "App/DealerStore.h"

#include "app/App/TestFiles.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace qh {
namespace {

DealerProfile ownLens(const QString& id, const QString& name)
{
    // Fields in DealerProfile's order: id, name, helps, instructions, emblem, temperature,
    // builtIn. The final false marks the lens as not built in.
    return { id, name, "Helps with " + name, "Be " + name, "spark", 0.7, false };
}

// The answer to one save, once it came back from the file's worker.
DealerStore::SaveResult answerTo(const std::function<void(DealerStore::Saved)>& ask)
{
    // Shared, so the callback can still write the answer even if it runs after this function has
    // given up and returned.
    auto answer = std::make_shared<std::optional<DealerStore::SaveResult>>();
    ask([answer](const DealerStore::SaveResult& result) { *answer = result; });
    // Waits up to 10000 ms for the callback. A save that never answers becomes an error instead of
    // a hung test.
    if (!test::waitFor([answer] { return answer->has_value(); }, 10000))
        return Unexpected(QStringLiteral("the save never answered"));
    return **answer;
}

class DealerStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Dealers.json"); }
    QString setAsidePath() const { return m_dir.filePath(setAsideName("Dealers")); }

    // A store that has read the file.
    std::unique_ptr<DealerStore> open() const
    {
        // The clock always returns setAsideTime, so a set-aside file gets the name setAsidePath
        // predicts.
        auto store = std::make_unique<DealerStore>(path(), [] { return setAsideTime; });
        DealerStore* reading = store.get();
        // The file is read off the GUI thread, so the store is not ready until isLoaded turns
        // true.
        EXPECT_TRUE(test::waitFor([reading] { return reading->isLoaded(); }, 10000));
        return store;
    }
    DealerStore::File fileOnDisk() const
    {
        // A missing or undecodable file gives an empty File, so a later comparison fails plainly
        // instead of dereferencing nothing.
        return Json::decode<DealerStore::File>(fileBytes(path())).valueOr({});
    }

    QTemporaryDir m_dir;
};

TEST_F(DealerStoreTest, WithoutAFileOnlyTheBuiltInLensesAreOfferedSilently)
{
    const auto store = open();
    // With no file, all() is exactly the built-ins, and an unknown id falls back to the quill
    // lens, the default.
    EXPECT_EQ(store->all(), DealerProfile::builtIns());
    EXPECT_EQ(store->profile(), DealerProfile::quill());
    EXPECT_EQ(store->profile("no-such-lens"), DealerProfile::quill());
    EXPECT_EQ(store->problem(), std::nullopt);
    // Opening alone never creates the file.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DealerStoreTest, LensesAreSavedAndReadBackInTheirOrder)
{
    DealerProfile edited = DealerProfile::builtIns().at(1);
    edited.instructions = "Answer in haiku.";
    {
        const auto store = open();
        // Three saves: an override of the second built-in, a copy of an own lens, and a blank new
        // lens. Each must answer with success before the store is dropped.
        ASSERT_TRUE(answerTo([&](auto told) { store->update(edited, told); }));
        ASSERT_TRUE(answerTo([&](auto told) { store->add(ownLens("x", "Skeptic"), told); }));
        ASSERT_TRUE(answerTo([&](auto told) { store->add(std::nullopt, told); }));
    }
    const auto store = open();
    EXPECT_EQ(store->overrides(), (QMap<QString, DealerProfile> { { edited.id, edited } }));
    ASSERT_EQ(store->custom().size(), 2);
    // add gives a copy a new id and the suffix " copy"; with nothing to copy it makes "New
    // dealer".
    EXPECT_EQ(store->custom().at(0).name, "Skeptic copy");
    EXPECT_EQ(store->custom().at(1).name, "New dealer");
    EXPECT_EQ(store->all().at(1), edited);
    // all() lists the built-ins, with overrides in their places, followed by the custom lenses in
    // their order.
    EXPECT_EQ(store->all().mid(DealerProfile::builtIns().size()), store->custom());
}

TEST_F(DealerStoreTest, AnEditedLensTakesTheBuiltInsPlaceUntilItIsRestored)
{
    const auto store = open();
    DealerProfile quill = DealerProfile::quill();
    quill.temperature = 0.2;
    QSignalSpy overridesChanged(store.get(), &DealerStore::overridesChanged);
    ASSERT_TRUE(answerTo([&](auto told) { store->update(quill, told); }));

    EXPECT_TRUE(store->isEdited("quill"));
    EXPECT_EQ(store->all().at(0), quill);
    EXPECT_EQ(store->profile("quill"), quill);
    EXPECT_EQ(store->profile(), quill) << "the default lens is the edited one";
    EXPECT_EQ(store->profile("no-such-lens"), quill);
    // One update raises overridesChanged exactly once.
    EXPECT_EQ(overridesChanged.count(), 1);

    auto overrides = store->overrides();
    overrides.remove("quill");
    // setOverrides changes only memory. The explicit save writes it, after which a freshly opened
    // store shows the plain built-ins again.
    store->setOverrides(overrides);
    ASSERT_TRUE(answerTo([&](auto told) { store->save(told); }));
    EXPECT_EQ(open()->all(), DealerProfile::builtIns());
}

TEST_F(DealerStoreTest, NewLensesAreThePersonsOwnCopies)
{
    const auto store = open();
    const DealerProfile& builtIn = DealerProfile::builtIns().at(2);
    // Without a callback, add still returns the new lens at once.
    const DealerProfile copy = store->add(builtIn);
    // Custom ids are "custom-" followed by eight lowercase hex digits.
    EXPECT_TRUE(QRegularExpression("^custom-[0-9a-f]{8}$").match(copy.id).hasMatch())
        << copy.id.toStdString();
    EXPECT_EQ(copy,
        (DealerProfile { copy.id, builtIn.name + " copy", builtIn.helps, builtIn.instructions, builtIn.emblem,
            builtIn.temperature, false }));

    const DealerProfile fresh = store->add();
    EXPECT_NE(fresh.id, copy.id);
    EXPECT_EQ(fresh,
        (DealerProfile { fresh.id, "New dealer", "Describe how this dealer helps.",
            DealerProfile::quill().instructions, "spark", DealerProfile::quill().temperature, false }));
    EXPECT_EQ(store->custom(), (QList { copy, fresh }));

    DealerProfile renamed = copy;
    renamed.name = "Mine";
    // This update has no callback of its own. It still reaches the file through the save made by
    // the later remove, because a save writes the whole state.
    store->update(renamed);
    ASSERT_TRUE(answerTo([&](auto told) { store->remove(fresh.id, told); }));
    EXPECT_EQ(fileOnDisk().custom, QList { renamed });
}

TEST_F(DealerStoreTest, ChangesThatChangeNothingStillSave)
{
    const auto store = open();
    // Updating an id that isn't there adds nothing, yet the file is still written.
    ASSERT_TRUE(answerTo([&](auto told) { store->update(ownLens("custom-00000000", "Ghost"), told); }));
    EXPECT_TRUE(store->custom().isEmpty());
    EXPECT_TRUE(QFile::exists(path()));

    // With the file deleted, removing a built-in id neither deletes the lens nor skips the save,
    // so the file comes back.
    QFile::remove(path());
    ASSERT_TRUE(answerTo([&](auto told) { store->remove("quill", told); }));
    EXPECT_EQ(store->all(), DealerProfile::builtIns()) << "built-in lenses are never deleted";
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(DealerStoreTest, AFileThatCantBeUsedIsSetAsideBeforeTheNextSave)
{
    const QJsonObject lens { { "id", "custom-1" }, { "name", "Mine" }, { "helps", "" },
        { "instructions", "" }, { "emblem", "spark" }, { "temperature", 1 }, { "builtIn", false } };
    QJsonObject withoutBuiltIn = lens;
    withoutBuiltIn.remove("builtIn");
    // Each case is a file the store can't use: a missing member, a lens without its builtIn flag,
    // broken JSON, or a top-level array.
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
        // Clears the previous case's set-aside copy; otherwise its name would already be taken and
        // the save would be refused.
        QFile::remove(setAsidePath());
        plantFile(path(), c.bytes);

        const auto store = open();
        EXPECT_EQ(store->all(), DealerProfile::builtIns());
        ASSERT_TRUE(store->problem());
        // Reading a bad file leaves it untouched. Only the first save moves it aside and writes a
        // fresh file.
        EXPECT_EQ(fileBytes(path()), c.bytes) << "untouched until a save";

        DealerProfile added;
        ASSERT_TRUE(answerTo([&](auto told) { added = store->add(std::nullopt, told); }));
        EXPECT_EQ(fileBytes(setAsidePath()), c.bytes);
        EXPECT_EQ(fileOnDisk().custom, QList { added });
        // problem() then names the set-aside file, so the old contents can be found.
        EXPECT_TRUE(store->problem()->contains(setAsideName("Dealers"))) << store->problem()->toStdString();
    }
}

TEST_F(DealerStoreTest, AnUnreadableFileIsSetAsideToo)
{
    // A folder in place of the file can't be read. The save moves the whole folder aside and
    // writes the file where the folder was.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Dealers.json/inside"));
    const auto store = open();
    ASSERT_TRUE(store->problem());
    ASSERT_TRUE(answerTo([&](auto told) { store->add(std::nullopt, told); }));
    EXPECT_TRUE(QFileInfo(setAsidePath() + "/inside").isDir());
    EXPECT_EQ(fileOnDisk().custom.size(), 1);
}

TEST_F(DealerStoreTest, NoSaveHappensWhileTheUnusableFileCantBeSetAside)
{
    plantFile(path(), "{ broken");
    // The set-aside name is already taken, so the store refuses to save rather than overwrite
    // either file. The error names Dealers.json, and the broken file stays as it is.
    plantFile(setAsidePath(), "an earlier one");
    const auto store = open();

    DealerProfile added;
    const auto saved = answerTo([&](auto told) { added = store->add(std::nullopt, told); });
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().contains("Dealers.json")) << saved.error().toStdString();
    EXPECT_EQ(fileBytes(path()), "{ broken");
    EXPECT_EQ(store->custom(), QList { added }) << "the lens lives on in memory";

    // Once the name is free again, a plain save sets the broken file aside and writes the lens
    // that was kept in memory.
    QFile::remove(setAsidePath());
    ASSERT_TRUE(answerTo([&](auto told) { store->save(told); }));
    EXPECT_EQ(fileBytes(setAsidePath()), "{ broken");
    EXPECT_EQ(fileOnDisk().custom, QList { added });
}

TEST_F(DealerStoreTest, AFailedWriteIsReportedAndTheNextSaveWritesEverything)
{
    const auto store = open();
    // A folder created after the read makes every write fail. The file was readable, so problem()
    // stays empty and nothing is set aside.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Dealers.json"));

    DealerProfile first;
    const auto saved = answerTo([&](auto told) { first = store->add(std::nullopt, told); });
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().startsWith("Couldn't save Dealers.json")) << saved.error().toStdString();
    // Each later change also fails but stays in memory, so the save after the folder is gone
    // writes the added lens and the quill override together.
    EXPECT_FALSE(answerTo([&](auto told) { store->update(DealerProfile::quill(), told); }));
    EXPECT_FALSE(answerTo([&](auto told) { store->remove("nothing", told); }));
    EXPECT_EQ(store->problem(), std::nullopt);

    ASSERT_TRUE(QDir(m_dir.path()).rmdir("Dealers.json"));
    ASSERT_TRUE(answerTo([&](auto told) { store->save(told); }));
    EXPECT_EQ(fileOnDisk().custom, QList { first });
    EXPECT_EQ(fileOnDisk().overrides.keys(), QStringList { "quill" });
}

// The file is read off the GUI thread: a change made before its lenses arrive is kept,
// over them, and the save it asked for waits for them instead of writing them away.
TEST_F(DealerStoreTest, AChangeBeforeTheFileIsReadKeepsTheFilesLenses)
{
    DealerProfile edited = DealerProfile::quill();
    edited.instructions = "From the file.";
    plantFile(path(),
        *Json::encode(DealerStore::File { { { edited.id, edited } }, { ownLens("custom-1", "Mine") } }));

    // No clock is given; the file planted here is valid.
    DealerStore store(path(), {});
    ASSERT_FALSE(store.isLoaded());
    DealerProfile mine = ownLens("custom-1", "Mine");
    mine.instructions = "Changed before the file came.";
    QSignalSpy customChanged(&store, &DealerStore::customChanged);
    DealerProfile added;
    // The add and the update happen before the read finishes. The added lens is placed after the
    // file's lenses, while the update of custom-1, which is not in memory yet, is dropped and the
    // file's version wins.
    const auto saved = answerTo([&](auto told) {
        added = store.add(std::nullopt, told);
        store.update(mine);
    });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(store.isLoaded());
    // At least two customChanged signals: the add raises one, and the arrival of the file's lenses
    // raises another.
    EXPECT_GE(customChanged.count(), 2) << "the file's lenses arrive through the signals";
    EXPECT_EQ(store.overrides().value(edited.id), edited);
    EXPECT_EQ(store.custom(), (QList { ownLens("custom-1", "Mine"), added }))
        << "an update of a lens not there yet changes nothing";
    EXPECT_EQ(fileOnDisk().custom, store.custom());
    EXPECT_EQ(fileOnDisk().overrides.value(edited.id), edited);
}

// A name typed key by key: each key an update of the lens, as the Dealers pane makes it.
void typeName(DealerStore& store, DealerProfile lens, const QString& name, int keysPerTurn)
{
    // Starts from an empty name, so each update carries one more character.
    lens.name.clear();
    for (const QChar key : name) {
        lens.name += key;
        store.update(lens);
        // Runs events after every keysPerTurn characters, so writes can start partway through the
        // typing.
        if (lens.name.size() % keysPerTurn == 0)
            QCoreApplication::processEvents();
    }
}

// Saves are written at the end of the event loop's turn, one write at a time: a name
// typed and then the store gone (the program quitting) still reaches the file whole,
// also when the last keys fell while a write was under way.
TEST_F(DealerStoreTest, ANameTypedJustBeforeQuittingIsKept)
{
    // 1000 exceeds the name's 22 characters, so every key falls in one turn; 1 and 3 let writes
    // begin between keys.
    const struct {
        const char* name;
        int keysPerTurn;
    } cases[] = {
        { "all in one turn", 1000 },
        { "a turn every key", 1 },
        { "a turn every third key", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        DealerProfile lens;
        {
            const auto store = open();
            ASSERT_TRUE(answerTo([&](auto told) { lens = store->add(std::nullopt, told); }));
            typeName(*store, lens, "Skeptic of every claim", c.keysPerTurn);
        }
        ASSERT_EQ(fileOnDisk().custom.size(), 1);
        EXPECT_EQ(fileOnDisk().custom.at(0).name, "Skeptic of every claim");
    }
}

// Every save asked for is answered once, by the write that took it, and `afterSaves`
// comes after all of them, however the saves fell among the writes.
TEST_F(DealerStoreTest, EverySaveOfABurstIsAnsweredBeforeAfterSaves)
{
    const auto store = open();
    DealerProfile lens;
    ASSERT_TRUE(answerTo([&](auto told) { lens = store->add(std::nullopt, told); }));
    QList<int> answered;
    bool after = false;
    int answeredBeforeAfter = -1;
    // Twelve updates, with events run after i = 1, 5 and 9, so the saves fall across several
    // writes.
    for (int i = 0; i < 12; ++i) {
        lens.name = QStringLiteral("Name %1").arg(i);
        store->update(lens, [&, i](const DealerStore::SaveResult& result) {
            EXPECT_TRUE(result);
            answered.append(i);
        });
        if (i % 4 == 1)
            QCoreApplication::processEvents();
    }
    // Asked for after the last update; it must run only once all twelve answers have come, in
    // order.
    store->afterSaves([&] {
        after = true;
        answeredBeforeAfter = int(answered.size());
    });
    ASSERT_TRUE(test::waitFor([&] { return after; }, 10000));
    // Holds 0 through 11, the order the answers must come in.
    QList<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(answered, all);
    EXPECT_EQ(answeredBeforeAfter, 12);
    EXPECT_EQ(fileOnDisk().custom, store->custom());
    // The file holds the last name typed.
    EXPECT_EQ(fileOnDisk().custom.at(0).name, "Name 11");
}

TEST(DealerStoreLocation, IsBesideTheConfiguredLibrary)
{
    QTemporaryDir dir;
    // With the library variable pointing at Decks/Mine.sqlite, the dealers file belongs in the
    // same folder.
    const ScopedVariable library("QUILLHAVEN_LIBRARY", dir.filePath("Decks/Mine.sqlite"));
    EXPECT_EQ(DealerStore::defaultPath(), dir.filePath("Decks/Dealers.json"));
}

} // namespace
} // namespace qh
