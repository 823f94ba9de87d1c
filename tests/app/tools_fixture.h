#pragma once
// The frame fixture for the tools: a shown frame of a fixed size whose
// package holds the tools' pictures, designs written as SVG, Shift and Ctrl
// for the tool dispatcher, and mouse and key events for the work area.

#include "import/design_readers_impl.h"
#include "tests/app/frame_fixture.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>

#include <fstream>
#include <sstream>

namespace trv::test {

inline std::string readSource(const std::string& relative)
{
    std::ifstream in(sourceDir() / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two squares side by side, 0..40 x 0..20 mm.
const char* const kTwoSquares = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">
<rect x="0" y="0" width="15" height="20" fill="#ff0000"/>
<rect x="20" y="0" width="20" height="20" fill="#ff0000"/>
</svg>)";

class ToolsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        heldShift = heldCtrl = false;
        ZipBuilder zip;
        zip.add("default_config.xml", defaultConfig())
            .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 999))
            .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 999));
        for (const char* picture :
             {"open.png", "saveas.png", "printer_32.png", "writejobinfo.png", "settings.png", "help.png", "arrow.png",
              "segmtools.png", "zoomtools.png", "measuretools.png", "weedtools.png", "regmarktools.png",
              "specialtools.png", "cutout.png", "contourcut.png", "zolp.png", "variousbar/arrow.png",
              "segmentbar/freetiles.png", "regmarkbar/snapregmark.png", "specialbar/attributes.png",
              "weedbar/automaticweed.png"})
            zip.add(std::string("gfx/") + picture, readSource(std::string("resources/res/gfx/") + picture));
        package = zip;
    }

    cGui* start()
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        gui->getDocument()->setDesignReaders(makeDesignReaders());
        gui->setHeldKeysSource([this] { return keys; });
        gui->SetSize(900, 700);
        gui->Show();
        wxTheApp->ProcessIdle();
        return gui;
    }

    bool openDesign(cGui* gui, const std::string& svg, const char* name = "design.svg")
    {
        const std::filesystem::path file = dir() / name;
        writeFile(file, svg);
        const bool ok = gui->getDocument()->openFile(wxString::FromUTF8(file.string()), false);
        wxTheApp->ProcessIdle();
        return ok;
    }

    static bool command(cGui* gui, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(gui);
        return gui->ProcessWindowEvent(event);
    }

    // The index of the pressed radio or check tool of the group bar, -1 none.
    static int pressedIndex(cGui* gui)
    {
        wxAuiToolBar* bar = gui->getGroupBar();
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
            if (item->GetKind() == wxITEM_RADIO && bar->GetToolToggled(item->GetId()))
                return item->GetId() - ID_GROUP_BAR_FIRST;
        }
        return -1;
    }

    static int pressedGroupButton(cGui* gui)
    {
        for (int g = 0; g < 7; ++g)
            if (gui->getToolsToolBar()->GetToolToggled(ID_COMMON_TOOLS + g))
                return g;
        return -1;
    }

    static void selectGroup(cGui* gui, int group)
    {
        gui->activateTool(1480 + group);
    }

    // A mouse event at a view point (pixels, y up) of the work area.
    static void mouse(tvWorkArea* area, wxEventType type, long x, long y, int wheel = 0,
                      wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL)
    {
        wxMouseEvent event(type);
        event.SetEventObject(area);
        event.SetPosition(wxPoint(static_cast<int>(x), area->GetClientSize().GetHeight() - 1 - static_cast<int>(y)));
        event.m_wheelRotation = wheel;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = axis;
        // The keys holdKeys left held, as the server reports them with a click.
        event.SetShiftDown(heldShift);
        event.SetControlDown(heldCtrl);
        area->GetEventHandler()->ProcessEvent(event);
    }
    // A press and a release, with moves between, from one view point to another.
    static void drag(tvWorkArea* area, long x0, long y0, long x1, long y1, bool right = false)
    {
        mouse(area, right ? wxEVT_RIGHT_DOWN : wxEVT_LEFT_DOWN, x0, y0);
        mouse(area, wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2);
        mouse(area, wxEVT_MOTION, x1, y1);
        mouse(area, right ? wxEVT_RIGHT_UP : wxEVT_LEFT_UP, x1, y1);
    }
    static void click(tvWorkArea* area, long x, long y, bool right = false) { drag(area, x, y, x, y, right); }
    // Shift and Ctrl held: the work area's key events and every mouse event after.
    static void holdKeys(tvWorkArea* area, bool shift, bool ctrl)
    {
        heldShift = shift;
        heldCtrl = ctrl;
        wxKeyEvent event(wxEVT_KEY_UP);
        event.SetEventObject(area);
        event.SetShiftDown(shift);
        event.SetControlDown(ctrl);
        area->GetEventHandler()->ProcessEvent(event);
    }
    // The view pixel of an image point.
    static wxPoint view(tvWorkArea* area, double x, double y)
    {
        long vx = 0;
        long vy = 0;
        area->modelToScreen(tvPoint(x, y), vx, vy);
        return wxPoint(static_cast<int>(vx), static_cast<int>(vy));
    }

    cGui::HeldKeys keys;
    // Shift and Ctrl as holdKeys left them; every mouse event carries them.
    static inline bool heldShift = false;
    static inline bool heldCtrl = false;
};

} // namespace trv::test
