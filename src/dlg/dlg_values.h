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

#include <map>

namespace trv {

class cTrelvic;

namespace dialogs {

double readLength(const cTrelvic& doc, long id);
double readPercent(const cTrelvic& doc, long id);
// A value that is not finite is not written: the field keeps its text.
void writeLength(const cTrelvic& doc, long id, double mm);
void writePercent(const cTrelvic& doc, long id, double percent);

// The numbers a dialog put into its fields, each with what the field read
// back right after it was filled. A field shows a length rounded to the
// display unit's decimals, a spin control clamps to its range and step, so
// reading a field back can give another number than the one stored: kept()
// gives the stored number while the field still reads what it read when it
// was filled, and what the field reads now once the user changed it.
class ShownNumbers {
public:
    void remember(long id, double given, double readBack) { shown[id] = Shown{given, readBack}; }
    // A whole number written into a spin control that then shows `shown`:
    // 0 ("not set", below every control's minimum) is kept while the control
    // is left alone; any other number the control cannot show lies outside
    // the cutter's range, and the control's own value is taken.
    void rememberWhole(long id, long given, long shown) { remember(id, given == 0 ? 0 : shown, shown); }
    // Whether a field that reads now differs from when it was filled (a
    // field never filled counts as changed).
    bool isChanged(long id, double now) const;
    double kept(long id, double now) const { return isChanged(id, now) ? now : shown.at(id).given; }

private:
    struct Shown {
        double given;
        double readBack;
    };
    std::map<long, Shown> shown;
};

// ShownNumbers for the length fields of one dialog (readLength, writeLength).
class ShownLengths {
public:
    explicit ShownLengths(const cTrelvic& doc) : doc(doc) {}
    // Writes mm into the field and remembers it.
    void show(long id, double mm);
    double read(long id) const { return numbers.kept(id, readLength(doc, id)); }
    bool isChanged(long id) const { return numbers.isChanged(id, readLength(doc, id)); }

private:
    const cTrelvic& doc;
    ShownNumbers numbers;
};

} // namespace dialogs
} // namespace trv
