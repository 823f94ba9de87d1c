#pragma once
// Length and percentage fields of the dialogs, addressed by window id
// through the document's control values: lengths are millimetres in the
// program and the display unit in the field ("12.50 mm"), percentages are
// shown with " %" and never converted. Reading takes the leading number of
// the field ("," or "." as the decimal mark, a unit or "%" after it
// ignored); an empty field, text without a number and a missing window read
// 0, never a value that is not finite.
//
// Main thread only.

namespace trv {

class cTrelvic;

namespace dialogs {

double readLength(const cTrelvic& doc, long id);
double readPercent(const cTrelvic& doc, long id);
// A value that is not finite is not written: the field keeps its text.
void writeLength(const cTrelvic& doc, long id, double mm);
void writePercent(const cTrelvic& doc, long id, double percent);

} // namespace dialogs
} // namespace trv
