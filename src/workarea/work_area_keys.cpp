// The work area's keyboard shortcuts: one table for the whole program. Every
// key-down of the work area comes here and goes no further, so single keys
// work whenever no dialog or text field holds the focus.
//
// Main thread only.

#include "workarea/work_area.h"

#include "document/selection.h"
#include "model/layer.h"
#include "model/weedlines.h"

#include <wx/defs.h>

namespace trv {

namespace {

// Command ids of the main frame the keys send.
constexpr int kOpen = 1546;
constexpr int kSaveAs = 1547;
constexpr int kClearRegmarks = 1416;
constexpr int kSettings = 1550;
constexpr int kCut = 1553;
constexpr int kScaleDialog = 1579;
constexpr int kSignSize = 1612;
constexpr int kTileDialog = 1613;
constexpr int kSelectCutter = 1614;

// Tool groups.
constexpr int kMeasuring = 3;
constexpr int kObjects = 6;

constexpr int kBackspaceCycle[] = {kMeasuring, kObjects};
constexpr int kSpaceCycle[] = {1, 5, 4}; // tiling, registration marks, weeding
constexpr int kShiftSpaceCycle[] = {kMeasuring, kObjects};

// The entry at position, then the position moves on.
template <std::size_t N>
int nextEntry(const int (&cycle)[N], std::size_t& position)
{
    if (position >= N)
        position = 0;
    return cycle[position++];
}

// The group-bar index of Z, X, C, V, B, N, M, comma, full stop, minus.
int groupBarIndex(long code)
{
    switch (code) {
    case 'Z': return 0;
    case 'X': return 1;
    case 'C': return 2;
    case 'V': return 3;
    case 'B': return 4;
    case 'N': return 5;
    case 'M': return 6;
    case ',': return 7;
    case '.': return 8;
    case '-': return 9;
    default: return -1;
    }
}

} // namespace

void tvWorkArea::handleKey(long code)
{
    if (code < 8 || code > 350 || !doc)
        return;
    WorkAreaFrame* f = frame();
    if (!f)
        return;
    auto clearFlags = [this] {
        shiftHeld = false;
        ctrlHeld = false;
    };

    if (const int index = groupBarIndex(code); index >= 0) {
        if (code == 'V' && ctrlHeld)
            return;
        f->toggleGroupBarTool(index);
        f->activateGroupBarTool(index);
        return;
    }
    // Q, W, E, R, T, Y, U: the tool groups 0 to 6.
    static constexpr char kGroupKeys[] = "QWERTYU";
    for (int group = 0; group < 7; ++group)
        if (code == kGroupKeys[group]) {
            f->selectToolGroup(group);
            return;
        }

    switch (code) {
    case WXK_BACK: f->selectToolGroup(nextEntry(kBackspaceCycle, backspacePosition)); break;
    case WXK_TAB:
        if (ctrlHeld) {
            f->mirrorDesign();
        } else if (shiftHeld) {
            f->rotateToMinimum();
            shiftHeld = false;
        } else {
            f->rotate90();
        }
        break;
    case WXK_ESCAPE: doc->onEscapeKey(); break;
    case WXK_SPACE:
        if (shiftHeld)
            f->selectToolGroup(nextEntry(kShiftSpaceCycle, shiftSpacePosition));
        else if (ctrlHeld)
            f->selectNextColor(true);
        else
            f->selectToolGroup(nextEntry(kSpaceCycle, spacePosition));
        break;
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
        if (f->isHeadMode()) {
            const double step = shiftHeld ? 100.0 : (ctrlHeld ? 1.0 : 25.0);
            tvPoint head = doc->getHeadPosition();
            const bool turned = f->isRotate90();
            auto down = [](double v, double s) { return v - s < 0.0 ? 0.0 : v - s; };
            if (code == WXK_LEFT)
                head.y = turned ? head.y + step : down(head.y, step);
            else if (code == WXK_RIGHT)
                head.y = turned ? down(head.y, step) : head.y + step;
            else if (code == WXK_UP)
                head.x += step;
            else
                head.x = down(head.x, step);
            doc->setHeadPosition(head);
            f->moveCutterHead();
        } else if (code == WXK_LEFT) {
            handleKey(WXK_F8);
        } else if (code == WXK_RIGHT) {
            handleKey(WXK_F9);
        } else {
            f->selectNextColor(code == WXK_DOWN);
        }
        break;
    case 'I': f->cutFromKey(); break;
    case 'O':
        if (ctrlHeld)
            f->runFrameCommand(kOpen);
        break;
    case 'S':
        if (ctrlHeld)
            f->runFrameCommand(kSaveAs);
        break;
    case 'P':
        if (ctrlHeld)
            f->cutFromKey();
        break;
    case WXK_F1: doc->showHelp(wxString()); break;
    case WXK_F2:
        if (shiftHeld) {
            zoomToRect(selectionFrame[0], selectionFrame[1], selectionFrame[2], selectionFrame[3]);
            Refresh();
            shiftHeld = false;
        } else {
            doc->cancelSelection();
            startOneShotZoom();
            doc->resetToolMode();
            doc->setToolModeA(doc->getToolModeA() | TOOL_ZOOM | TOOL_ZOOM_RECT);
        }
        break;
    case WXK_F3:
        zoomPrevious();
        Refresh();
        break;
    case WXK_F4:
        zoomToFit();
        Refresh();
        break;
    case WXK_F5: f->refreshLayout(); break;
    case WXK_F6:
        if (doc->hasPaths()) {
            if (cWeedlines* weed = doc->getWeedlines())
                weed->clear();
            f->refreshLayout();
        }
        break;
    case WXK_F7:
        // The frame's command: the sizes and tiles follow the range the
        // marks no longer widen.
        f->runFrameCommand(kClearRegmarks);
        break;
    case WXK_F8: f->toggleSnap(); break;
    case WXK_F9:
        f->toggleFill();
        f->refreshLayout();
        break;
    case WXK_F11: f->runFrameCommand(kSettings); break;
    case '1':
        doc->importDesign();
        clearFlags();
        break;
    case '2':
        if (doc->hasPaths()) {
            cTrelvic* const document = doc;
            const bool read = f->pollRollSize();
            // The wait for the cutter keeps the event loop turning: a quit
            // meanwhile may have taken the frame and this window with it.
            if (document->isQuitting() || !document->getGui())
                return;
            // A cutter that read nothing (the user has been told) leaves the
            // tile size as it was.
            if (read && !doc->isLockedTilesize())
                doc->setSegmSize(doc->getTileSize());
            doc->updateImageRange(true);
            f->refreshTilePanel();
            f->refreshCutterPanel();
        }
        break;
    case '3':
    case '4':
        if (doc->hasPaths()) {
            clearFlags();
            f->runFrameCommand(kCut);
        }
        break;
    case '5': {
        doc->setFitArea(false);
        f->showFitArea(false);
        if (cSelection* selection = doc->getSelection())
            tellMarkRefusal(
                selection->clickCorners(false, cTrelvic::normalizeRange(rangeToScreen(doc->getImageRange()))));
        f->refreshLayout();
        break;
    }
    case '6': {
        doc->setFitArea(true);
        f->showFitArea(true);
        if (cSelection* selection = doc->getSelection()) {
            const std::size_t marks = selection->getRegmarks().size();
            if (marks >= 3) {
                selection->setRegmarkUsed(0, true);
                selection->setRegmarkUsed(2, true);
            } else if (marks == 2) {
                selection->setRegmarkUsed(0, true);
                selection->setRegmarkUsed(1, true);
            }
        }
        doc->updateImageRange(true);
        doc->applyLayerRotation(false);
        f->refreshSizeFields();
        f->refreshLayout();
        break;
    }
    case '7': f->runFrameCommand(kSignSize); break;
    case '8':
        f->selectToolGroup(kMeasuring);
        f->setPercentEntry(false);
        doc->setTileSelection(false);
        f->enableSizePanel(true);
        f->refreshLayout();
        f->runFrameCommand(kScaleDialog);
        break;
    case '9': f->runFrameCommand(kTileDialog); break;
    case '0':
        if (ctrlHeld) {
            f->setHeadMode(true);
            f->refreshTilePanel();
            f->refreshCutterPanel();
            clearFlags();
        } else {
            f->runFrameCommand(kSelectCutter);
        }
        break;
    case 'A':
        if (ctrlHeld) {
            if (doc->getToolModeA() & TOOL_OBJECTS) {
                doc->setTileSelection(false);
                f->setPercentEntry(false);
                doc->selectAll(true);
                f->refreshSizePanel();
                f->refreshLayout();
                f->enableSizePanel(true);
            }
            clearFlags();
        }
        break;
    default: break; // F10, Home, End, Return, Delete and every other key
    }
}

} // namespace trv
