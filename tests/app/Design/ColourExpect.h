#pragma once

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

namespace qh::test {

// A colour written as the design writes it: "#RRGGBB", optionally "@opacity"
// ("#5C3A21@0.13"). Checks the 8-bit components exactly and the opacity to the
// precision Qt keeps it.
inline ::testing::AssertionResult colourIs(const QColor& actual, const char* written)
{
    QString text = QString::fromLatin1(written);
    qreal opacity = 1;
    if (int at = text.indexOf(u'@'); at >= 0) {
        opacity = text.mid(at + 1).toDouble();
        text.truncate(at);
    }
    QColor expected = QColor::fromString(text);
    bool same = actual.isValid() && actual.spec() == QColor::Rgb && actual.red() == expected.red()
        && actual.green() == expected.green() && actual.blue() == expected.blue()
        && std::abs(actual.alphaF() - opacity) < 1e-4;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexRgb).toUpper().toStdString()
                                         << "@" << actual.alphaF() << ", want " << written;
}

} // namespace qh::test
