/*
 * Picks the brand fonts. text maps a weight and an italic flag to an Avenir Next face name and
 * falls back to a system font when the catalog doesn't have that face. display tries a list of
 * display faces in order, then falls back to a heavy serif system font. The forms without a
 * catalog use the installed faces and memoise results per thread, keyed by every argument.
 */
#include "Design/Brand/Brand.h"

#include "Design/Theme/InstalledFaces.h"

#include "Design/Theme/FontMemo.h"

namespace qh::Brand {

namespace {

struct TextFontKey {
    qreal size;
    FontWeight weight;
    bool italic;
    bool operator==(const TextFontKey&) const = default;

    // The hash combines the same three fields operator== compares, so equal keys hash alike.
    friend size_t qHash(const TextFontKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.size, static_cast<int>(key.weight), key.italic);
    }
};

} // namespace

QString textFace(FontWeight weight, bool italic)
{
    QString face;
    switch (weight) {
    case FontWeight::Black:
    case FontWeight::Heavy:
        face = QStringLiteral("AvenirNext-Heavy");
        break;
    case FontWeight::Bold:
        face = QStringLiteral("AvenirNext-Bold");
        break;
    case FontWeight::Semibold:
        face = QStringLiteral("AvenirNext-DemiBold");
        break;
    case FontWeight::Medium:
        face = QStringLiteral("AvenirNext-Medium");
        break;
    // Every weight not listed above uses the Regular face.
    default:
        face = QStringLiteral("AvenirNext-Regular");
        break;
    }
    if (!italic)
        return face;
    // The Regular italic is named "Italic" on its own; other faces append it, so AvenirNext-Bold
    // becomes AvenirNext-BoldItalic.
    if (face == u"AvenirNext-Regular")
        return QStringLiteral("AvenirNext-Italic");
    return face + QStringLiteral("Italic");
}

QFont text(qreal size, FontWeight weight, bool italic, const FaceCatalog& catalog)
{
    if (auto face = catalog.face(textFace(weight, italic)))
        return FaceCatalog::faceFont(*face, size);
    return catalog.systemFont(size, weight, FontDesign::Default, italic);
}

QFont text(qreal size, FontWeight weight, bool italic)
{
    // thread_local, so each thread builds and keeps its own fonts; the replay worker's calls
    // through the brand line don't share the GUI thread's memo.
    thread_local FontMemo<TextFontKey> fonts;
    return fonts.get(TextFontKey { size, weight, italic },
        [&] { return text(size, weight, italic, InstalledFaces::shared()); });
}

QFont display(qreal size, const FaceCatalog& catalog)
{
    static const char* const names[] = { "CooperBlackStd", "CooperBlack", "Cooper Black", "Rockwell-Bold" };
    // The first name the catalog knows is used, so the list order sets the preference.
    for (const char* name : names) {
        if (auto face = catalog.face(QString::fromLatin1(name)))
            return FaceCatalog::faceFont(*face, size);
    }
    return catalog.systemFont(size, FontWeight::Heavy, FontDesign::Serif, false);
}

QFont display(qreal size)
{
    thread_local FontMemo<qreal> fonts;
    return fonts.get(size, [&] { return display(size, InstalledFaces::shared()); });
}

} // namespace qh::Brand
