#pragma once

#include <string>

// The request check "b" that goes with the time stamp "a" of an access-code request. It is a
// fixed rule over the decimal digits of "a", read left to right:
//
//     h = 7
//     for each digit d:  h = (h * 31 + d + 1) mod 1000003
//     "b" = h written in decimal, no sign, no leading zeros
//
// Characters of "a" that are not ASCII digits do not take part. The client computes it, the
// service recomputes it from the "a" it received and compares.
std::string ComputeCheckNumber(const std::string& timeStamp);

// True when `timeStamp` is one or more ASCII digits and `checkNumber` is exactly the text that
// ComputeCheckNumber gives for it (so "0123" against "123" is refused).
bool CheckNumberMatches(const std::string& timeStamp, const std::string& checkNumber);
