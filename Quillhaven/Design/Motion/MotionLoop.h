#pragma once

namespace qh {

// A motion that repeats for as long as its mark is on screen: the working dot's ring, the
// working edge's streak, the pending dot's and the card back's breath, the spinner.
namespace MotionLoop {

// How far through its round a loop of `period` seconds is `seconds` after it began, from
// 0 up to (not including) 1; 0 before it began.
double phase(double seconds, double period);

} // namespace MotionLoop

} // namespace qh
