#include "dlg/dlg_jog.h"

#include "device/driver.h"
#include "document/trelvic.h"
#include "widgets/spin_ctrl_double.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_jog, wxDialog);

namespace {
constexpr long kTextOk = 81;
constexpr long kTextCancel = 79;
constexpr double kMaxTravel = 100000.0; // mm; beyond every cutter's media
} // namespace

dlg_jog::dlg_jog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc, cDriver* headDriver)
    : wxDialog(parent, id, title, pos, size, style), document(doc), driver(headDriver)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    info = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(info, 0, wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    auto addField = [&](long label) {
        grid->Add(new wxStaticText(this, wxID_ANY, document->_TR(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        tvSpinCtrlDouble* field = createSpinCtrlDouble(this, wxID_ANY, -kMaxTravel, kMaxTravel, 1.0);
        field->setSuffix(document->getUnitString());
        field->setDigits(document->getDecimals());
        field->Bind(wxEVT_SPINCTRLDOUBLE, &dlg_jog::OnFieldEntered, this);
        grid->Add(field, 0, wxALL, 3);
        return field;
    };
    fieldX = addField(TEXT_POSITION_X);
    fieldY = addField(TEXT_POSITION_Y);
    top->Add(grid, 0, wxALL, 2);
    top->Add(new wxStaticText(this, wxID_ANY, document->_TR(TEXT_ARROWS_NOT_AVAILABLE)), 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, document->_TR(kTextOk));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 2);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_CANCEL, document->_TR(kTextCancel)), 0, wxALL, 2);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &dlg_jog::OnButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &dlg_jog::OnButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &dlg_jog::OnClose, this);
    SetEscapeId(wxID_NONE); // Escape goes through OnClose's result, not wxID_CANCEL
}

tvPoint dlg_jog::getPosition() const
{
    return tvPoint(document->convertFromUnit(fieldX->getValue()), document->convertFromUnit(fieldY->getValue()));
}

void dlg_jog::setPosition(double x, double y)
{
    fieldX->setValue(document->convertToUnit(x));
    fieldY->setValue(document->convertToUnit(y));
    if (driver)
        driver->moveTo(x, y);
}

void dlg_jog::setInfoText(const wxString& text)
{
    info->SetLabel(text);
    Fit();
}

void dlg_jog::OnFieldEntered(wxCommandEvent&)
{
    const tvPoint p = getPosition();
    if (driver)
        driver->moveTo(p.x, p.y);
}

void dlg_jog::OnButton(wxCommandEvent& event)
{
    EndModal(event.GetId() == wxID_OK ? 1 : 0);
}

void dlg_jog::OnClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

} // namespace trv::dialogs
