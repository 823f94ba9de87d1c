// Added to the precompiled header of the window code, where nearly every
// source reads the drawing's headers: the 256-bit identifiers under them
// (model/uint256.h) cost as much to read as the toolkit. Engine code, which
// mostly does without them, leaves them out (a larger header is slower to
// load in every source).
#pragma once
#include <boost/multiprecision/cpp_int.hpp>
