// Fuzz target for the reading of typed numbers: any text, in any encoding
// the field could hand over, gives no number or a finite one, and a finite
// number formatted again reads back the same way.

#include "widgets/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    for (auto mark : {trv::DecimalMark::PointOrComma, trv::DecimalMark::PointOnly}) {
        const auto number = trv::readLeadingNumber(text, mark);
        if (number && !std::isfinite(*number))
            std::abort();
        if (const auto mm = trv::readTypedLength(text, 25.4, mark); mm && !std::isfinite(*mm))
            std::abort();
        if (number) {
            const wxString shown = trv::formatFixed(*number, 4);
            const auto again = trv::readLeadingNumber(shown, trv::DecimalMark::PointOnly);
            if (!again || std::fabs(*again - *number) > 0.5e-4 * (1.0 + 1e-9) + std::fabs(*number) * 1e-15)
                std::abort();
        }
    }
    (void)trv::readLeadingInteger(text);
    return 0;
}
