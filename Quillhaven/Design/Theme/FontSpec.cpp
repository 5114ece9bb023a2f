/*
 * Turns a font description into a QFont. A named family's weight and slant are first folded into
 * the PostScript name of a matching member and looked up in a face catalog; failing that, the
 * named face itself is used; failing that, the fallback design's system font. The calls without a
 * catalog go through a per-thread memo keyed by the whole description, one memo for view fonts and
 * one for editor fonts, because the two treat the named-face fallback differently.
 */
#include "Design/Theme/FontSpec.h"

#include "Design/Theme/InstalledFaces.h"

#include "Design/Theme/FontMemo.h"

namespace qh {

namespace {

const QString avenirPrefix = QStringLiteral("AvenirNext-");
const QString rockwellPrefix = QStringLiteral("Rockwell-");

// Folds the nine weights onto six weight words: heavier than bold reads Heavy, and anything
// lighter than regular reads UltraLight.
QString avenirWord(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Black:
    case FontWeight::Heavy:
        return QStringLiteral("Heavy");
    case FontWeight::Bold:
        return QStringLiteral("Bold");
    case FontWeight::Semibold:
        return QStringLiteral("DemiBold");
    case FontWeight::Medium:
        return QStringLiteral("Medium");
    case FontWeight::Light:
    case FontWeight::Thin:
    case FontWeight::UltraLight:
        return QStringLiteral("UltraLight");
    case FontWeight::Regular:
        break;
    }
    return QStringLiteral("Regular");
}

// The Rockwell- names have only regular and bold members, so semibold and heavier pick bold.
bool countsAsBold(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Semibold:
    case FontWeight::Bold:
    case FontWeight::Heavy:
    case FontWeight::Black:
        return true;
    default:
        return false;
    }
}

enum class Use { View, Editor };

QFont resolve(const FontSpec& spec, const FaceCatalog& catalog, Use use)
{
    if (spec.family.kind == FontSpec::Family::Kind::Named) {
        if (auto face = catalog.face(FontSpec::face(spec.family.name, spec.weight, spec.italic)))
            return FaceCatalog::faceFont(*face, spec.size);
        if (auto face = catalog.face(spec.family.name)) {
            FaceCatalog::Face plain = *face;
            // Only view fonts slant an upright named face for an italic request; editor fonts keep
            // the face as stored.
            if (use == Use::View && spec.italic)
                plain.italic = true;
            return FaceCatalog::faceFont(plain, spec.size);
        }
    }
    return catalog.systemFont(spec.size, spec.weight, spec.family.design, spec.italic);
}

// The shared catalog's fonts, made once per description and thread.
QFont cached(const FontSpec& spec, Use use)
{
    // Each thread gets its own hash, so no locking is needed.
    thread_local FontMemo<FontSpec> viewFonts;
    thread_local FontMemo<FontSpec> editorFonts;
    FontMemo<FontSpec>& fonts = use == Use::View ? viewFonts : editorFonts;
    return fonts.get(spec, [&] { return resolve(spec, InstalledFaces::shared(), use); });
}

} // namespace

QString FontSpec::face(const QString& name, FontWeight weight, bool italic)
{
    if (name.startsWith(avenirPrefix)) {
        QString word = avenirWord(weight);
        if (!italic)
            return avenirPrefix + word;
        // Regular italic is plain Italic: Medium italic gives AvenirNext-MediumItalic, but Regular
        // italic gives AvenirNext-Italic.
        if (word == u"Regular")
            return avenirPrefix + QStringLiteral("Italic");
        return avenirPrefix + word + QStringLiteral("Italic");
    }
    if (name.startsWith(rockwellPrefix)) {
        QString word = countsAsBold(weight) ? QStringLiteral("Bold") : QString();
        if (!italic)
            return rockwellPrefix + (word.isEmpty() ? QStringLiteral("Regular") : word);
        return rockwellPrefix + word + QStringLiteral("Italic");
    }
    return name;
}

QFont FontSpec::font() const
{
    return cached(*this, Use::View);
}

QFont FontSpec::font(const FaceCatalog& catalog) const
{
    return resolve(*this, catalog, Use::View);
}

QFont FontSpec::fontAtSize(qreal otherSize) const
{
    FontSpec spec = *this;
    // The changed size is part of the memo key, so each size is made and cached on its own.
    spec.size = otherSize;
    return spec.font();
}

QFont FontSpec::editorFont() const
{
    return cached(*this, Use::Editor);
}

QFont FontSpec::editorFont(const FaceCatalog& catalog) const
{
    return resolve(*this, catalog, Use::Editor);
}

size_t qHash(const FontSpec& spec, size_t seed) noexcept
{
    // Hashes the same fields that operator== compares, so equal descriptions hash alike.
    return qHashMulti(seed, static_cast<int>(spec.family.kind), spec.family.name,
        static_cast<int>(spec.family.design), spec.size, static_cast<int>(spec.weight), spec.italic);
}

} // namespace qh
