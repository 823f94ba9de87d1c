#include "dlg/dlg_cutinnerfirst.h"

#include "document/trelvic.h"
#include "widgets/unit_spin_ctrl.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace trv::dialogs {

dlg_cutinnerfirst::dlg_cutinnerfirst(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style, cTrelvic* doc)
    : wxDialog(parent, id, title, pos, size, style), document(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, document->_TR(TEXT_FEED_LENGTH)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    // Up to 100 m of material, in the display unit.
    length = new tvUnitSpinCtrl(this, wxID_ANY, document->getUnitString(), 0.0,
                                document->convertToUnit(100000.0), 0.0, 1.0, document->getDecimals());
    row->Add(length, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, FromDIP(10));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(top);
}

double dlg_cutinnerfirst::getFeedLength() const
{
    return std::max(0.0, document->convertFromUnit(length->getValue()));
}

void dlg_cutinnerfirst::setFeedLength(double mm)
{
    length->setValue(std::isfinite(mm) && mm > 0 ? document->convertToUnit(mm) : 0.0);
}

} // namespace trv::dialogs
