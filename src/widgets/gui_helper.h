#pragma once
// trv::cGuiHelper: the document's text, unit and control-value services for
// windows that have no document: dialogs of the main program that stand on
// their own, the spooler's setup dialogs and the plug-ins' setup and
// attribute panels. Each of these deliverables compiles its own copy from
// this source; the build chooses the copy:
//
//   main program (no definition)  reads MetricsType and Language from
//       config.xml; combo boxes are neither read nor written; a check box
//       written with WRITE_TEXT takes the text as its label.
//   TRV_GUIHELPER_FOR_SPOOLER     reads nothing (English, millimetres);
//       numbers are read with "." only and never converted, written with two
//       decimals and no unit; labels of static texts and collapsible panes
//       are written as texts; no isEnabled.
//   TRV_GUIHELPER_FOR_PLUGIN      as the main program, but combo boxes are
//       read and written as the document does, and pictures of res.pkg are
//       available (getBitmapResource).
//
// In every copy, unlike the document: tool bars and directory pickers are
// not handled; writing the text "null" with WRITE_TEXT empties a text field;
// lengths are written into text fields without a unit; the inch unit is
// spelled "inch"; static texts are written (by text number, or as text in
// the spooler) and collapsible panes too. See widgets/window_values.h for the
// codes and the shared rules.
//
// The helper keeps what it read when it was made: a later change of language
// or unit does not reach it. The window that makes it owns it.
//
// Main thread only.

#include <wx/any.h>
#include <wx/string.h>

#include <vector>

#if defined(TRV_GUIHELPER_FOR_SPOOLER) && defined(TRV_GUIHELPER_FOR_PLUGIN)
#error "build the dialog helper for one deliverable at a time"
#endif

#if defined(TRV_GUIHELPER_FOR_PLUGIN)
class WXDLLIMPEXP_FWD_CORE wxBitmap;
#endif

namespace trv {

class cGuiHelper {
public:
    // Reads the settings (not in the spooler) and loads the texts of the
    // language from res.pkg in the resource folder; the English file when
    // the language has none. Missing or broken files: millimetres, English,
    // and without any translation file one empty text (every other number
    // shows "-"). Nothing is written back and nothing is shown.
    cGuiHelper();

    // Lengths: millimetres <-> the display unit (millimetres for any unit
    // number other than 1 and 2).
    double convertToUnit(double mm) const;
    double convertFromUnit(double value) const;
    // "mm", "cm" or "inch".
    wxString getUnitString() const;
    int getMetricsType() const { return metricsType; }
    int getDecimals() const { return decimals; }
    // The language whose texts were loaded.
    wxString getLanguage() const { return language; }

    // The control with that window id, read with a read code (ReadCode) or
    // written with a write code (WriteCode); convert asks for millimetres.
    // No control: get yields the integer 0 and set does nothing.
    wxAny get(long id, int type, bool convert) const;
    void set(long id, const wxAny& value, int type, bool convert) const;

    // The text with that number; "-" for a number the list lacks.
    wxString _TR(long id) const;
    const std::vector<wxString>& getTranslations() const { return translations; }

    void enable(long id, bool on) const;
    void show(long id, bool on) const;
#if !defined(TRV_GUIHELPER_FOR_SPOOLER)
    // True when a window with that id exists and is enabled (its parents
    // too); false without one.
    bool isEnabled(long id) const;
#endif

    // A modal OK message box with text number id, centred, no parent.
    void MessageBox(int id) const;

#if defined(TRV_GUIHELPER_FOR_PLUGIN)
    // A PNG of res.pkg's "gfx" folder (in subfolder folder when not empty);
    // wxNullBitmap when there is none or it is no PNG.
    wxBitmap getBitmapResource(const wxString& folder, const wxString& name) const;
#endif

private:
    void loadTranslations();

    int metricsType = 0;
    int decimals = 2;
    std::vector<wxString> translations;
    wxString language;
};

} // namespace trv
