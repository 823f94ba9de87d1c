#pragma once
// The text forms of values in the native document (".tvpro2"): numbers,
// points, ranges, colours and 256-bit masks as attribute texts. Written
// independently of the user's locale ("%f": six decimals and "."); read
// with "," or "." as decimal separator.
//
// The writers never produce text their readers refuse: a value that is not
// finite is written as 0. The strict readers (parse*) take the whole text or
// nothing and never throw; what counts as "text where a number belongs" is
// decided here, once, for the document reader's checks.

#include "model/cmyk_color.h"
#include "model/point.h"
#include "model/range.h"
#include "model/uint256.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trv::native {

// "%f" of value, or more decimals where six do not give the value back
// exactly; 0.000000 for a value that is not finite. The texts are plain
// ASCII.
std::string formatDouble(double value);
std::string formatInteger(std::int64_t value);
std::string formatUnsigned(std::uint64_t value);
// "min x;max x;min y;max y".
std::string formatRange(const tvRange& r);
// "x;y".
std::string formatPoint(const tvPoint& p);
// "set;c;m;y;k"; the contour flag is not part of it.
std::string formatColor(const CMYK_color& c);
std::string formatMask(const UInt256& value);

// An attribute text as plain ASCII into buf (at most size - 1 characters,
// zero-terminated). False when the text is longer or holds other
// characters: such a text is never a number.
bool toAscii(const wxString& text, char* buf, std::size_t size);
// The same test for a UTF-8 attribute text (as a streamed reader has it):
// true when toAscii would take it into a buffer of the readers' size.
bool plainAscii(std::string_view text);

// The whole text as a finite number; "," and "." both act as the decimal
// point; surrounding blanks are allowed, thousands separators are not. An
// empty text is 0. No value for anything else.
std::optional<double> parseDouble(std::string_view text);
// The whole text as a base-10 integer with optional sign; empty text is 0.
std::optional<std::int64_t> parseInteger(std::string_view text);
// A group or combine level: written as an integer, read as a number (older
// files hold "2.000000") and truncated; no value when it does not fit 64 bits.
std::optional<std::int64_t> parseLevel(std::string_view text);
// ";"-separated fields, each read by parseDouble (range: 4 fields, point:
// 2); missing fields are 0, surplus fields make the text unreadable.
std::optional<tvRange> parseRange(std::string_view text);
std::optional<tvPoint> parsePoint(std::string_view text);
// Five integer fields (set flag, c, m, y, k); missing fields are 0.
std::optional<CMYK_color> parseColor(std::string_view text);
// Decimal digits; empty text is 0; 2^256 and above, or any other character,
// no value.
std::optional<UInt256> parseMask(std::string_view text);

// The same for attribute texts (false when the text is not readable).
bool readDouble(const wxString& text, double& out);
bool readInteger(const wxString& text, std::int64_t& out);
bool readLevel(const wxString& text, std::int64_t& out);
bool readRange(const wxString& text, tvRange& out);
bool readPoint(const wxString& text, tvPoint& out);
bool readColor(const wxString& text, CMYK_color& out);
bool readMask(const wxString& text, UInt256& out);

} // namespace trv::native
