#include "app/gui.h"

#include "document/trelvic.h"
#include "model/xml.h"
#include "workarea/work_area.h"

#include <wx/menu.h>
#include <wx/sizer.h>

namespace trv {

cGui::cGui(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
           long style, cTrelvic* document)
    : wxFrame(parent, id, title, pos, size, style), doc(document)
{
    workArea = new tvWorkArea(this, wxID_ANY, doc);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(workArea, 1, wxEXPAND);
    SetSizer(sizer);
    createMenuBar();
    Bind(wxEVT_CLOSE_WINDOW, &cGui::OnClose, this);
}

DocumentFrame* cGui::createMainFrame(cTrelvic& doc)
{
    return new cGui(nullptr, cTrelvic::MAIN_FRAME_ID, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN, &doc);
}

DocumentCanvas* cGui::getCanvas()
{
    return workArea;
}

void cGui::refreshLayout()
{
    Layout();
    Refresh();
    if (workArea)
        workArea->SetFocus();
}

void cGui::createMenuBar()
{
    auto* file = new wxMenu;
    xml store;
    store.open(doc ? doc->getConfigPath() : wxString());
    store.traverse(wxS("Config"), wxS(""), wxS(""));
    for (int i = 0; i < 5; ++i) {
        wxString entry;
        store.get(wxString::Format("RecFile%d", i + 1), entry);
        if (!entry.empty())
            file->Append(wxID_FILE1 + i, entry);
    }
    store.close();
    file->Append(wxID_EXIT);
    auto* bar = new wxMenuBar;
    bar->Append(file, wxS("&File"));
    // SetMenuBar deletes the previous bar.
    SetMenuBar(bar);
}

void cGui::OnClose(wxCloseEvent&)
{
    // The document learns of this through its weak reference to the frame.
    Destroy();
}

} // namespace trv
