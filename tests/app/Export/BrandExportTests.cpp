/*
 * Checks that BrandExport::run creates a missing folder, writes seventeen PNG pictures into it at
 * fixed sizes, and reports every file it could not write. The exported helper runs the export on a
 * std::async worker and returns its list of failures, so an empty list means every file was
 * written. The first test counts the files, checks each picture's size and whether its corners are
 * transparent, and samples border colours. The second test points the export at an ordinary file,
 * so every write fails.
 */
#include "Export/BrandExport.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Wordmark.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace qh {
namespace {

// The export writes its files where the program has no GUI thread yet; here, on a worker.
QList<QString> exported(const QString& folder)
{
    // get() blocks until the worker finishes and rethrows anything the export threw.
    return std::async(std::launch::async, [folder] { return BrandExport::run(folder); }).get();
}

TEST(BrandExport, WritesSeventeenPicturesOfTheirSizesOnClearGround)
{
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(QStringLiteral("made/here")); // not there yet
    EXPECT_TRUE(exported(folder).isEmpty());

    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    EXPECT_EQ(files, 17);

    const QSizeF word = Wordmark { Brand::ink, 56, Brand::copper }.sizeHint();
    // The lockup size follows the wordmark: width is ceil(210 + word width) and height is ceil(72
    // + max(96, word height)). For example, a 300.4 by 70 word gives 511 by 168.
    const QSize lockup(
        int(std::ceil(210 + word.width())), int(std::ceil(72 + std::max(96.0, word.height()))));
    const struct {
        const char* file;
        QSize size;
        bool clearCorner;
    } cases[] = {
        { "AppIcon.iconset/icon_16x16.png", { 16, 16 }, true },
        { "AppIcon.iconset/icon_16x16@2x.png", { 32, 32 }, true },
        { "AppIcon.iconset/icon_32x32.png", { 32, 32 }, true },
        { "AppIcon.iconset/icon_32x32@2x.png", { 64, 64 }, true },
        { "AppIcon.iconset/icon_128x128.png", { 128, 128 }, true },
        { "AppIcon.iconset/icon_128x128@2x.png", { 256, 256 }, true },
        { "AppIcon.iconset/icon_256x256.png", { 256, 256 }, true },
        { "AppIcon.iconset/icon_256x256@2x.png", { 512, 512 }, true },
        { "AppIcon.iconset/icon_512x512.png", { 512, 512 }, true },
        { "AppIcon.iconset/icon_512x512@2x.png", { 1024, 1024 }, true },
        { "AppIcon-1024.png", { 1024, 1024 }, true },
        { "logo-mark.png", { 512, 512 }, true },
        { "logo-mono.png", { 512, 512 }, true },
        { "logo-on-dark.png", { 592, 592 }, false },
        { "lockup.png", lockup, false },
        { "lockup-dark.png", lockup, false },
        { "favicon-64.png", { 64, 64 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image(QDir(folder).filePath(QString::fromLatin1(c.file)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // A true clearCorner means both the top-left and bottom-right pixels have zero alpha. A
        // false one means the picture has an opaque ground there.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)) == 0, c.clearCorner);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)) == 0, c.clearCorner);
    }

    // The dark logo's 40-pixel border is night all round.
    const QImage onDark(QDir(folder).filePath(QStringLiteral("logo-on-dark.png")));
    // On the 592-pixel picture, 39 is the last border pixel from the top or left, and 552 = 592 -
    // 40 is the first from the bottom or right.
    for (const QPoint p :
        { QPoint(0, 0), QPoint(39, 300), QPoint(300, 39), QPoint(552, 300), QPoint(300, 591) })
        EXPECT_EQ(onDark.pixel(p), Brand::night.rgb()) << p.x() << "," << p.y();
    EXPECT_EQ(QImage(QDir(folder).filePath(QStringLiteral("lockup.png"))).pixel(2, 2), Brand::oat.rgb());
}

TEST(BrandExport, NamesEveryFileItCouldNotWrite)
{
    QTemporaryDir temporary;
    const QString blocked = temporary.filePath(QStringLiteral("file"));
    {
        QFile plain(blocked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const QList<QString> failed = exported(blocked);
    // The path is a plain file, so none of the seventeen files can be written. Each failure starts
    // with the full file path and ": ".
    ASSERT_EQ(failed.size(), 17);
    EXPECT_TRUE(failed.first().startsWith(blocked + QStringLiteral("/AppIcon.iconset/icon_16x16.png: ")));
}

} // namespace
} // namespace qh
