#pragma once
// trv::dialogs::_cutSettings: the cut dialog's settings record, the 53 job
// settings the dialog shows, each named after its config.xml key under
// Config. The dialog fills it from config.xml when it opens, the controls
// read into it at every commit, and the record goes back to config.xml when
// the user applies or confirms: config.xml is how the real cutting job,
// made after the dialog has closed, receives what the dialog saved.
//
// Lengths are millimetres; the controls show them in the display unit.
// A plain value: loading and saving need no window and run on any thread,
// but the dialog only uses them on the main thread.

#include "model/point.h"

#include <wx/string.h>

namespace trv {

class cCut;
class xml;

namespace dialogs {

struct _cutSettings {
    // Not saved: the cutter, the port kind (5 = spooler) and the test cut's
    // roll-back, which other owners of config.xml keep.
    wxString PlotterName;
    wxString Manufacturer;
    int DeviceType = 0;
    double RollBackX = 0;
    // Force (g), speed and pen-up speed (cm/s) in the cutter's whole steps.
    int CutPressure = 0;
    int CutSpeed = 0;
    int CutUpSpeed = 0;
    int NumLapsPassMarken = 1;
    int NumLaps = 1;
    double TileDistance = 0;
    double PerfectCutLength = 0;
    bool UseSoftwareForceSpeed = false;
    bool OverridePouncing = false;
    double OverridePouncing_Down = 0;
    double OverridePouncing_Up = 0;
    bool WeedFrame = false;
    bool CutPage = false;
    bool StackTiles = false;
    bool SwitchOpenPathsLap = true;
    bool SortTiles = false;
    // Selection index of a two-entry choice; the jobs take it as a flag.
    int SortXY = 0;
    bool SortPaths = false;
    bool SortInnerObjectsFirst = false;
    bool SortByColor = false;
    bool SortZigZag = false;
    bool StepbyStepCutting = false;
    bool SimulateSlowfeeding = false;
    double PathOverlap = 0;
    double ExtraTestFeed = 0;
    bool UsePerfectCut = false;
    // x: StepByStepLength, y: StepByStepWidth.
    tvPoint StepByStep;
    double StepByStepOverlap = 0;
    bool UseStepByStepWidth = false;
    bool ShowFeedDialog = false;
    // A pen number from 1, or with 16 pens or more a mask of four tools.
    int Pen = 0;
    // Selection index of a two-entry choice; the jobs take it as a flag.
    int EndPosition = 0;
    // Empty: no cutter preset.
    wxString CutterPreset;
    double KnifeCompValue = 0;
    double WeedFrameDistance = 0;
    double MaxWeedFrameDistance = 0;
    bool ShowDirections = false;
    bool ShowPoints = false;
    bool ShowOffset = false;
    int AnimationSpeed = 0;
    bool Rotate90 = true;
    // Empty: no tool preset.
    wxString ToolPreset;
    wxString SpoolerTarget;
    // "Send now" or "On hold", in English whatever the interface language.
    wxString SpoolerStatus;
    wxString SpoolerIP;
    wxString SpoolerPort;
    bool PreviewAutozoom = false;
    bool PreviewBlack = false;

    // Reads every key from the Config element of the file at path over the
    // current values, through the store's rules: a missing file, element or
    // empty value leaves the value, "-" clears it. The lap counts are
    // bounded (boundLaps) and a spacing no cut takes keeps the value it had;
    // nothing else is checked.
    void load(const wxString& path);
    // Writes the 45 saved keys into the Config element of the file at path,
    // leaving every other element as it is, and replaces the file
    // atomically. A file that does not load, or has no Config element, is
    // not written over: false, and the reason is logged.
    bool save(const wxString& path) const;
    // The twelve tool values of a tool preset: read from the store's
    // cursor and its following siblings (missing ones keep their values),
    // and written there (an element's text replaced, a missing one
    // appended) in the order a new preset holds them.
    void readToolPreset(xml& store);
    void writeToolPreset(xml& store) const;
    // Both lap counts to what a cut makes: 1 to kMaxLaps.
    void boundLaps();

    // Pushes the settings the measuring job takes: copies, tile distance,
    // weed frame, stacking, sorting, then the cutter preset (which rereads
    // the preset's own settings when it changes, so that they win over the
    // earlier pushes on the first measurement after a change).
    void pushMeasuring(cCut& job, int copies) const;
    // Pushes the settings the preview job takes: the cutter preset first,
    // then every job setting, copies among them.
    void pushPreview(cCut& job, int copies) const;

private:
    // The sorting settings, in the order both jobs take them.
    void pushSorting(cCut& job) const;
};

} // namespace dialogs
} // namespace trv
