/*
 * Tests ReplayVideo::render, which films a deck's replay to an MP4 path and returns an optional
 * error message. filmDeck gives the two-card deck used throughout, and readFilm reads the results
 * back. The tests cover the encoded stream and the progress reports, the file's permission bits
 * under a fixed umask, that a stopped or failed render leaves an existing file unchanged and
 * nothing beside it, and the errors for an unwritable folder and for a deck with no starting card.
 */
#include "DeckExport/ReplayVideo.h"

#include "Design/Theme/DeckTheme.h"
#include "app/DeckExport/FilmProbe.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qh {
namespace {

Project filmDeck()
{
    Card root = test::cardAt(1);
    root.origin = CardOrigin::Root;
    root.width = 300;
    root.height = 200;
    Card answer = test::cardAt(2, 1);
    answer.x = 500;
    answer.y = 300;
    answer.width = 300;
    answer.height = 200;
    return test::deckOf({ root, answer });
}

TEST(ReplayVideo, ATwoCardFilmReadsBackAsEightyOneFramesOfH264)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("film.mp4"));
    const DeckTheme& theme = DeckTheme::paperDark();
    QList<double> heard;
    const auto error = ReplayVideo::render(filmDeck(), theme, ConnectionStyle::Ink, path, CancellationToken(),
        [&](double share) { heard.append(share); });
    // The error is an optional message, dereferenced only to explain a failure.
    ASSERT_FALSE(error) << error->toStdString();

    const test::FilmFacts film = test::readFilm(path);
    ASSERT_TRUE(film.opened);
    EXPECT_EQ(film.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(film.width, 1600);
    EXPECT_EQ(film.height, 1000);
    // Eighty-one frames is the plan's count for two cards; 2.7 seconds is those frames at 30 a
    // second.
    EXPECT_EQ(film.frames, 81);
    EXPECT_NEAR(film.seconds, 2.7, 0.02);
    EXPECT_EQ(film.firstTime, 0);
    // The stream is tagged BT.709, the matrix readFilm also uses to convert the first frame.
    EXPECT_EQ(film.colorspace, AVCOL_SPC_BT709);
    ASSERT_FALSE(film.first.isNull());
    // A corner pixel far from both cards shows the table, within 6 to allow for lossy encoding.
    EXPECT_LE(test::distance(film.first.pixel(1500, 900), theme.canvas.rgb()), 6);
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_DOUBLE_EQ(heard.last(), 1);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    // Only the film is left in the folder: the temporary file became it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "film.mp4" });
}

// The film is made with the rights the person's umask gives a new file, as the other
// exports are, not kept to its owner.
TEST(ReplayVideo, TheFilmFollowsTheUmask)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("film.mp4"));
    // A umask of 022 removes write for group and others, so a new file should get 0644; the old
    // mask is restored at once so later tests are unaffected.
    const mode_t before = ::umask(022);
    const auto error = ReplayVideo::render(
        filmDeck(), DeckTheme::paperLight(), ConnectionStyle::Ink, path, CancellationToken(), [](double) {});
    ::umask(before);
    ASSERT_FALSE(error) << error->toStdString();
    struct stat facts { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &facts), 0);
    // Only the permission bits are compared, not the file type bits.
    EXPECT_EQ(facts.st_mode & 0777, 0644u);
}

TEST(ReplayVideo, AStoppedOrFailedFilmLeavesTheOldFileAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("film.mp4"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the film before");
    }
    CancellationToken token;
    const auto stopped = ReplayVideo::render(
        filmDeck(), DeckTheme::paperLight(), ConnectionStyle::Ink, path, token, [&](double share) {
            // Cancels from inside the progress callback once past 30 %, so rendering stops partway
            // through the film.
            if (share > 0.3)
                token.cancel();
        });
    // A stopped render reports an error, so the optional holds a value.
    EXPECT_TRUE(stopped);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the film before");
    // Only the old file remains: the partial temporary is removed as well.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "film.mp4" });
}

TEST(ReplayVideo, UnwritableFolderOrNoStartingCardFails)
{
    QTemporaryDir folder;
    // A "folder" that is a plain file: nothing can be made in it, not even by root.
    const QString locked = folder.filePath(QStringLiteral("locked"));
    {
        QFile plain(locked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // The path lies under a plain file, so no file can be created there.
    const auto error = ReplayVideo::render(filmDeck(), DeckTheme::paperLight(), ConnectionStyle::Ink,
        locked + QStringLiteral("/film.mp4"), CancellationToken());
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/film.mp4")));

    Card loose = test::cardAt(1);
    const auto rootless = ReplayVideo::render(test::deckOf({ loose }), DeckTheme::paperLight(),
        ConnectionStyle::Ink, folder.filePath(QStringLiteral("none.mp4")), CancellationToken());
    ASSERT_TRUE(rootless);
    // A deck without a starting card fails with this exact message, and no file is made.
    EXPECT_EQ(*rootless, QStringLiteral("the deck has no starting card."));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("none.mp4"))));
}

} // namespace
} // namespace qh
