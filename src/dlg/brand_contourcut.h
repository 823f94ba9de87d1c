#pragma once
// What the brand contour-cut dialogs share (GCC, Graphtec): their keys of
// config.xml, their field rows, and the cut itself — the brand's prologue
// written raw on the job's opened port, then an ordinary cut of the whole
// design on that connection (weed frame off, one copy, one lap, origin 0,
// the document's image scale). The cutter reads the printed marks itself.
//
// Main thread only; the cut runs synchronously in the caller. Port errors
// are told by the job (text 33); nothing here reports them again.

#include <wx/string.h>

#include <functional>
#include <initializer_list>
#include <string>

class WXDLLIMPEXP_FWD_AUI wxAuiManager;
class WXDLLIMPEXP_FWD_CORE wxSizer;
class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

class cCut;
class cTrelvic;
class xml;

namespace dialogs {

// Opens config.xml into store with the cursor inside "Config"; false (the
// store unusable, nothing told) when the file is missing or unreadable.
bool openConfigKeys(const cTrelvic& doc, xml& store);
// Opens config.xml again, lets write set the keys inside "Config" and saves
// the file atomically. A file that cannot be read or written is told with
// the failed-save text and left as it was; the result is then false.
bool saveConfigKeys(const cTrelvic& doc, const std::function<void(xml&)>& write);

// A whole-number field: its leading number, 0 for none, limited to int
// (the dialogs refuse a field that is no whole number before they read it).
int readWhole(const cTrelvic& doc, long id);

// One row of a three-column grid: a label, a right-aligned text field and
// the text after it (a unit label, set to the unit text by showUnit).
void addFieldRow(wxWindow* parent, wxSizer* grid, const wxString& label, int fieldId, int afterId,
                 const wxString& after = wxS("mm"), int labelId = wxID_ANY);
// The document's unit text in the unit labels of the dialog.
void showUnit(const cTrelvic& doc, wxWindow* dialog, std::initializer_list<int> labelIds);

// Docks a brand dialog's panes: panel as the centre pane "Summa OPOS",
// 560 wide, and help (when not null) as the pane "help" on the right, fixed
// at 260; then updates the manager.
void addBrandPanes(wxAuiManager& aui, wxWindow* panel, wxWindow* help);

// Sets the job up as an ordinary cut, writes prologue raw on the job's
// driver (opening its port and sending the definition's start command
// first), runs the job and ends the port (closeHeldPort). A job
// that would cut nothing is refused first, with the reason told, and
// nothing is sent. True when the job reached the cutter: not after a
// refusal, a failed port or a stop.
bool runMarkedCut(cTrelvic& doc, cCut& job, const std::string& prologue);

} // namespace dialogs
} // namespace trv
