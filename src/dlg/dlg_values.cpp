#include "dlg/dlg_values.h"

#include "document/trelvic.h"
#include "widgets/window_values.h"

#include <cmath>

namespace trv::dialogs {

namespace {
double numberOf(const wxAny& value)
{
    double number = 0.0;
    if (value.GetAs(&number) && std::isfinite(number))
        return number;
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
