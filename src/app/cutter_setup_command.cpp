// The frame's cutter setup command (menu item and side-panel button): opens
// the cutter setup and takes over what it saved.

#include "app/gui.h"

#include "dlg/dlg_plotter.h"
#include "document/trelvic.h"

namespace trv {

namespace {
constexpr long kTextCutterSetup = 255;
}

void cGui::OnSelectCutter(wxCommandEvent& /*event*/)
{
    saveConfig();
    auto* dialog = new dialogs::dlg_plotter(this, wxID_ANY, document->_TR(kTextCutterSetup), getDialogPosition(),
                                            wxDefaultSize, wxCAPTION | wxCLOSE_BOX, document);
    const FrameWatch frame(document);
    const int result = dialog->ShowModal();
    if (frame.closed())
        return; // the frame and its children go with the quit path
    loadConfig();
    if (result == 2) {
        // A new model: its abilities and media limits, the media it takes
        // (RollSizeX along the roll: the model's length; RollSizeY across:
        // its width) and the tile size that follows from them.
        loadDriverInfo();
        document->setRollSize(tvPoint(getMaxMediaLength(), getMaxMediaWidth()));
        document->setSegmSize(document->getTileSize());
        document->updateImageRange(true);
        document->updateAllLayers();
    }
    refreshSizeFields();
    refreshCutterPanel();
    refreshTilePanel();
    toolsToolBar = createToolsToolBar();
    updateTitle();
    createMenuBar();
    refreshLayout();
    dialog->Destroy();
}

} // namespace trv
