#pragma once
// What the control-value tests share: one shown frame per test holding a
// control of each kind the get and set by window id know, made on demand
// with a chosen window id; a plain-text account of a wxAny and of what a
// control shows, so that a table row states its expectation as text and a
// failure prints expected and actual side by side.

#include "widgets/unit_spin_ctrl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <charconv>
#include <ostream>
#include <string>

namespace trv::test {

enum class Kind {
    Text,
    Spin,
    UnitSpin,
    RealSpin,
    Choice,
    Combo,
    Check,
    ToolBar,
    Radio,
    Slider,
    DirPicker,       // with its text field
    DirPickerNoText, // the native button alone
    Button,
    StaticText,
    Pane,
    Missing, // no control with the id at all
};

inline const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Text: return "Text";
    case Kind::Spin: return "Spin";
    case Kind::UnitSpin: return "UnitSpin";
    case Kind::RealSpin: return "RealSpin";
    case Kind::Choice: return "Choice";
    case Kind::Combo: return "Combo";
    case Kind::Check: return "Check";
    case Kind::ToolBar: return "ToolBar";
    case Kind::Radio: return "Radio";
    case Kind::Slider: return "Slider";
    case Kind::DirPicker: return "DirPicker";
    case Kind::DirPickerNoText: return "DirPickerNoText";
    case Kind::Button: return "Button";
    case Kind::StaticText: return "StaticText";
    case Kind::Pane: return "Pane";
    case Kind::Missing: return "Missing";
    }
    return "?";
}

// "empty", "int 12", "real 12.5", "bool 1", "text abc".
inline std::string describe(const wxAny& v)
{
    if (v.IsNull())
        return "empty";
    if (v.CheckType<bool>())
        return std::string("bool ") + (v.As<bool>() ? "1" : "0");
    if (v.CheckType<long>())
        return "int " + std::to_string(v.As<long>());
    if (v.CheckType<double>()) {
        // The shortest text that reads back as the same double, whatever the locale.
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.As<double>()).ptr;
        return "real " + std::string(buffer, end);
    }
    if (v.CheckType<wxString>())
        return "text " + std::string(v.As<wxString>().utf8_str());
    return "other";
}

// One top-level frame with a panel; controls are added to the panel.
class ControlFrame {
public:
    explicit ControlFrame(const wxString& title = wxS("controls"))
    {
        frame = new wxFrame(nullptr, wxID_ANY, title);
        panel = new wxPanel(frame, wxID_ANY);
        frame->Show();
    }

    // A control of the kind with the window id, in a known first state:
    // text "", spin 5 in 0..100, unit spin 0 mm (0..10000, 2 digits), real
    // spin 0 in 0..1000, choice and combo with the items 10, 25, 50 and
    // nothing selected, check box and tool unticked, radio button second of
    // its group (unselected), slider 10 in 0..100, directory pickers at /tmp,
    // button "Button", static text "Static", pane "Pane" (collapsed).
    wxWindow* add(Kind kind, long id)
    {
        const wxArrayString items = [] {
            wxArrayString a;
            a.Add(wxS("10"));
            a.Add(wxS("25"));
            a.Add(wxS("50"));
            return a;
        }();
        switch (kind) {
        case Kind::Text: return new wxTextCtrl(panel, id, wxString());
        case Kind::Spin:
            return new wxSpinCtrl(panel, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 5);
        case Kind::UnitSpin: return new tvUnitSpinCtrl(panel, id, wxS("mm"), 0.0, 10000.0, 0.0, 1.0, 2);
        case Kind::RealSpin:
            return new wxSpinCtrlDouble(panel, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                        0.0, 1000.0, 0.0, 0.01);
        case Kind::Choice: return new wxChoice(panel, id, wxDefaultPosition, wxDefaultSize, items);
        case Kind::Combo:
            return new wxComboBox(panel, id, wxString(), wxDefaultPosition, wxDefaultSize, items);
        case Kind::Check: return new wxCheckBox(panel, id, wxS("Check"));
        case Kind::ToolBar: {
            auto* bar = new wxToolBar(panel, id);
            bar->AddCheckTool(id, wxS("Tool"), wxBitmap(16, 16));
            bar->Realize();
            return bar;
        }
        case Kind::Radio: {
            new wxRadioButton(panel, wxID_ANY, wxS("First"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
            return new wxRadioButton(panel, id, wxS("Second"));
        }
        case Kind::Slider: return new wxSlider(panel, id, 10, 0, 100);
        case Kind::DirPicker:
            return new wxDirPickerCtrl(panel, id, wxS("/tmp"), wxS("Folder"), wxDefaultPosition, wxDefaultSize,
                                       wxDIRP_USE_TEXTCTRL);
        case Kind::DirPickerNoText:
            return new wxDirPickerCtrl(panel, id, wxS("/tmp"), wxS("Folder"), wxDefaultPosition, wxDefaultSize, 0);
        case Kind::Button: return new wxButton(panel, id, wxS("Button"));
        case Kind::StaticText: return new wxStaticText(panel, id, wxS("Static"));
        case Kind::Pane: return new wxCollapsiblePane(panel, id, wxS("Pane"));
        case Kind::Missing: return nullptr;
        }
        return nullptr;
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// What a control shows, as one text: a field's text; "#index text" for
// lists (the combo box's edit text); the number of a spin control or slider;
// "1"/"0" for switches; a label; "collapsed" or "expanded".
inline std::string shown(wxWindow* w)
{
    auto u = [](const wxString& s) { return std::string(s.utf8_str()); };
    if (!w)
        return "none";
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        return u(t->GetValue());
    if (auto* s = dynamic_cast<wxSpinCtrl*>(w))
        return std::to_string(s->GetValue());
    if (auto* s = dynamic_cast<tvUnitSpinCtrl*>(w))
        return u(s->getText());
    if (auto* s = dynamic_cast<wxSpinCtrlDouble*>(w))
        return u(wxString::Format("%.4f", s->GetValue()));
    if (auto* c = dynamic_cast<wxComboBox*>(w))
        return "#" + std::to_string(c->GetSelection()) + " " + u(c->GetValue());
    if (auto* c = dynamic_cast<wxChoice*>(w))
        return "#" + std::to_string(c->GetSelection()) + " " + u(c->GetStringSelection());
    if (auto* c = dynamic_cast<wxCheckBox*>(w))
        return (c->IsChecked() ? "1 " : "0 ") + u(c->GetLabel());
    if (auto* b = dynamic_cast<wxToolBar*>(w))
        return b->GetToolState(b->GetId()) ? "1" : "0";
    if (auto* r = dynamic_cast<wxRadioButton*>(w))
        return r->GetValue() ? "1" : "0";
    if (auto* s = dynamic_cast<wxSlider*>(w))
        return std::to_string(s->GetValue());
    if (auto* p = dynamic_cast<wxDirPickerCtrl*>(w))
        return p->GetTextCtrl() ? u(p->GetTextCtrl()->GetValue()) : u(p->GetPath());
    if (auto* b = dynamic_cast<wxButton*>(w))
        return u(b->GetLabel());
    if (auto* s = dynamic_cast<wxStaticText*>(w))
        return u(s->GetLabel());
    // (The toolkit's native pane cannot give its label back.)
    if (auto* p = dynamic_cast<wxCollapsiblePaneBase*>(w))
        return p->IsCollapsed() ? "collapsed" : "expanded";
    return "?";
}

// Prepares a control for a read: puts text into a field (typed, for the
// unit spin control: not committed), selects an index of a list, ticks a
// switch, sets a number. An empty preparation leaves the first state.
inline void prepare(wxWindow* w, const std::string& how)
{
    if (!w || how.empty())
        return;
    const wxString text = wxString::FromUTF8(how);
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        t->ChangeValue(text);
    else if (auto* s = dynamic_cast<tvUnitSpinCtrl*>(w))
        s->getTextCtrl()->ChangeValue(text);
    else if (auto* c = dynamic_cast<wxComboBox*>(w)) {
        if (how[0] == '#')
            c->SetSelection(std::stoi(how.substr(1)));
        else
            c->ChangeValue(text);
    } else if (auto* c = dynamic_cast<wxChoice*>(w))
        c->SetSelection(std::stoi(how.substr(1)));
    else if (auto* c = dynamic_cast<wxCheckBox*>(w))
        c->SetValue(how == "1");
    else if (auto* b = dynamic_cast<wxToolBar*>(w))
        b->ToggleTool(b->GetId(), how == "1");
    else if (auto* r = dynamic_cast<wxRadioButton*>(w))
        r->SetValue(how == "1");
    else if (auto* s = dynamic_cast<wxSlider*>(w))
        s->SetValue(std::stoi(how));
    else if (auto* s = dynamic_cast<wxSpinCtrl*>(w))
        s->SetValue(std::stoi(how));
    else if (auto* s = dynamic_cast<wxSpinCtrlDouble*>(w))
        s->SetValue(std::stod(how));
    else if (auto* p = dynamic_cast<wxCollapsiblePaneBase*>(w))
        p->Collapse(how == "collapsed");
}

// Closes every top-level window left by a test and lets the toolkit delete it.
inline void closeAllWindows()
{
    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace trv::test
