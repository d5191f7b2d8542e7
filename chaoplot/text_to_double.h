// The menu's conversion of an edited value's text to a double.
#pragma once

// Leading white space, optional sign, digits with an optional point, optional exponent; stops
// at the first character that does not fit; text without a number gives 0. The result is the
// double nearest to the number the text reads as; past the largest double it is the largest
// finite magnitude, below the smallest subnormal 0 (with the text's sign).
double text_to_double(const char* text);
