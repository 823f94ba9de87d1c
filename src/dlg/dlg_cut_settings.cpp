/*
 * Moves the cut dialog's settings between three places: an XML store, the record itself and the
 * two jobs that measure and preview a cut. Two tables pair each XML key with a pointer to its
 * member, and one reader and one writer walk them, so loading, saving and tool presets share the
 * same conversions. Whatever comes in from a file passes the lap bounds afterwards, and a full
 * load also tests the spacing. The push methods then hand the record to a job. Their order
 * matters, because setting the cutter preset on a job can replace values pushed before it.
 */
#include "dlg/dlg_cut_settings.h"

#include "cut/cut.h"
#include "document/config_file.h"
#include "model/copy_spacing.h"
#include "model/lap_count.h"
#include "model/xml.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <climits>
#include <type_traits>
#include <variant>

namespace trv::dialogs {

namespace {

using FieldRef = std::variant<wxString*, int*, bool*, double*>;

// One row of a table. The pointer leads into the record the table was built from, so a row is
// valid no longer than that record, and writing through it changes the record directly.
struct Field {
    const char* key;
    FieldRef value;
    // Read by save() alone; readField and writeField take a row whatever this says.
    bool saved;
};

// Every key in the order it is read; saving writes the saved ones in the
// same order.
std::array<Field, 53> fieldsOf(_cutSettings& s)
{
    // The array size must follow the rows. A row too many does not compile, but a missing one
    // leaves a last entry with a null key and a null pointer, which the loops would still visit.
    return {{
        {"PlotterName", &s.PlotterName, false},
        {"Manufacturer", &s.Manufacturer, false},
        {"DeviceType", &s.DeviceType, false},
        {"RollBackX", &s.RollBackX, false},
        {"CutPressure", &s.CutPressure, true},
        {"CutSpeed", &s.CutSpeed, true},
        {"CutUpSpeed", &s.CutUpSpeed, true},
        {"NumLapsPassMarken", &s.NumLapsPassMarken, true},
        {"NumLaps", &s.NumLaps, true},
        {"TileDistance", &s.TileDistance, true},
        {"PerfectCutLength", &s.PerfectCutLength, true},
        {"UseSoftwareForceSpeed", &s.UseSoftwareForceSpeed, true},
        {"OverridePouncing", &s.OverridePouncing, true},
        {"OverridePouncing_Down", &s.OverridePouncing_Down, true},
        {"OverridePouncing_Up", &s.OverridePouncing_Up, true},
        {"WeedFrame", &s.WeedFrame, true},
        {"CutPage", &s.CutPage, true},
        {"StackTiles", &s.StackTiles, true},
        {"SwitchOpenPathsLap", &s.SwitchOpenPathsLap, true},
        {"SortTiles", &s.SortTiles, true},
        {"SortXY", &s.SortXY, true},
        {"SortPaths", &s.SortPaths, true},
        {"SortInnerObjectsFirst", &s.SortInnerObjectsFirst, true},
        {"SortByColor", &s.SortByColor, true},
        {"SortZigZag", &s.SortZigZag, true},
        {"StepbyStepCutting", &s.StepbyStepCutting, true},
        {"SimulateSlowfeeding", &s.SimulateSlowfeeding, true},
        {"PathOverlap", &s.PathOverlap, true},
        {"ExtraTestFeed", &s.ExtraTestFeed, true},
        {"UsePerfectCut", &s.UsePerfectCut, true},
        {"StepByStepLength", &s.StepByStep.x, true},
        {"StepByStepWidth", &s.StepByStep.y, true},
        {"StepByStepOverlap", &s.StepByStepOverlap, true},
        {"UseStepByStepWidth", &s.UseStepByStepWidth, true},
        {"ShowFeedDialog", &s.ShowFeedDialog, false},
        {"Pen", &s.Pen, true},
        {"EndPosition", &s.EndPosition, true},
        {"CutterPreset", &s.CutterPreset, true},
        {"KnifeCompValue", &s.KnifeCompValue, true},
        {"WeedFrameDistance", &s.WeedFrameDistance, true},
        {"MaxWeedFrameDistance", &s.MaxWeedFrameDistance, true},
        {"ShowDirections", &s.ShowDirections, true},
        {"ShowPoints", &s.ShowPoints, true},
        {"ShowOffset", &s.ShowOffset, true},
        {"AnimationSpeed", &s.AnimationSpeed, true},
        {"Rotate90", &s.Rotate90, false},
        {"ToolPreset", &s.ToolPreset, true},
        {"SpoolerTarget", &s.SpoolerTarget, true},
        {"SpoolerStatus", &s.SpoolerStatus, true},
        {"SpoolerIP", &s.SpoolerIP, false},
        {"SpoolerPort", &s.SpoolerPort, false},
        {"PreviewAutozoom", &s.PreviewAutozoom, true},
        {"PreviewBlack", &s.PreviewBlack, true},
    }};
}

// The twelve values of a tool preset, in the order a new preset holds them.
std::array<Field, 12> toolFieldsOf(_cutSettings& s)
{
    // These rows point at the same members as the rows of the same key in fieldsOf, so a key
    // renamed in one table has to be renamed in the other.
    return {{
        {"CutPressure", &s.CutPressure, true},
        {"CutSpeed", &s.CutSpeed, true},
        {"CutUpSpeed", &s.CutUpSpeed, true},
        {"NumLapsPassMarken", &s.NumLapsPassMarken, true},
        {"NumLaps", &s.NumLaps, true},
        {"UseSoftwareForceSpeed", &s.UseSoftwareForceSpeed, true},
        {"OverridePouncing", &s.OverridePouncing, true},
        {"OverridePouncing_Down", &s.OverridePouncing_Down, true},
        {"OverridePouncing_Up", &s.OverridePouncing_Up, true},
        {"PathOverlap", &s.PathOverlap, true},
        {"Pen", &s.Pen, true},
        {"KnifeCompValue", &s.KnifeCompValue, true},
    }};
}

void readField(xml& store, const Field& f)
{
    const wxString key = wxString::FromAscii(f.key);
    std::visit(
        [&](auto* value) {
            // The store takes a string by reference and other values by pointer, so the branch is
            // chosen at compile time from the pointer type held in the row.
            if constexpr (std::is_same_v<decltype(value), wxString*>) {
                store.get(key, *value);
            } else if constexpr (std::is_same_v<decltype(value), int*>) {
                // Beyond the int range the nearest end, never the low 32
                // bits: a force of 2^32 + 80 from a preset is no 80.
                long read = *value;
                // The variable starts at the current value, so a key the store leaves alone writes
                // the same number back. A value of 2^32 + 80 ends as INT_MAX where long has 64
                // bits.
                store.get(key, &read);
                *value = static_cast<int>(std::clamp<long>(read, INT_MIN, INT_MAX));
            } else {
                store.get(key, value);
            }
        },
        f.value);
}

void writeField(xml& store, const Field& f)
{
    const wxString key = wxString::FromAscii(f.key);
    // The member's type selects the overload of set, so a new member type needs a matching
    // overload in the store and a place in FieldRef.
    std::visit([&](auto* value) { store.set(key, *value); }, f.value);
}

} // namespace

void _cutSettings::readToolPreset(xml& store)
{
    for (const Field& f : toolFieldsOf(*this))
        readField(store, f);
    // A preset is a file that may hold any count, so the bounds come after the last row is read.
    boundLaps();
}

void _cutSettings::boundLaps()
{
    // A stored 0 becomes 1 and anything above kMaxLaps becomes kMaxLaps; counts within the range
    // stay as they are.
    NumLaps = std::clamp(NumLaps, 1, kMaxLaps);
    NumLapsPassMarken = std::clamp(NumLapsPassMarken, 1, kMaxLaps);
}

void _cutSettings::writeToolPreset(xml& store) const
{
    // The table takes writable references; nothing is written through them.
    for (const Field& f : toolFieldsOf(const_cast<_cutSettings&>(*this)))
        writeField(store, f);
}

void _cutSettings::load(const wxString& path)
{
    xml store;
    // A file that does not load leaves an empty store: every read below
    // then keeps its value.
    store.open(path);
    // Remembered before the loop overwrites it, as the fallback for a refused spacing from the
    // file.
    const double spacing = TileDistance;
    if (store.traverse(wxS("Config"))) {
        for (const Field& f : fieldsOf(*this))
            readField(store, f);
    }
    store.close();
    // Tested once the loop is done. The fallback is the value from before the call and is not
    // tested itself, so callers still check the spacing before they cut with it.
    if (!isTakenSpacing(TileDistance))
        TileDistance = spacing;
    boundLaps();
}

bool _cutSettings::save(const wxString& path) const
{
    xml store;
    // The order matters: the traverse needs an opened file, and it also moves the cursor into
    // Config, where the writes below go.
    if (!wxFileExists(path) || !store.open(path) || !store.traverse(wxS("Config"))) {
        wxLogWarning("The cut settings were not saved: %s cannot be read (%s)", path,
                     store.getLastError().empty() ? wxString("no Config element") : store.getLastError());
        return false;
    }
    // The table takes writable references; nothing is written through them.
    for (const Field& f : fieldsOf(const_cast<_cutSettings&>(*this))) {
        // A skipped key keeps the text just read from the file, because the whole store is written
        // back.
        if (f.saved)
            writeField(store, f);
    }
    return cConfigFile::save(store, path);
}

void _cutSettings::pushSorting(cCut& job) const
{
    job.setSortTiles(SortTiles);
    job.setSortPaths(SortPaths);
    // The index of the two-entry choice becomes a flag: 0 is false, 1 is true.
    job.setSortXY(SortXY != 0);
    job.setSortInnerObjectsFirst(SortInnerObjectsFirst);
    job.setSortByColor(SortByColor);
    job.setSortZigZag(SortZigZag);
}

void _cutSettings::pushMeasuring(cCut& job, int copies) const
{
    job.setNumCopies(copies);
    job.setTileDistance(TileDistance);
    job.setWeedFrameDistance(WeedFrameDistance);
    job.setStackTiles(StackTiles);
    job.setWeedFrame(WeedFrame);
    pushSorting(job);
    // Must stay last, so that on a change of preset its own settings replace the values pushed
    // above.
    job.setCutterPreset(CutterPreset);
}

void _cutSettings::pushPreview(cCut& job, int copies) const
{
    // Must stay first, the reverse of pushMeasuring: whatever the job rereads for a changed preset
    // is then overwritten by the dialog's values below, and the preview shows what the controls
    // hold.
    job.setCutterPreset(CutterPreset);
    job.setWeedFrame(WeedFrame);
    job.setWeedFrameDistance(WeedFrameDistance);
    job.setNumLapsRegmarks(NumLapsPassMarken);
    job.setNumLaps(NumLaps);
    job.setTileDistance(TileDistance);
    job.setPerfectCutLength(PerfectCutLength);
    job.setPouncing(OverridePouncing, OverridePouncing_Down, OverridePouncing_Up);
    job.setNumCopies(copies);
    job.setCutPage(CutPage);
    job.setStackTiles(StackTiles);
    pushSorting(job);
    job.useStepByStep(StepbyStepCutting);
    // A width of 0 leaves the step as wide as the roll.
    job.setStepByStep(tvPoint(StepByStep.x, UseStepByStepWidth ? StepByStep.y : 0.0));
    job.setStepByStepOverlap(StepByStepOverlap);
    job.setSimulateSlowfeeding(SimulateSlowfeeding);
    job.setPathOverlap(PathOverlap);
    job.setPerfectCut(UsePerfectCut);
    job.setPen(Pen);
    job.useEndPosition(EndPosition != 0);
    job.setBladeOffset(KnifeCompValue);
    job.setOpenPathLapSwitch(SwitchOpenPathsLap);
}

} // namespace trv::dialogs
