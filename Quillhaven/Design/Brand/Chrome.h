#pragma once

#include <QFont>

// The two fonts of the window chrome, both the brand text face.
namespace qh::Chrome {

QFont label(); // 12.5, semibold
QFont small(); // 11.5, medium

} // namespace qh::Chrome
