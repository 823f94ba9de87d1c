#pragma once
// Length and percentage fields of the dialogs, addressed by window id
// through the document's control values: lengths are millimetres in the
// program and the display unit in the field ("12.50 mm"), percentages are
// shown with " %" and never converted. Reading takes the number of the
// field ("," or "." as the decimal mark), a length in the unit typed after
// it ("10 cm", "3.5 in", "100mm" whatever the display unit), otherwise the
// leading number ("%" after a percentage ignored); an empty field, text
// without a number and a missing window read 0, never a value that is not
// finite. What a dialog takes from a field the
// user typed into goes through holdsNumber first, so that such a text is
// refused with the reason instead of being read as 0.
//
// Main thread only.

#include "widgets/shown_numbers.h"

#include <wx/string.h>

#include <initializer_list>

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

// How a field's number is typed.
enum class TypedKind {
    Length,  // with or without the display unit after it ("12,5", "12.5 mm", "0.5 \"", "0.5 in")
    Percent, // with or without "%" after it
    Whole,   // a whole number, nothing after it
};

// Whether the field with that id holds a number as the user typed it: its
// whole text is one number (readTypedLength, readTypedNumber,
// readTypedInteger), never empty, "abc", "12abc", "1e400" or a number in a
// unit the field does not take ("10 cm" as a percentage or a count; a
// length field takes mm, cm and inches and reads each in its unit). When it
// does not, the user is told what was typed (an empty field, and a unit
// the field does not take, in words of their own) and the field gets
// the focus with its text selected, so that what a dialog would store,
// send or move is left as it was. A field the user has not typed into since
// the program wrote it passes (a percentage the dialog could not work out
// stays empty), and so does a window that is no text field: spin controls
// show their held value again in place of a text that holds no number.
// refusal: a text of the dialog's own words for every refused text, "%s"
// the text typed (0: the common words).
bool holdsNumber(const cTrelvic& doc, long id, TypedKind kind = TypedKind::Length, long refusal = 0);
// The same test without a word, for a field that acts while it is typed in
// (what passes above passes here).
bool isTypedNumber(const cTrelvic& doc, long id, TypedKind kind = TypedKind::Length);
// What holdsNumber tells for a text typed into a field of that kind (the
// common words), for a dialog that gathers its refusals into one message.
wxString notANumberText(const cTrelvic& doc, const wxString& typed, TypedKind kind = TypedKind::Length);
// holdsNumber for each id in turn, up to the first that does not (only it
// is told).
bool holdNumbers(const cTrelvic& doc, std::initializer_list<long> ids, TypedKind kind = TypedKind::Length,
                 long refusal = 0);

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
