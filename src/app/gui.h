#pragma once
// trv::cGui: the main frame of the program. It holds the work area and (with
// the application shell) the menus, tool bars and side panel; the document
// calls it through DocumentFrame after it has changed something.
//
// Today it carries what the document's start-up, shut-down and recent-file
// list rely on; the rest of the shell joins it later. Main thread only. The
// toolkit owns the frame: closing it destroys it (Destroy, never delete), and
// the document notices through its weak reference.

#include "document/document_frame.h"

#include <wx/frame.h>

namespace trv {

class cTrelvic;
class tvWorkArea;

class cGui : public wxFrame, public DocumentFrame {
public:
    // The frame is not shown by construction. doc is not owned.
    cGui(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
         long style, cTrelvic* doc);

    // The factory the application start-up hands to the document: the main
    // frame with no parent, id 1539, an empty title and the default frame
    // style without clipping of children.
    static DocumentFrame* createMainFrame(cTrelvic& doc);

    cGui* getGui() override { return this; }
    wxWindow* getWindow() override { return this; }
    tvWorkArea* getWorkArea() override { return workArea; }
    DocumentCanvas* getCanvas() override;

    void refreshSizePanel() override {}
    void refreshTilePanel() override {}
    void refreshCutterPanel() override {}
    void loadInlineHelpPage(const wxString& page) override { inlineHelpPage = page; }
    void refreshLayout() override;
    // A File menu whose recent-file entries (ids wxID_FILE1..wxID_FILE5)
    // are RecFile1..RecFile5 of config.xml as they are now.
    void createMenuBar() override;

    wxString getInlineHelpPage() const { return inlineHelpPage; }
    cTrelvic* getDocument() const { return doc; }

private:
    void OnClose(wxCloseEvent& event);

    cTrelvic* doc;
    tvWorkArea* workArea = nullptr;
    wxString inlineHelpPage;
};

} // namespace trv
