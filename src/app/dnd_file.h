#pragma once
// trv::DnDFile: the work area's drop target for files. A dropped file is
// opened like one chosen in the open dialog; of several only the first.
//
// The main frame makes one for its work area, which owns it from then on.
// Main thread only.

#include <wx/dnd.h>

namespace trv {

class cGui;

class DnDFile : public wxFileDropTarget {
public:
    // frame is not owned and outlives the drop target (the work area is its
    // child).
    explicit DnDFile(cGui* frame) : frame(frame) {}

    // Opens the first name with the document's open dispatch (any extension,
    // with progress); the rest are ignored. True in every case: the drop
    // has been taken, and a file that does not open has been reported by the
    // document.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    cGui* frame;
};

} // namespace trv
