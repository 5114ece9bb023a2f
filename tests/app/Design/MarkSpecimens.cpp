/*
 * Writes picture sheets for three themes into the directory given by QH_SPECIMEN_DIR. They show
 * brand marks, the app icon, suit marks, dealer emblems, door glyphs, seals and card backs.
 * specimenSheet lays everything out in rows on a grained canvas at device pixel ratio 2, including
 * sizes on either side of the logo's knob threshold. detailSheet draws suits, emblems and the logo
 * at 64 points on plain card colour. The test fails only if the directory cannot be made or an
 * image cannot be saved.
 */
#include "Design/Brand/AppIconArtwork.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/CardBack.h"
#include "Design/Brand/DealerEmblem.h"
#include "Design/Brand/EmblemShape.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Brand/Seal.h"
#include "Design/Brand/SuitMark.h"
#include "Design/Brand/Wordmark.h"
#include "Design/Paint/ArchShape.h"
#include "Design/Paint/DoorGlyph.h"
#include "Design/Paint/GrainTexture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

// One sheet of every mark and the card back in a theme, for a person to look at.
QImage specimenSheet(const DeckTheme& theme)
{
    const QSizeF sheet(1060, 1060);
    // The image holds twice the sheet's points in pixels and says so through setDevicePixelRatio,
    // so all painting below uses 1060-point coordinates.
    QImage image((sheet * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(theme.canvas);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    GrainTexture::overlay(p, QRectF(QPointF(), sheet), theme.grain, theme.isDark);

    // Dark themes use the OnDark style with ink as the logo's paper. Light themes use Color with
    // Brand::paper.
    const LogoMark::Style themed = theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    const QColor logoPaper = theme.isDark ? theme.ink : Brand::paper;
    double x = 20;
    // 28 and 27 fall on either side of the side where the knob starts to show, as the pixel tests
    // check.
    for (const double side : { 84.0, 28.0, 27.0, 16.0 }) {
        LogoMark { themed, theme.ink, logoPaper, Brand::copper, 1 }.paint(p, QRectF(x, 20, side, side));
        x += side + 16;
    }
    LogoMark { LogoMark::Style::Mono, theme.ink, theme.card, Brand::copper, 1 }.paint(
        p, QRectF(x, 20, 84, 84));
    x += 100;
    // The logo is drawn with 0 and 0.5 as its last argument, beside the 1 used everywhere else.
    for (const double turn : { 0.0, 0.5 }) {
        LogoMark { themed, theme.ink, logoPaper, Brand::copper, turn }.paint(p, QRectF(x, 20, 56, 56));
        x += 72;
    }
    Wordmark { theme.ink, 30, Brand::copper }.paint(p, QRectF(x, 20, 240, 84));
    LogoMark { themed, theme.ink, logoPaper, Brand::copper, 1 }.paint(p, QRectF(20, 118, 22, 22));
    // The wordmark's box takes the width its sizeHint gives at size 17, next to a 22-point logo.
    Wordmark { theme.ink, 17, Brand::copper }.paint(
        p, QRectF(48, 118, Wordmark { theme.ink, 17, Brand::copper }.sizeHint().width(), 22));

    x = 20;
    // Icons run from 256 down to 16 points, each placed 16 points after the previous one.
    for (const double side : { 256.0, 128.0, 64.0, 32.0, 16.0 }) {
        AppIconArtwork().paint(p, QRectF(x, 150, side, side));
        x += side + 16;
    }

    // y moves down the sheet. Each suit or emblem row advances it by 1.8 times that row's size,
    // and each mark in a row advances x by 1.6 times.
    double y = 430;
    for (const double size : { 44.0, 22.0, 11.0 }) {
        x = 20;
        for (int i = 0; i < Suit::count; ++i) {
            SuitMark { Suit::Value(i), theme.ink, size }.paint(p, QRectF(x, y, size, size));
            x += size * 1.6;
        }
        y += size * 1.8;
    }
    for (const double size : { 44.0, 24.0, 12.0 }) {
        x = 20;
        QStringList keys = EmblemShape::keys();
        // An unknown key is added after the known ones, so the sheet shows what DealerEmblem
        // paints for a key outside EmblemShape::keys.
        keys << QStringLiteral("unknown");
        for (const QString& key : keys) {
            DealerEmblem { key, theme.muted, size }.paint(p, QRectF(x, y, size, size));
            x += size * 1.6;
        }
        y += size * 1.8;
    }
    x = 20;
    for (const double scale : { 1.0, 3.0 }) {
        for (const DoorGlyph door :
            { DoorGlyph { false, 0, theme.muted }, DoorGlyph { false, 0.5, theme.muted },
                DoorGlyph { false, 1, Brand::copper }, DoorGlyph { true, 0, Brand::copper } }) {
            // save and restore confine the translate and scale to one glyph. x still advances in
            // sheet points, by 12 times the scale.
            p.save();
            p.translate(x, y);
            p.scale(scale, scale);
            door.paint(p, QRectF(QPointF(), DoorGlyph::size));
            p.restore();
            x += 12 * scale;
        }
    }
    // The arch and seals start where the door glyphs ended, on the same row.
    p.fillPath(ArchShape::path(QRectF(x, y + 10, 6.5, 9)), Brand::copper);
    Seal { theme.ink }.paint(p, QRectF(x + 20, y, 20, 20));
    Seal { Brand::copper }.paint(p, QRectF(x + 50, y - 10, 40, 40));

    y = 800;
    x = 20;
    // The card backs have a label and a note, a label only, and neither.
    const CardBack backs[] = {
        { theme, QStringLiteral("What would a skeptic ask first?"), QStringLiteral("dealt by the skeptic") },
        { theme, QStringLiteral("Synthesis"), std::nullopt },
        { theme, QString(), std::nullopt },
    };
    for (const CardBack& back : backs) {
        back.paint(p, QRectF(x, y, 300, 236));
        x += 340;
    }
    return image;
}

// The suits, emblems and logo large enough to judge their drawing.
QImage detailSheet(const DeckTheme& theme)
{
    // No device pixel ratio is set here, so its 1000×640 pixels are also its points.
    QImage image(1000, 640, QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.card);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = 64;
    // place lays out slots ten to a row, 96 points apart. Suits start at slot 0 and emblems at
    // slot 20, the third row.
    const auto place
        = [&](int index) { return QRectF(20 + (index % 10) * 96, 20 + (index / 10) * 96, side, side); };
    int index = 0;
    for (int i = 0; i < Suit::count; ++i)
        SuitMark { Suit::Value(i), theme.ink, side }.paint(p, place(index++));
    index = 20;
    for (const QString& key : EmblemShape::keys() + QStringList { QStringLiteral("unknown") })
        DealerEmblem { key, theme.ink, side }.paint(p, place(index++));
    const LogoMark::Style themed = theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    LogoMark { themed, theme.ink, theme.isDark ? theme.ink : Brand::paper, Brand::copper, 1 }.paint(
        p, QRectF(20, 400, 200, 200));
    LogoMark { LogoMark::Style::Mono, theme.ink, theme.card, Brand::copper, 1 }.paint(
        p, QRectF(260, 400, 200, 200));
    const CardBack back { theme, QString(), std::nullopt };
    back.paint(p, QRectF(500, 380, 300, 236));
    return image;
}

TEST(MarkSpecimens, WriteOneSheetPerTheme)
{
    // The directory has to exist before saving, and QImage::save does not create it.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    const std::pair<const char*, const DeckTheme*> themes[] = {
        { "paperLight", &DeckTheme::paperLight() },
        { "midnight", &DeckTheme::midnight() },
        { "printLight", &DeckTheme::printLight() },
    };
    for (const auto& [name, theme] : themes) {
        // Each theme gets a marks-<name>.png and a marks-detail-<name>.png.
        const QString path = QStringLiteral(QH_SPECIMEN_DIR "/marks-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(specimenSheet(*theme).save(path)) << path.toStdString();
        const QString detail
            = QStringLiteral(QH_SPECIMEN_DIR "/marks-detail-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(detailSheet(*theme).save(detail)) << detail.toStdString();
    }
}

} // namespace
} // namespace qh
