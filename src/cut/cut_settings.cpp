// trv::cCut: the job settings: defaults, config.xml, the cutter preset of
// cutter_presets.xml, and switching presets.
#include "cut/cut.h"

#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/copy_spacing.h"
#include "model/lap_count.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <climits>

namespace trv {

namespace {

// Leaves the store inside the preset element of that name; false when the
// file lists no such preset. Only an existing preset is entered: the store
// would otherwise make an empty one, and reading from it finds nothing anyway.
bool enterPreset(xml& store, const wxString& name)
{
    store.getRoot();
    if (!store.traverse("presets"))
        return false;
    const wxString encoded = xml::encodeHTML(name);
    for (wxXmlNode* n = store.getCurrentNode(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "preset" &&
            n->GetAttribute("name") == encoded)
            return store.traverse("preset", "name", name);
    return false;
}

// A force or speed of the store: a number beyond the int range is the
// nearest end of it, never its low 32 bits (a force of 2^32 + 80 is no 80).
void getWhole(xml& store, const char* key, int& value)
{
    long read = value;
    store.get(key, &read);
    value = static_cast<int>(std::clamp<long>(read, INT_MIN, INT_MAX));
}

} // namespace

void cCut::loadConfig()
{
    m_previewPoints.clear();
    m_paths.clear();

    // The layer of the active colours (made now when it does not exist yet).
    m_tileSet = m_doc ? m_doc->getCurrentLayer()->getTiles() : nullptr;
    m_tileRanges = m_tileSet ? m_tileSet->getTileRanges() : nullptr;
    m_tileStates = m_tileSet ? m_tileSet->getTileStates() : nullptr;

    m_specialTiles = false;
    m_showFeedDialog = false;
    m_objectTiles = false;
    m_freeTiles = false;
    m_tilePreview = false;
    m_waitUntilFinished = false;
    m_contourCut = false;
    m_currentTile = 0;
    m_mainDirection = 0;
    m_bladePositioned = false;
    m_preview = false;
    m_measuring = false;
    m_stacked = false;
    m_counting = false;
    m_stepCount = 0;
    m_stepsDone.store(0);
    m_totalLength = 0;
    m_rowLength = 0;
    m_startOffset = tvPoint();
    m_maxWidthUsed = 0;
    m_slowFeedLength = 0;
    m_stackingMargin = 0.1;
    m_copies = 1;
    m_laps = 1;
    m_markLaps = 1;
    m_cutPressure = 0;
    m_simulationForce = 1;
    m_cutSpeed = 0;
    m_cutUpSpeed = 0;
    m_cutSpeedSim = 1;
    m_cutterPreset.clear();
    m_origin = tvPoint();
    m_centerRotationOrigin = tvPoint();
    m_imageScale = tvPoint(1, 1);
    m_rotationAngle = 0;
    m_contourCutRotationOrigin = tvPoint();
    m_contourCutScale = tvPoint(1, 1);
    m_contourCutAngle = 0;
    m_pathOverlap = 0;
    m_stepByStepOverlap = 0;
    m_stepSize = tvPoint(400, 400);
    m_tileDistance = 2.0;
    m_manualPortOpen = false;
    m_cancel.store(false);
    m_worker = false;
    m_viewUpward = false;
    m_useMatrix = true;
    m_weedFrame = false;
    m_stackTiles = false;
    m_simulateSlowfeeding = false;
    m_stepByStepCutting = false;
    m_cutByColor = false;
    m_usePerfectCut = false;
    m_sortPaths = false;
    m_sortXY = false;
    m_sortTiles = false;
    m_sortInnerObjectsFirst = false;
    m_sortBackwards = false;
    m_switchOpenPathsLap = true;
    m_sortByColor = false;
    m_sortZigZag = false;
    m_useEndPosition = false;
    m_lastFeed = false;
    m_bladeOffsetPreview = false;

    readSettings(wxString());
    if (!m_cutterPreset.empty())
        readSettings(m_cutterPreset);

    m_driver->loadDriver(m_manufacturer, m_plotterName);
    m_dashDown = m_driver->getXResolution();
    m_dashUp = m_driver->getXResolution();
    m_mountingFrameDistance = m_doc ? m_doc->getMountingFrameDistance() : 0.0;
}

void cCut::readSettings(const wxString& presetName)
{
    // An unreadable file changes nothing: the document's start-up check
    // tells the user about config.xml, and the presets dialog about its file.
    wxLogNull quiet;
    const wxString path = m_owner->getUserDataDir() + wxFILE_SEP_PATH +
                          (presetName.empty() ? wxString("config.xml") : wxString("cutter_presets.xml"));
    if (!wxFileName::FileExists(path))
        return;
    xml store;
    if (!store.open(path) || !store.getCurrentNode())
        return;
    if (presetName.empty()) {
        store.getRoot();
        if (!store.traverse("Config"))
            return;
    } else if (!enterPreset(store, presetName)) {
        return;
    }

    store.get("PlotterName", m_plotterName);
    store.get("Manufacturer", m_manufacturer);
    store.get("KnifeCompValue", &m_bladeOffset);
    getWhole(store, "CutPressure", m_cutPressure);
    getWhole(store, "CutSpeed", m_cutSpeed);
    getWhole(store, "CutUpSpeed", m_cutUpSpeed);
    getWhole(store, "CutSpeedSim", m_cutSpeedSim);
    store.get("NumLapsPassMarken", &m_markLaps);
    store.get("NumLaps", &m_laps);
    m_markLaps = boundLaps(m_markLaps);
    m_laps = boundLaps(m_laps);
    // A spacing the cut dialog refuses keeps the one in effect.
    const double spacing = m_tileDistance;
    store.get("TileDistance", &m_tileDistance);
    if (!isTakenSpacing(m_tileDistance))
        m_tileDistance = spacing;
    store.get("PerfectCutLength", &m_perfectCutLength);
    store.get("UseSoftwareForceSpeed", &m_useSoftwareForceSpeed);
    store.get("OverridePouncing", &m_overridePouncing);
    store.get("OverridePouncing_Down", &m_pouncingDown);
    store.get("OverridePouncing_Up", &m_pouncingUp);
    store.get("WeedFrame", &m_weedFrame);
    store.get("CutPage", &m_cutPage);
    store.get("StackTiles", &m_stackTiles);
    store.get("SortTiles", &m_sortTiles);
    store.get("SortXY", &m_sortXY);
    store.get("SortPaths", &m_sortPaths);
    store.get("SortInnerObjectsFirst", &m_sortInnerObjectsFirst);
    store.get("SortBackwards", &m_sortBackwards);
    store.get("SortByColor", &m_sortByColor);
    store.get("SortZigZag", &m_sortZigZag);
    store.get("SwitchOpenPathsLap", &m_switchOpenPathsLap);
    store.get("StepbyStepCutting", &m_stepByStepCutting);
    store.get("SimulateSlowfeeding", &m_simulateSlowfeeding);
    store.get("PathOverlap", &m_pathOverlap);
    store.get("ExtraTestFeed", &m_extraTestFeed);
    store.get("UsePerfectCut", &m_usePerfectCut);
    store.get("Rotate90", &m_rotate90);
    store.get("ViewUpward", &m_viewUpward);
    store.get("StepByStepLength", &m_stepSize.x);
    store.get("StepByStepWidth", &m_stepSize.y);
    store.get("StepByStepOverlap", &m_stepByStepOverlap);
    store.get("ShowFeedDialog", &m_showFeedDialog);
    store.get("Pen", &m_pen);
    store.get("EndPosition", &m_useEndPosition);
    store.get("CutterPreset", m_cutterPreset);
    store.get("WeedFrameDistance", &m_weedFrameDistance);
    store.get("SpoolerTarget", m_spoolerTarget);
    store.get("SpoolerStatus", m_spoolerStatus);
    store.get("SpoolerIP", m_spoolerIP);
    store.get("SpoolerPort", m_spoolerPort);
    store.get("WaitUntilFinished", &m_waitUntilFinished);
    store.close();
}

int cCut::boundLaps(int laps)
{
    return std::min(laps, kMaxLaps);
}

void cCut::setCutterPreset(const wxString& presetName)
{
    if (presetName == m_cutterPreset)
        return;
    m_cutterPreset = presetName;
    if (presetName.empty())
        return;
    readSettings(presetName);
    m_driver->setCutterPreset(presetName);
    m_driver->loadDriver(m_manufacturer, m_plotterName);
}

} // namespace trv
