// trv::dialogs::dlg_cut: the record into the controls when the dialog opens
// (fitted to the cutter's definition, its cutter preset, its tool presets and
// the spooler's cutters), and the controls back into the record at every
// commit.

#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "device/spooler.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/xml.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/toolbar.h>

#include <cmath>

namespace trv::dialogs {

namespace {

// The stored words of the spooler job's two states, whatever the language.
const wxString kSendNow = wxS("Send now");
const wxString kOnHold = wxS("On hold");

// Smallest step length and width (mm).
constexpr double kMinStep = 200.0;
// What a changed blade offset adds for the overcut (mm).
constexpr double kOvercutBeyondOffset = 0.25;
// "The spacing may be at most %s", the largest spacing with its unit.
constexpr long kTextSpacingTooLarge = 1197;

// Turns whatever a control returned into a whole number. CheckType matches the stored type
// exactly, so each type needs its own test; a type not listed, or an empty value, gives 0.
long anyToLong(const wxAny& value)
{
    if (value.CheckType<int>())
        return value.As<int>();
    if (value.CheckType<long>())
        return value.As<long>();
    if (value.CheckType<bool>())
        return value.As<bool>() ? 1 : 0;
    if (value.CheckType<double>()) {
        const double d = value.As<double>();
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and infinity give 0,
        // since lround has no defined result for them.
        return std::isfinite(d) ? std::lround(d) : 0;
    }
    return 0;
}

// A double passes through unrounded; other types take the whole-number route, so an int 7 becomes
// 7.0 and an unknown type 0.
double anyToDouble(const wxAny& value)
{
    if (value.CheckType<double>())
        return value.As<double>();
    return static_cast<double>(anyToLong(value));
}

// The index is the box's place after ID_PEN_BIT_FIRST. showPens and readPen both use this table,
// so a mask shown and read back unchanged stays the same.
constexpr int kPenBits[] = {1, 2, 4, 8};

} // namespace

// --- control values by window id -------------------------------------------------------

void dlg_cut::showInt(int id, int value) const
{
    wxASSERT(wxIsMainThread());
    document->set(id, wxAny(value), WRITE_WHOLE, false);
    // The field is read back at once, so that the exact value is remembered beside the number the
    // field really shows. readInt passes the field's later number through the same memory.
    shownNumbers.rememberWhole(id, value, anyToLong(document->get(id, READ_WHOLE, false)));
}

void dlg_cut::showLength(int id, double mm) const
{
    wxASSERT(wxIsMainThread());
    document->set(id, wxAny(mm), WRITE_LENGTH, true);
    // A field shows a limited number of decimals. Remembering the millimetres together with the
    // shown number lets readLength give back the exact length instead of the rounded one. The read
    // mode and flag here must match those in readLength, or the two numbers cannot be compared.
    shownNumbers.remember(id, mm, anyToDouble(document->get(id, READ_REAL, true)));
}

void dlg_cut::showFlag(int id, bool on) const
{
    wxASSERT(wxIsMainThread());
    document->set(id, wxAny(on), WRITE_INDEX, false);
}

void dlg_cut::selectEntry(int id, int index) const
{
    wxASSERT(wxIsMainThread());
    document->set(id, wxAny(index), WRITE_INDEX, false);
}

void dlg_cut::enableWindow(int id, bool on) const
{
    wxASSERT(wxIsMainThread());
    document->enable(id, on);
}

int dlg_cut::readInt(int id) const
{
    wxASSERT(wxIsMainThread());
    return static_cast<int>(shownNumbers.kept(id, anyToLong(document->get(id, READ_WHOLE, false))));
}

double dlg_cut::readLength(int id) const
{
    wxASSERT(wxIsMainThread());
    return shownNumbers.kept(id, anyToDouble(document->get(id, READ_REAL, true)));
}

// Prefers the remembered exact length and falls back to the number in the field when the test
// refuses it. The fallback is not tested, so the result can still be one that `taken` refuses; a
// caller that must not use such a value tests it again, as applyControls does for the spacing.
double dlg_cut::readTakenLength(int id, bool (*taken)(double)) const
{
    const double kept = readLength(id);
    return taken(kept) ? kept : anyToDouble(document->get(id, READ_REAL, true));
}

bool dlg_cut::readFlag(int id) const
{
    wxASSERT(wxIsMainThread());
    return anyToLong(document->get(id, READ_SWITCH, false)) != 0;
}

int dlg_cut::readSelection(int id) const
{
    wxASSERT(wxIsMainThread());
    return static_cast<int>(anyToLong(document->get(id, READ_SWITCH, false)));
}

// Gives an empty string when the control returns anything but text.
wxString dlg_cut::readText(int id) const
{
    wxASSERT(wxIsMainThread());
    const wxAny value = document->get(id, READ_TEXT, false);
    return value.CheckType<wxString>() ? value.As<wxString>() : wxString();
}

// True means that the file was opened, not that it holds a preset: the result of the step into
// "presets" is not passed on. Callers therefore check the cursor before they use it.
bool dlg_cut::openUserPresets(xml& store, const wxString& fileName)
{
    store.disableMulti(true);
    const wxString path = xml::getUserDir() + wxFileName::GetPathSeparator() + fileName;
    // A broken file counts as one without presets; the parser's complaint
    // is no news to the user.
    wxLogNull quiet;
    if (!store.open(path))
        return false;
    store.getRoot();
    store.traverse(wxS("presets"));
    return true;
}

void dlg_cut::focusWindow(int id)
{
    wxASSERT(wxIsMainThread());
    if (wxWindow* window = FindWindow(id))
        window->SetFocus();
}

// Decides for both showPens and readPen whether settings.Pen is a mask or a number from 1. Both
// must ask here, or a mask would be read back as a list index.
bool dlg_cut::hasToolMask() const
{
    return driver->getPens() >= kPenBoxCount;
}

// Runs fn at once for each plug-in that has an attributes panel and carries the name the loaded
// driver asks for. Without a document or a match fn does not run. It depends on the driver, so a
// call after loadDriver may reach another plug-in than one before it.
void dlg_cut::forMatchingPlugins(const std::function<void(driverPluginBase&)>& fn)
{
    if (!document)
        return;
    for (driverPluginBase* plugin : document->getDriverPlugins()) {
        if (plugin && plugin->hasAttributesPanel() && plugin->getName() == driver->getPluginDriver())
            fn(*plugin);
    }
}

// --- start-up transfer ---------------------------------------------------------------------

void dlg_cut::initControls()
{
    // Fills the controls in stages whose order matters. The record is shown first, fitted to the
    // current driver; then a cutter preset may load another driver, the tool preset list is built
    // for that maker, and updateDriverControls shows the driver-dependent fields again. The job is
    // measured after that, with the final values, and the preview starts last.
    wxASSERT(wxIsMainThread());
    if (!document)
        return;
    _cutSettings& s = settings;
    copies = 1;
    usedWidth = 0;
    showInt(ID_COPIES, 1);

    for (int id : {ID_FORCE, ID_SPEED, ID_UP_SPEED})
        enableWindow(id, true);
    showFlag(ID_SOFTWARE_FORCE_SPEED, s.UseSoftwareForceSpeed);
    // With none of the three values to send, the flag is cleared in the record too and not just
    // hidden, because the jobs and a later save take it from there.
    if (!driver->hasForce() && !driver->hasVelocity() && !driver->hasUpSpeed()) {
        s.UseSoftwareForceSpeed = false;
        enableWindow(ID_SOFTWARE_FORCE_SPEED, false);
        for (int id : {ID_FORCE_SPEED_BOX, ID_SOFTWARE_FORCE_SPEED, ID_FORCE, ID_SPEED, ID_UP_SPEED, ID_FORCE_LABEL,
                       ID_SPEED_LABEL, ID_UP_SPEED_LABEL})
            document->show(id, false);
    }
    showToolFields();

    forMatchingPlugins([](driverPluginBase& plugin) { plugin.loadAttributesConfig(); });

    // The fields show the values of the first cut-off line that has attributes of its own, if it
    // is the first cut-off line at all; otherwise they show the record's. With a record force of
    // 80 and a first line set to 120, the field shows 120. Later lines are not looked at, yet
    // applyControls writes the shown pair to all of them.
    if (hasAnyCutOffLine()) {
        int force = s.CutPressure;
        int speed = s.CutSpeed;
        for (cPath& path : document->getImagePaths()) {
            if (!(path.getStatus() & kCutOffLine))
                continue;
            if (path.hasAttributes()) {
                force = path.getAttributes().getForce();
                speed = path.getAttributes().getSpeed();
            }
            break;
        }
        showInt(ID_CUTOFF_FORCE, force);
        showInt(ID_CUTOFF_SPEED, speed);
    }
    // Shown a second time because the flag may have been cleared above.
    showFlag(ID_SOFTWARE_FORCE_SPEED, s.UseSoftwareForceSpeed);
    showLength(ID_JOB_LENGTH, 0.0);
    showInt(ID_LAPS, s.NumLaps);
    showInt(ID_MARK_LAPS, s.NumLapsPassMarken);
    showLength(ID_TILE_DISTANCE, s.TileDistance);

    // Capped before it is shown, with the same limit applyControls uses: a stored 12 with a
    // maximum of 10 is shown as 10.
    s.WeedFrameDistance = std::min(s.WeedFrameDistance, s.MaxWeedFrameDistance);
    showLength(ID_MAX_WEED_DISTANCE, s.MaxWeedFrameDistance);
    showLength(ID_WEED_DISTANCE, s.WeedFrameDistance);

    showFlag(ID_WEED_FRAME, s.WeedFrame);
    showFlag(ID_STACK_TILES, s.StackTiles);
    enableWindow(ID_COPIES_UP, s.StackTiles);
    enableWindow(ID_COPIES_DOWN, s.StackTiles);

    showFlag(ID_CUT_PAGE, s.CutPage);
    // Without a cut-off command in the driver's definition the setting is cleared in the record as
    // well, since applyControls does not read this box.
    if (driver->getCommand(cDriver::cmdCutoffTool).empty()) {
        s.CutPage = false;
        showFlag(ID_CUT_PAGE, false);
        enableWindow(ID_CUT_PAGE, false);
        enableWindow(ID_CUT_PAGE_LABEL, false);
    }
    if (!s.ShowFeedDialog)
        selectEntry(ID_END_POSITION, s.EndPosition);

    // The dependent sorting controls are disabled without path sorting but still show their stored
    // values, because applyControls reads them either way and would otherwise lose them.
    enableWindow(ID_SORT_XY, s.SortPaths);
    showFlag(ID_SORT_PATHS, s.SortPaths);
    enableWindow(ID_INNER_FIRST, s.SortPaths);
    enableWindow(ID_ZIGZAG, s.SortPaths);
    showFlag(ID_INNER_FIRST, s.SortInnerObjectsFirst);
    showFlag(ID_ZIGZAG, s.SortZigZag);
    selectEntry(ID_SORT_XY, s.SortXY);

    showFlag(ID_STEP_BY_STEP, s.StepbyStepCutting);
    // A stored length of 150 becomes 200 here, in the record as well as in the field.
    s.StepByStep.x = std::max(s.StepByStep.x, kMinStep);
    // Without a width of its own a step is as wide as the roll (see
    // pushPreview); the stored width stays as it was.
    if (s.UseStepByStepWidth)
        s.StepByStep.y = std::max(s.StepByStep.y, kMinStep);
    showLength(ID_STEP_LENGTH, s.StepByStep.x);
    if (s.UseStepByStepWidth)
        showLength(ID_STEP_WIDTH, s.StepByStep.y);
    showLength(ID_STEP_OVERLAP, s.StepByStepOverlap);
    enableWindow(ID_STEP_LENGTH, s.StepbyStepCutting);
    if (s.UseStepByStepWidth)
        enableWindow(ID_STEP_WIDTH, s.StepbyStepCutting);
    enableWindow(ID_STEP_OVERLAP, s.StepbyStepCutting);

    showFlag(ID_SLOW_FEED, s.SimulateSlowfeeding);
    if (!driver->hasVelocity()) {
        showFlag(ID_SLOW_FEED, false);
        enableWindow(ID_SLOW_FEED, false);
        s.SimulateSlowfeeding = false;
    }
    showLength(ID_PATH_OVERLAP, s.PathOverlap);
    showLength(ID_TEST_FEED, s.ExtraTestFeed);
    showFlag(ID_SWITCH_OPEN_PATHS, s.SwitchOpenPathsLap);

    enableWindow(ID_TEST_FEED_BUTTON, true);
    enableWindow(ID_TEST_CUT_BUTTON, true);
    focusWindow(ID_COPIES);

    showLength(ID_POUNCE_DOWN, s.OverridePouncing_Down);
    showLength(ID_POUNCE_UP, s.OverridePouncing_Up);
    showFlag(ID_OVERRIDE_POUNCING, s.OverridePouncing);

    showPens();

    if (s.CutterPreset.empty()) {
        // The record holds the label of the first entry for now, not an empty name. applyControls
        // goes by the selection and stores an empty name again for entry 0.
        s.CutterPreset = tr(201);
        enableWindow(ID_SPOOLER_TARGET, true);
        if (auto* targets = dynamic_cast<wxChoice*>(FindWindow(ID_SPOOLER_TARGET)); targets && targets->GetCount())
            targets->SetSelection(0);
        document->set(ID_CUTTER_PRESET, wxAny(s.CutterPreset), WRITE_TEXT, false);
    } else {
        document->set(ID_CUTTER_PRESET, wxAny(s.CutterPreset), WRITE_TEXT, false);
        // The address stays the one from the loaded settings. This call also loads the preset's
        // driver, so whatever depends on the driver has to be shown again afterwards.
        readCutterPreset(false);
        enableWindow(ID_SPOOLER_TARGET, false);
    }

    // Needs the manufacturer that readCutterPreset may just have changed, and must fill the list
    // before an entry can be selected in it.
    loadToolPresets();
    selectToolPreset();

    if (previewPanel) {
        if (auto* bar = dynamic_cast<wxToolBar*>(previewPanel->FindWindow(dlg_preview::ID_TOOLBAR))) {
            bar->ToggleTool(dlg_preview::ID_AUTOZOOM, s.PreviewAutozoom);
            bar->ToggleTool(dlg_preview::ID_BLACK, s.PreviewBlack);
        }
    }

    // Repeats the fields shown earlier, since the driver may be another one by now. It also looks
    // at the selection in the cutter preset list, which therefore has to be set before.
    updateDriverControls();
    showLength(ID_BLADE_OFFSET, s.KnifeCompValue);

    if (previewPanel) {
        auto check = [this](int id, bool on) {
            if (auto* box = dynamic_cast<wxCheckBox*>(previewPanel->FindWindow(id)))
                box->SetValue(on);
        };
        check(dlg_preview::ID_SHOW_POINTS, s.ShowPoints);
        check(dlg_preview::ID_SHOW_OFFSET, s.ShowOffset);
        check(dlg_preview::ID_SHOW_DIRECTIONS, s.ShowDirections);
        // The range is checked because applyControls stores GetSelection as it comes, which is -1
        // when nothing is selected.
        if (auto* speed = dynamic_cast<wxChoice*>(previewPanel->FindWindow(dlg_preview::ID_SPEED));
            speed && s.AnimationSpeed >= 0 && static_cast<unsigned>(s.AnimationSpeed) < speed->GetCount())
            speed->SetSelection(s.AnimationSpeed);
    }

    // The measurement has to come before the width is asked for, as that describes the job just
    // measured. The width includes one tile distance: 210 measured with a distance of 10 gives 200
    // used.
    jobLength = calculateJobLength(1);
    usedWidth = measuringJob->getMaxWidthUsed() - s.TileDistance;
    showLength(ID_JOB_LENGTH, jobLength);

    startupDone = true;
    enableApply(false);
    if (previewPanel && s.PreviewAutozoom)
        previewPanel->zoomToMediaWidth();
    // The shortest delay in place of the usual one, as there is no typing to wait for.
    restartPreview(1);
    initColorTable();
}

// A field is open only when the software sends the values and the cutter has that value at all, so
// this has to run again after a change of either the flag or the driver.
void dlg_cut::enableToolFields()
{
    wxASSERT(wxIsMainThread());
    const bool on = settings.UseSoftwareForceSpeed;
    enableWindow(ID_FORCE, on && driver->hasForce());
    enableWindow(ID_SPEED, on && driver->hasVelocity());
    enableWindow(ID_UP_SPEED, on && driver->hasUpSpeed());
}

void dlg_cut::showToolFields()
{
    wxASSERT(wxIsMainThread());
    const _cutSettings& s = settings;
    enableToolFields();
    showInt(ID_FORCE, s.CutPressure);
    showInt(ID_SPEED, s.CutSpeed);
    showInt(ID_UP_SPEED, s.CutUpSpeed);
}

void dlg_cut::showPens()
{
    wxASSERT(wxIsMainThread());
    const int pens = driver->getPens();
    if (pens <= 0)
        return;
    if (!hasToolMask()) {
        // Pens count from 1, the list and the plug-in's tools from 0: pen 3 selects entry 2.
        selectEntry(ID_PEN, settings.Pen - 1);
        forMatchingPlugins([this](driverPluginBase& plugin) { plugin.setTool(settings.Pen - 1); });
        return;
    }
    // The boxes show exactly the mask's bits.
    for (int i = 0; i < 4; ++i)
        showFlag(ID_PEN_BIT_FIRST + i, (settings.Pen & kPenBits[i]) != 0);
}

void dlg_cut::readCutterPreset(bool withAddress)
{
    _cutSettings& s = settings;
    xml file;
    const bool loaded = openUserPresets(file, wxS("cutter_presets.xml"));
    // A file that does not load counts as one without presets.
    xml empty(wxS("presets"));
    // Both stores live to the end of the method, so the reference stays valid whichever one it
    // names.
    xml& store = loaded ? file : empty;
    if (!loaded) {
        store.getRoot();
        store.traverse(wxS("presets"));
    }
    store.traverse(wxS("preset"), wxS("name"), s.CutterPreset);
    // Cleared first, because a key missing from the preset leaves its variable alone and the
    // former cutter's name would remain. DeviceType and Rotate90 are not cleared, so for them a
    // missing key does keep the former value.
    s.PlotterName.clear();
    s.Manufacturer.clear();
    s.SpoolerTarget.clear();
    store.get(wxS("PlotterName"), s.PlotterName);
    store.get(wxS("Manufacturer"), s.Manufacturer);
    store.get(wxS("SpoolerTarget"), s.SpoolerTarget);
    // Wanted when the user picks a preset; at start-up the address already loaded into the record
    // stays.
    if (withAddress) {
        store.get(wxS("SpoolerIP"), s.SpoolerIP);
        store.get(wxS("SpoolerPort"), s.SpoolerPort);
    }
    store.get(wxS("DeviceType"), &s.DeviceType);
    store.get(wxS("Rotate90"), &s.Rotate90);
    // Comes last, as it needs both names just read. The controls are left to the caller, which
    // runs updateDriverControls.
    driver->loadDriver(s.Manufacturer, s.PlotterName);
}

void dlg_cut::selectToolPreset()
{
    wxASSERT(wxIsMainThread());
    auto* list = dynamic_cast<wxComboBox*>(FindWindow(ID_TOOL_PRESET));
    if (!list || settings.ToolPreset.empty())
        return;
    // The search ignores case. A preset that is no longer in the list leaves the selection as it
    // is.
    const int index = list->FindString(settings.ToolPreset);
    if (index != wxNOT_FOUND)
        list->SetSelection(index);
}

// Shows the record again after the driver or a tool preset has changed. It writes over these
// fields, so anything typed but not yet committed is lost; the record must be up to date before
// the call.
void dlg_cut::updateDriverControls()
{
    wxASSERT(wxIsMainThread());
    if (!document)
        return;
    _cutSettings& s = settings;
    showToolFields();
    showFlag(ID_SOFTWARE_FORCE_SPEED, s.UseSoftwareForceSpeed);
    showInt(ID_LAPS, s.NumLaps);
    showInt(ID_MARK_LAPS, s.NumLapsPassMarken);
    showLength(ID_PATH_OVERLAP, s.PathOverlap);
    showLength(ID_POUNCE_DOWN, s.OverridePouncing_Down);
    showLength(ID_POUNCE_UP, s.OverridePouncing_Up);
    showFlag(ID_OVERRIDE_POUNCING, s.OverridePouncing);
    showPens();
    showLength(ID_BLADE_OFFSET, s.KnifeCompValue);

    auto* targets = dynamic_cast<wxChoice*>(FindWindow(ID_SPOOLER_TARGET));
    const bool toSpooler = s.DeviceType == kSpoolerDevice;
    if (targets) {
        targets->Clear();
        if (toSpooler) {
            spooler client;
            // The address must be set before the machines are requested. The request is repeated
            // on each call while the device is the spooler, so the list follows a changed address.
            client.setRemoteIP(s.SpoolerIP, s.SpoolerPort);
            for (const wxString& name : client.requestMachines())
                targets->Append(name);
            if (!s.SpoolerTarget.empty())
                targets->SetStringSelection(s.SpoolerTarget);
        }
        // The first machine is preselected only without a stored target, so a stored one missing
        // from the list is not silently replaced by another.
        if (s.SpoolerTarget.empty() && targets->GetCount())
            targets->SetSelection(0);
        auto* presets = dynamic_cast<wxChoice*>(FindWindow(ID_CUTTER_PRESET));
        // Entry 0 stands for no preset; a missing control counts the same.
        const bool noPreset = !presets || presets->GetSelection() == 0;
        // An empty list with no target to keep stays disabled.
        const bool nothingToChoose = targets->GetCount() == 0 && s.SpoolerTarget.empty();
        // Has the last word on this control: it replaces the state chooseCutterPreset set just
        // before calling here.
        targets->Enable(toSpooler && noPreset && !nothingToChoose);
    }
    enableWindow(ID_SPOOLER_STATUS, toSpooler);
    // Compares the stored English words, not the translated entries. Any other text leaves the
    // selection alone.
    if (s.SpoolerStatus == kSendNow)
        selectEntry(ID_SPOOLER_STATUS, 0);
    else if (s.SpoolerStatus == kOnHold)
        selectEntry(ID_SPOOLER_STATUS, 1);
}

void dlg_cut::loadToolPresets()
{
    wxASSERT(wxIsMainThread());
    auto* list = dynamic_cast<wxComboBox*>(FindWindow(ID_TOOL_PRESET));
    if (!list)
        return;
    // Clearing also drops the selection, so a caller that wants a preset selected has to do so
    // afterwards, as initControls and saveToolPreset do.
    list->Clear();
    // The entry for no preset must stay first, because chooseToolPreset treats index 0 as nothing
    // to load.
    list->Append(tr(481));
    auto addNames = [list](xml& store) {
        if (!store.getCurrentNode())
            return;
        // The cursor already stands on the first preset, so its name is taken before moving on.
        do {
            const wxString name = store.getAttribute(wxS("name"));
            if (!name.empty())
                list->Append(name);
        } while (store.getNext());
    };
    {
        // The user's presets come before the definition's. A name in both is listed twice, and
        // chooseToolPreset loads the user's for either entry.
        xml store;
        if (openUserPresets(store, wxS("tool_presets.xml")))
            addNames(store);
    }
    xml definition;
    if (findDefinition(definition)) {
        definition.getRoot();
        if (definition.traverse(wxS("Driver")) && definition.traverse(wxS("presets")))
            addNames(definition);
    }
    // Needed whether or not a definition was found, since findDefinition leaves the archive open
    // in both cases.
    definition.closeArchive();
}

// Looks through the archive for the first definition of the record's manufacturer. On true the
// store stays open on it with the cursor inside "Driver", so callers go back to the root before
// they traverse, and close the archive when done. On false the archive is still open too.
bool dlg_cut::findDefinition(xml& store) const
{
    store.disableMulti(true);
    store.openArchive(xml::getResDir() + wxFileName::GetPathSeparator() + "drivers.pkg", wxS("*.xml"));
    for (wxString entry = store.findNextArchiveFile(); !entry.empty(); entry = store.findNextArchiveFile()) {
        if (store.open(store.openArchiveFile(entry))) {
            wxString make;
            store.getRoot();
            if (store.traverse(wxS("Driver")))
                store.get(wxS("Manufacturer"), make);
            // The name starts empty for each entry, so a definition without a manufacturer matches
            // only a record without one.
            if (make == settings.Manufacturer)
                return true;
            store.close();
        }
        store.closeArchiveFile();
    }
    return false;
}

// --- commit -------------------------------------------------------------------------------

bool dlg_cut::applyControls(bool save)
{
    // Commits the controls to the record from top to bottom. A false return undoes nothing: values
    // read before the refusal stay committed. It also writes to the document's cut-off lines, so
    // no preview may be reading them during the call.
    wxASSERT(wxIsMainThread());
    if (!document)
        return false;
    _cutSettings& s = settings;
    s.WeedFrameDistance = std::min(readLength(ID_WEED_DISTANCE), s.MaxWeedFrameDistance);
    // A refused spacing is not kept: the preview, the material used and a
    // test cut go on with the spacing in effect. A stored spacing the job
    // would refuse gives way to what the field shows.
    const double spacing = readTakenLength(ID_TILE_DISTANCE, isTakenSpacing);
    if (!isTakenSpacing(spacing)) {
        // OK and Apply say why nothing was cut or saved; the preview's
        // commits stay silent.
        if (save)
            tellSpacingRefused();
        else
            focusWindow(ID_TILE_DISTANCE);
        return false;
    }
    s.TileDistance = spacing;
    readToolControls(s);
    s.OverridePouncing_Down = readLength(ID_POUNCE_DOWN);
    s.OverridePouncing_Up = readLength(ID_POUNCE_UP);
    if (hasAnyCutOffLine()) {
        const int force = readInt(ID_CUTOFF_FORCE);
        const int speed = readInt(ID_CUTOFF_SPEED);
        // Every cut-off line receives the same force, speed and pen, also those that had values of
        // their own.
        for (cPath& path : document->getImagePaths()) {
            if (!(path.getStatus() & kCutOffLine))
                continue;
            pathAttribute& attributes = path.getAttributes();
            attributes.setForce(force);
            attributes.setSpeed(speed);
            attributes.setPen(kCutOffPen);
        }
    }
    copies = readInt(ID_COPIES);
    if (copies < 1) {
        focusWindow(ID_COPIES);
        return false;
    }
    s.StepbyStepCutting = readFlag(ID_STEP_BY_STEP);
    s.StepByStep.x = readLength(ID_STEP_LENGTH);
    if (s.UseStepByStepWidth)
        s.StepByStep.y = readLength(ID_STEP_WIDTH);
    s.StepByStepOverlap = readLength(ID_STEP_OVERLAP);
    s.SortPaths = readFlag(ID_SORT_PATHS);
    s.SortInnerObjectsFirst = readFlag(ID_INNER_FIRST);
    s.SortZigZag = readFlag(ID_ZIGZAG);
    s.SortXY = readSelection(ID_SORT_XY);
    s.SimulateSlowfeeding = readFlag(ID_SLOW_FEED);
    s.SortByColor = readFlag(ID_SORT_BY_COLOR);
    s.PathOverlap = readLength(ID_PATH_OVERLAP);
    if (!save) {
        // The overcut follows a changed blade offset once. Compared as shown,
        // so that a stored offset with more decimals than the field shows
        // does not count as a change.
        const double offset = readLength(ID_BLADE_OFFSET);
        // KnifeCompValue still holds the offset of the previous commit here, so its update below
        // must stay after this test. Going from 0.25 to 0.5 sets the overlap to 0.75; at the next
        // commit both offsets agree, and an overlap the user typed since then is kept.
        if (!sameAsShown(offset, s.KnifeCompValue)) {
            s.PathOverlap = offset + kOvercutBeyondOffset;
            showLength(ID_PATH_OVERLAP, s.PathOverlap);
        }
    }
    s.EndPosition = readSelection(ID_END_POSITION);
    s.ExtraTestFeed = readLength(ID_TEST_FEED);
    s.SwitchOpenPathsLap = readFlag(ID_SWITCH_OPEN_PATHS);
    s.KnifeCompValue = readTakenLength(ID_BLADE_OFFSET, cCut::isCuttableBladeOffset);
    s.CutterPreset = readSelection(ID_CUTTER_PRESET) == 0 ? wxString() : readText(ID_CUTTER_PRESET);
    s.ToolPreset = readText(ID_TOOL_PRESET);
    s.SpoolerTarget = readText(ID_SPOOLER_TARGET);
    s.SpoolerStatus = readText(ID_SPOOLER_STATUS);
    // The control shows translated text, which is turned back into the stored words so that the
    // setting survives a change of language. Other text is stored as read.
    if (s.SpoolerStatus == tr(424))
        s.SpoolerStatus = kSendNow;
    else if (s.SpoolerStatus == tr(425))
        s.SpoolerStatus = kOnHold;
    if (previewPanel) {
        auto checked = [this](int id, bool& out) {
            if (auto* box = dynamic_cast<wxCheckBox*>(previewPanel->FindWindow(id)))
                out = box->GetValue();
        };
        checked(dlg_preview::ID_SHOW_POINTS, s.ShowPoints);
        checked(dlg_preview::ID_SHOW_OFFSET, s.ShowOffset);
        checked(dlg_preview::ID_SHOW_DIRECTIONS, s.ShowDirections);
        if (auto* speed = dynamic_cast<wxChoice*>(previewPanel->FindWindow(dlg_preview::ID_SPEED)))
            s.AnimationSpeed = speed->GetSelection();
        if (auto* bar = dynamic_cast<wxToolBar*>(previewPanel->FindWindow(dlg_preview::ID_TOOLBAR))) {
            s.PreviewAutozoom = bar->GetToolState(dlg_preview::ID_AUTOZOOM);
            s.PreviewBlack = bar->GetToolState(dlg_preview::ID_BLACK);
        }
    }
    if (save) {
        // Saved before the feed, which may wait for a cutter and be cancelled; the settings are
        // then already stored.
        saveConfig();
        if (isTestCutMade())
            feedPastTestCuts(s.TileDistance);
    }
    savePluginAttributes(save);
    return true;
}

// Writes to the record it is given, not to the dialog's own: testCut passes a copy and so leaves
// the dialog's settings uncommitted.
void dlg_cut::readToolControls(_cutSettings& s) const
{
    wxASSERT(wxIsMainThread());
    s.NumLapsPassMarken = readInt(ID_MARK_LAPS);
    s.NumLaps = readInt(ID_LAPS);
    s.boundLaps();
    // Force and speed are read as a pair as soon as the cutter has one of them. A value that is
    // not read keeps what the record held.
    if (driver->hasForce() || driver->hasVelocity()) {
        s.CutPressure = readInt(ID_FORCE);
        s.CutSpeed = readInt(ID_SPEED);
    }
    if (driver->hasUpSpeed())
        s.CutUpSpeed = readInt(ID_UP_SPEED);
    s.Pen = readPen();
}

void dlg_cut::tellSpacingRefused()
{
    wxASSERT(wxIsMainThread());
    focusWindow(ID_TILE_DISTANCE);
    wxString text = tr(kTextSpacingTooLarge);
    // The placeholder is replaced as plain text, so a translation with another percent sign in it
    // is not taken as a format.
    text.Replace(wxS("%s"), wxString::Format("%.*f %s", document->getDecimals(), toUnit(kMaxTileDistance),
                                             document->getUnitString()));
    document->notifyUser(text);
}

// The reverse of showPens: list entry 2 gives pen 3, and ticked boxes 0 and 2 give the mask 1 + 4
// = 5. With no box ticked the mask is 0, and a cutter without pens always gives 1.
int dlg_cut::readPen() const
{
    const int pens = driver->getPens();
    if (pens <= 0)
        return 1;
    if (!hasToolMask())
        return readSelection(ID_PEN) + 1;
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (readFlag(ID_PEN_BIT_FIRST + i))
            mask |= kPenBits[i];
    return mask;
}

// Compares two lengths as whole steps of the last shown decimal. With two decimals and a unit of
// millimetres, 0.254 and 0.25 both give 25 and count as equal, while 0.256 gives 26 and counts as
// a change.
bool dlg_cut::sameAsShown(double a, double b) const
{
    const double scale = std::pow(10.0, document->getDecimals());
    return std::llround(document->convertToUnit(a) * scale) == std::llround(document->convertToUnit(b) * scale);
}

} // namespace trv::dialogs
