/*
 * Draws the brand pictures into fresh transparent images with the same painting classes the
 * interface uses and writes them as PNG. pictures pairs each file name with a closure that draws
 * on demand, so nothing is drawn until run calls it; run encodes each picture in memory, then
 * hands the bytes to FileReplace, collecting a message for each file that fails and going on with
 * the rest.
 */
#include "Export/BrandExport.h"

#include "Design/Brand/AppIconArtwork.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Brand/Wordmark.h"
#include "Support/FileReplace.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

QImage clearImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it is cleared to transparent before any drawing.
    image.fill(Qt::transparent);
    return image;
}

QImage iconPicture(int side)
{
    QImage image = clearImage(QSize(side, side));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIconArtwork {}.paint(painter, QRectF(0, 0, side, side));
    return image;
}

QImage logoPicture(LogoMark::Style style, const QColor& ink, const QColor& paper, double margin,
    const std::optional<QColor>& ground)
{
    const double side = 512;
    // The mark is drawn 512 wide with the margin on every side: a margin of 40 gives a 592-pixel
    // image, and the optional ground fills the margin too.
    const int whole = int(side + 2 * margin);
    QImage image = clearImage(QSize(whole, whole));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (ground)
        painter.fillRect(image.rect(), *ground);
    LogoMark { style, ink, paper, Brand::copper, 1 }.paint(painter, QRectF(margin, margin, side, side));
    return image;
}

} // namespace

QImage BrandExport::lockup(bool dark)
{
    constexpr double logoSide = 96;
    constexpr double spacing = 18;
    constexpr double padX = 48;
    constexpr double padY = 36;
    const QColor ink = dark ? Brand::oat : Brand::ink;
    const Wordmark word { ink, 56, Brand::copper };
    const QSizeF wordSize = word.sizeHint();
    const double rowHeight = std::max(logoSide, wordSize.height());
    // Width is both pads, the logo, the gap and the word; height is both pads and the taller of
    // logo and word: a word 300 by 70 gives 510 by 168.
    const QSize size(int(std::ceil(2 * padX + logoSide + spacing + wordSize.width())),
        int(std::ceil(2 * padY + rowHeight)));
    QImage image = clearImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(image.rect(), dark ? Brand::night : Brand::oat);
    // Logo and word are both centred on this line, so the shorter of the two sits in the middle of
    // the row.
    const double middle = padY + rowHeight / 2;
    const LogoMark logo = dark
        ? LogoMark { LogoMark::Style::OnDark, Brand::oat, Brand::oat, Brand::copper, 1 }
        : LogoMark { LogoMark::Style::Color, Brand::ink, Brand::paper, Brand::copper, 1 };
    logo.paint(painter, QRectF(padX, middle - logoSide / 2, logoSide, logoSide));
    word.paint(painter, QRectF(QPointF(padX + logoSide + spacing, middle - wordSize.height() / 2), wordSize));
    return image;
}

QList<BrandExport::Picture> BrandExport::pictures()
{
    QList<Picture> result;
    // Names with @2x hold twice the pixels of their nominal size, so 32, 256 and 512 pixels each
    // appear twice.
    const std::pair<const char*, int> icons[] = { { "icon_16x16.png", 16 }, { "icon_16x16@2x.png", 32 },
        { "icon_32x32.png", 32 }, { "icon_32x32@2x.png", 64 }, { "icon_128x128.png", 128 },
        { "icon_128x128@2x.png", 256 }, { "icon_256x256.png", 256 }, { "icon_256x256@2x.png", 512 },
        { "icon_512x512.png", 512 }, { "icon_512x512@2x.png", 1024 } };
    for (const auto& icon : icons)
        result.append({ QStringLiteral("AppIcon.iconset/") + QLatin1String(icon.first),
            [side = icon.second] { return iconPicture(side); } });
    result.append({ QStringLiteral("AppIcon-1024.png"), [] { return iconPicture(1024); } });
    result.append({ QStringLiteral("logo-mark.png"),
        [] { return logoPicture(LogoMark::Style::Color, Brand::ink, Brand::paper, 0, std::nullopt); } });
    result.append({ QStringLiteral("logo-mono.png"),
        [] { return logoPicture(LogoMark::Style::Mono, Brand::ink, Brand::paper, 0, std::nullopt); } });
    result.append({ QStringLiteral("logo-on-dark.png"),
        [] { return logoPicture(LogoMark::Style::OnDark, Brand::oat, Brand::oat, 40, Brand::night); } });
    result.append({ QStringLiteral("lockup.png"), [] { return lockup(false); } });
    result.append({ QStringLiteral("lockup-dark.png"), [] { return lockup(true); } });
    result.append({ QStringLiteral("favicon-64.png"), [] { return iconPicture(64); } });
    return result;
}

QList<QString> BrandExport::run(const QString& folder)
{
    QList<QString> failed;
    const QDir dir(folder);
    // The iconset subfolder is made along with the folder, since ten of the file names lie inside
    // it.
    dir.mkpath(QStringLiteral("AppIcon.iconset"));
    for (const Picture& picture : pictures()) {
        const QString path = dir.filePath(picture.file);
        const QImage image = picture.draw();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoding to memory first means a picture that can't be drawn or encoded never touches
        // its file.
        if (image.isNull() || !image.save(&buffer, "png")) {
            failed.append(path + QStringLiteral(": the picture couldn't be drawn"));
            continue;
        }
        if (auto written = FileReplace::write(path, png); !written)
            failed.append(path + QStringLiteral(": ") + written.error());
    }
    // Empty when every file was written.
    return failed;
}

} // namespace qh
