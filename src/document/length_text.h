#pragma once
// A length for a message to the user: in the document's display unit, with
// that unit's decimals and name ("1000.00 mm", "39.3701 inch").

#include "document/trelvic.h"

#include <wx/string.h>

namespace trv {

inline wxString lengthText(const cTrelvic& doc, double mm)
{
    return wxString::Format("%.*f %s", doc.getDecimals(), doc.convertToUnit(mm), doc.getUnitString());
}

} // namespace trv
