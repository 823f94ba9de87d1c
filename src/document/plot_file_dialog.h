#pragma once
// trv::cPlotFileDialog: the plot file of a "write to file" port (the quick
// plot-file cut, the barcode plot file), chosen in the program's save dialog
// (cTrelvic::chooseSaveFile), so that a name typed without ".plt" is saved
// with it.
//
// Main thread only: asked on another thread it answers "cancelled".

#include "device/com.h"

namespace trv {

class cTrelvic;

class cPlotFileDialog final : public Com::PlotFileChooser {
public:
    // The filter of the dialog: plot files, the ".plt" a name gets.
    static constexpr const char* kFilter = "plt (*.plt) |*.plt";

    // document: its dialog, texts and questions; it must outlive this.
    explicit cPlotFileDialog(cTrelvic& document) : m_document(document) {}
    bool choosePlotFile(wxString& path) override;

private:
    cTrelvic& m_document;
};

} // namespace trv
