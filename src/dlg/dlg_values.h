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

#include "widgets/shown_numbers.h"

namespace trv {

class cTrelvic;

namespace dialogs {

double readLength(const cTrelvic& doc, long id);
double readPercent(const cTrelvic& doc, long id);
// A value that is not finite is not written: the field keeps its text.
void writeLength(const cTrelvic& doc, long id, double mm);
void writePercent(const cTrelvic& doc, long id, double percent);

// A length field filled with writeLength and remembered in numbers, and
// read back through it: the number given while the field is left alone.
void showLength(const cTrelvic& doc, ShownNumbers& numbers, long id, double mm);
double keptLength(const cTrelvic& doc, const ShownNumbers& numbers, long id);

// ShownNumbers for the length fields of one dialog (readLength, writeLength).
class ShownLengths {
public:
    explicit ShownLengths(const cTrelvic& doc) : doc(doc) {}
    // Writes mm into the field and remembers it.
    void show(long id, double mm) { showLength(doc, numbers, id, mm); }
    double read(long id) const { return keptLength(doc, numbers, id); }
    bool isChanged(long id) const { return numbers.isChanged(id, readLength(doc, id)); }

private:
    const cTrelvic& doc;
    ShownNumbers numbers;
};

} // namespace dialogs
} // namespace trv
