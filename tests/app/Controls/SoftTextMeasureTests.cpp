#include "Controls/SoftText.h"

#include <QFont>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Measures are kept between changes; each change that moves them must be seen.
TEST(SoftTextMeasure, HeightsFollowTextFontAndInheritedFont)
{
    QWidget parent;
    QFont small;
    small.setPixelSize(12);
    auto* text = new SoftText(
        QStringLiteral("word ").repeated(40), small, Qt::black, SoftText::Lines::Wrap, &parent);
    const int narrow = text->heightForWidth(120);
    const int wide = text->heightForWidth(400);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(text->heightForWidth(120), narrow); // asked again after another width

    text->setText(QStringLiteral("word ").repeated(80));
    EXPECT_GT(text->heightForWidth(120), narrow);
    const int longer = text->heightForWidth(120);
    const int naturalBefore = text->sizeHint().width();

    QFont large = small;
    large.setPixelSize(24);
    text->setFont(large);
    EXPECT_GT(text->heightForWidth(120), longer);

    // A font reaching the text from its parent, not set on it.
    auto* inherited = new SoftText(QStringLiteral("word"), QFont(), Qt::black, SoftText::Lines::One, &parent);
    inherited->setAttribute(Qt::WA_SetFont, false);
    parent.setFont(small);
    const int before = inherited->sizeHint().width();
    parent.setFont(large);
    EXPECT_GT(inherited->sizeHint().width(), before);
    EXPECT_GT(naturalBefore, 0);
}

} // namespace
} // namespace qh
