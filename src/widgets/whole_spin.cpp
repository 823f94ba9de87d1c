/*
 * Gives the platform layer a test for whether a spin control's text, passed as UTF-8, is a whole
 * number.
 */
#include "widgets/whole_spin.h"

#include "platform/spin_text.h"
#include "widgets/number_text.h"

#include <wx/spinctrl.h>

namespace trv {

void keepValueWithoutNumber(wxSpinCtrl& spin)
{
    platform::keepSpinValueWithoutNumber(spin.GetHandle(), [](const char* utf8) {
        return readTypedInteger(wxString::FromUTF8(utf8)).has_value();
    });
}

} // namespace trv
