// Geometry kernel: UTF-8 sequences.
//
// Texts are UTF-8 in memory.  The readers of files (design files, DXF, the
// command line) tell a well-formed character from damaged or foreign bytes
// with this one rule; the whole-text scan, FindNonUtf8, stands with the
// archive (object.h).
#pragma once

#include <cstddef>
#include <string_view>

// The length (1 to 4) of the well-formed UTF-8 sequence at `s[i]`, or 0 when
// the bytes there are none: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a code point beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);
