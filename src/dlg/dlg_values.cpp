#include "dlg/dlg_values.h"

#include "document/metrics_type.h"
#include "document/trelvic.h"
#include "widgets/number_text.h"
#include "widgets/window_values.h"

#include <wx/textctrl.h>

#include <cmath>

namespace trv::dialogs {

namespace {
constexpr long kTextNotANumber = 1220; // "%s": the text typed
constexpr long kTextNoNumber = 1221;
// "%s" the text typed, then the field's unit twice.
constexpr long kTextUnitNotTaken = 1226;
// "%s": the text typed.
constexpr long kTextUnitInAWholeNumber = 1227;

bool isNumber(const cTrelvic& doc, const wxString& text, TypedKind kind)
{
    switch (kind) {
    case TypedKind::Whole: return readTypedInteger(text).has_value();
    case TypedKind::Percent: return readTypedNumber(text, {wxS("%")}).has_value();
    case TypedKind::Length: break;
    }
    // In the unit typed after it, as the fields are read.
    return readTypedLength(text, metricsFactor(doc.getMetricsType())).has_value();
}

// The unit a field of that kind takes, as the user types it.
wxString unitOf(const cTrelvic& doc, TypedKind kind)
{
    if (kind == TypedKind::Percent)
        return wxS("%");
    return doc.getMetricsType() == METRICS_INCH ? wxString(wxS("in")) : doc.getUnitString();
}

// The text field with that id when the user typed into it since the
// program last wrote it; null otherwise (what the program wrote is its own
// number, or no number where it had none to show).
wxTextCtrl* typedField(long id)
{
    auto* field = dynamic_cast<wxTextCtrl*>(findControl(id));
    return field && field->IsModified() ? field : nullptr;
}

double numberOf(const wxAny& value)
{
    double number = 0.0;
    // + 0.0: "-0" is 0, never a negative zero in a settings file.
    if (value.GetAs(&number) && std::isfinite(number))
        return number + 0.0;
    return 0.0;
}
} // namespace

double readLength(const cTrelvic& doc, long id)
{
    return numberOf(doc.get(id, READ_REAL, true));
}

double readPercent(const cTrelvic& doc, long id)
{
    return numberOf(doc.get(id, READ_PERCENT, false));
}

void writeLength(const cTrelvic& doc, long id, double mm)
{
    if (std::isfinite(mm))
        doc.set(id, wxAny(mm), WRITE_LENGTH, true);
}

void writePercent(const cTrelvic& doc, long id, double percent)
{
    if (std::isfinite(percent))
        doc.set(id, wxAny(percent), WRITE_PERCENT, false);
}

wxString notANumberText(const cTrelvic& doc, const wxString& typed, TypedKind kind)
{
    // A number in a unit the field does not take is told by the field's
    // unit: it is a number, only not one the field can take.
    if (isNumberWithUnit(typed)) {
        if (kind == TypedKind::Whole)
            return wxString::Format(doc._TR(kTextUnitInAWholeNumber), typed);
        const wxString unit = unitOf(doc, kind);
        return wxString::Format(doc._TR(kTextUnitNotTaken), typed, unit, unit);
    }
    wxString text = doc._TR(typed.Strip(wxString::both).empty() ? kTextNoNumber : kTextNotANumber);
    text.Replace(wxS("%s"), typed, false);
    return text;
}

bool isTypedNumber(const cTrelvic& doc, long id, TypedKind kind)
{
    wxTextCtrl* field = typedField(id);
    return !field || isNumber(doc, field->GetValue(), kind);
}

bool holdsNumber(const cTrelvic& doc, long id, TypedKind kind, long refusal)
{
    wxTextCtrl* field = typedField(id);
    if (!field)
        return true;
    const wxString typed = field->GetValue();
    if (isNumber(doc, typed, kind))
        return true;
    wxString text = notANumberText(doc, typed, kind);
    if (refusal) {
        text = doc._TR(refusal);
        text.Replace(wxS("%s"), typed, false);
    }
    field->SetFocus();
    field->SelectAll();
    doc.notifyUser(text);
    return false;
}

bool holdNumbers(const cTrelvic& doc, std::initializer_list<long> ids, TypedKind kind, long refusal)
{
    for (long id : ids)
        if (!holdsNumber(doc, id, kind, refusal))
            return false;
    return true;
}

void showLength(const cTrelvic& doc, ShownNumbers& numbers, long id, double mm)
{
    writeLength(doc, id, mm);
    numbers.remember(id, mm, readLength(doc, id));
}

double keptLength(const cTrelvic& doc, const ShownNumbers& numbers, long id)
{
    return numbers.kept(id, readLength(doc, id));
}

} // namespace trv::dialogs
