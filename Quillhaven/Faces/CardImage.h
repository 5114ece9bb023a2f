#pragma once

#include "Design/Theme/ThemeID.h"
#include "Faces/CardRenderState.h"
#include "Faces/FaceControl.h"
#include "Faces/FaceData.h"

#include <QImage>
#include <QPointF>

#include <optional>

class QPainter;

namespace qh {

class CanvasCard;

// A settled card's paper and face, without shadows, rendered once into an image at a
// scale bucket (powers of √2) times the device pixel ratio; the canvas keeps these and
// draws shadows, motion and pulsing dots around them. The key names everything that
// changes the image's pixels.
class CardImage {
public:
    struct Key {
        FaceData data;
        CardRenderState state;
        FaceControl hovered;
        bool hovering = false;
        ThemeID theme = ThemeID::Paper;
        bool dark = false;
        double height = 0;
        double fieldHeight = 0;
        int bucket = 0;
        double devicePixelRatio = 1;

        bool operator==(const Key&) const = default;
    };

    // The smallest bucket whose scale is at least the given one (between -8 and 6).
    static int bucketFor(double scale);
    static double bucketScale(int bucket);
    // How far the image reaches past the card on each side, in points.
    static double margin();

    static Key keyOf(const CanvasCard& card, int bucket, double devicePixelRatio);
    static CardImage render(const CanvasCard& card, int bucket, double devicePixelRatio);

    const Key& key() const { return m_key; }
    const QImage& image() const { return m_image; }
    // Where the image's top-left corner lies, in the card's own points.
    QPointF origin() const { return { -margin(), -margin() }; }
    qsizetype bytes() const { return m_image.sizeInBytes(); }

    // Draws the image with the card's top-left corner at the painter's origin.
    void draw(QPainter& painter) const;

private:
    Key m_key;
    QImage m_image;
};

size_t qHash(const CardImage::Key& key, size_t seed = 0) noexcept;

} // namespace qh
