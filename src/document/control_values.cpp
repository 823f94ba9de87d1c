// The document's control values by window id: the rules of the main frame,
// the side panel and the main program's dialogs, built on the shared
// control-value functions of widgets/window_values.h.

#include "document/trelvic.h"

#include "widgets/window_values.h"

namespace trv {

namespace {
ControlRules documentRules(const cTrelvic& doc)
{
    ControlRules rules;
    rules.owner = ControlOwner::Document;
    rules.metricsType = doc.getMetricsType();
    rules.decimals = doc.getDecimals();
    rules.unitSuffix = doc.getUnitString();
    return rules;
}
} // namespace

wxAny cTrelvic::get(long id, int type, bool convert) const
{
    return getControlValue(id, type, convert, documentRules(*this));
}

void cTrelvic::set(long id, const wxAny& value, int type, bool convert) const
{
    setControlValue(id, value, type, convert, documentRules(*this));
}

void cTrelvic::enable(long id, bool on) const
{
    enableControl(id, on);
}

void cTrelvic::show(long id, bool on) const
{
    showControl(id, on);
}

} // namespace trv
