#pragma once
// What the side-panel and colour-bar tests share: texts up to the panel's
// own numbers, pictures told apart by their widths, a cutter definition
// with a laser pointer and the media query, and a shown frame with a design.

#include "tests/app/frame_fixture.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/keyboard_focus.h"

#include "model/color.h"
#include "model/path.h"
#include "widgets/window_values.h"

#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <functional>

#include <string>
#include <utility>

namespace trv::test {

// The PNG of an image.
inline std::string pngOf(const wxImage& image)
{
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A PNG of the given width (1 pixel high), so that a test tells pictures apart.
inline std::string pngOfWidth(int width)
{
    return pngOf(wxImage(width, 1));
}

// The swatch frame: 32 x 32, grey (90, 90, 90) everywhere.
inline wxImage swatchOverlay()
{
    wxImage image(32, 32);
    image.SetRGB(wxRect(0, 0, 32, 32), 90, 90, 90);
    return image;
}

// The cutter pictures, told apart by their widths.
const std::pair<const char*, int> kCutterPictures[] = {
    {"cutter90.png", 3}, {"cutter0.png", 4}, {"cutter90_upward.png", 5}, {"cutter0_upward.png", 6}};

// A plain HP-GL cutter "Testa T-720" with a laser pointer and the media query.
inline std::string laserDriver()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Testa</Manufacturer><Config>"
           "<Language>HPGL</Language><XResolution>0.025</XResolution><YResolution>0.025</YResolution>"
           "<Rotate90>1</Rotate90></Config><Commands><Initialise>IN</Initialise><Tool_Up>PU</Tool_Up>"
           "<Tool_Down>PD</Tool_Down><Output_Hardclip>OH</Output_Hardclip><Enable_Laser>LA</Enable_Laser>"
           "<Delimiter>,</Delimiter><Terminator>;</Terminator></Commands><Models><Plotter>"
           "<Name>Testa T-720</Name><MaxWidth>720</MaxWidth><MaxLength>30000</MaxLength></Plotter></Models>"
           "</Driver>\n";
}

class SidePanel : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        package = panelPackage(defaultConfig());
        ASSERT_TRUE(ZipBuilder().add("testa.xml", laserDriver()).write(resDir() / "drivers.pkg"));
    }

    // The panel's resource package with the given default_config.xml.
    static ZipBuilder panelPackage(const std::string& defaults)
    {
        ZipBuilder zip;
        zip.add("default_config.xml", defaults)
            .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1227))
            .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1227))
            .add("gfx/axis.png", pngOfWidth(1))
            .add("gfx/axis0.png", pngOfWidth(2))
            .add("gfx/colorbuttonoverlay.png", pngOf(swatchOverlay()));
        for (const auto& [name, width] : kCutterPictures)
            zip.add(std::string("gfx/") + name, pngOfWidth(width));
        return zip;
    }

    // Config keys for the tests: the extra keys first (the store reads the
    // first element of a name), then millimetres, no locks, no mounting
    // frame and the laser cutter.
    void configure(const std::string& extra = {})
    {
        writeConfigKeys(extra
                        + "<MetricsType>0</MetricsType><UseLockedScale>0</UseLockedScale>"
                          "<LockedTilesize>0</LockedTilesize><UseMountingFrame>0</UseMountingFrame>"
                          "<Manufacturer>Testa</Manufacturer><PlotterName>Testa T-720</PlotterName>"
                          "<SegmSizeX>1000</SegmSizeX><SegmSizeY>1000</SegmSizeY><RollSizeX>5000</RollSizeX>"
                          "<RollSizeY>1000</RollSizeY>");
    }

    // A rectangle path (tight range) of the given fill colour.
    void addRectangle(double x, double y, double width, double height, const CMYK_color& fill)
    {
        doc->getImagePaths().emplace_back();
        cPath& p = doc->getImagePaths().back();
        p.moveTo(x, y);
        p.lineTo(x + width, y);
        p.lineTo(x + width, y + height);
        p.lineTo(x, y + height);
        p.lineTo(x, y);
        p.setFill(fill);
        p.getStatus() |= PathTightRange;
    }

    // The shown frame with a design of one rectangle, or of one rectangle
    // per colour (side by side, 10 mm each) when colours are given.
    cGui* startWithDesign(double width = 150, double height = 80, int colours = 0)
    {
        gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        if (colours == 0)
            addRectangle(0, 0, width, height, CMYK_color(200, 0, 0, 0, true, false));
        for (int i = 0; i < colours; ++i)
            addRectangle(20.0 * i, 0, 10, 10, CMYK_color(i % 255 + 1, i / 255, 0, 0, true, false));
        doc->createColorList();
        doc->updateActivePaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        gui->Show();
        gui->refreshPanels();
        wxTheApp->ProcessIdle();
        messages.clear(); // what the start told (a refused grid) is not the test's
        return gui;
    }

    wxString text(long id) const { return doc->get(id, READ_TEXT, false).As<wxString>(); }
    // As the user types it: the field counts as typed into.
    void type(long id, const wxString& value) const
    {
        doc->set(id, value, WRITE_TEXT, false);
        if (auto* field = dynamic_cast<wxTextCtrl*>(window(id)))
            field->MarkDirty();
    }
    wxWindow* window(long id) const { return wxWindow::FindWindowById(id, gui); }

    // The window with the keyboard focus, for keys typed through the X
    // server; false when the focus did not arrive.
    bool focusOn(wxWindow* w) const { return giveKeyboardFocus(w); }
    // Lets the typed events arrive until done() holds (at most 3 s).
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    }

    // Empties the number field, types value into it through the X server and
    // presses Tab, which commits it; false when the field did not take the
    // focus, the text or let the focus go.
    bool typeAndTab(long id, const char* value) const
    {
        auto* field = dynamic_cast<wxTextCtrl*>(window(id));
        if (!field)
            return false;
        field->ChangeValue(wxString());
        if (!focusOn(field))
            return false;
        wxUIActionSimulator keys;
        for (const char* k = value; *k; ++k)
            keys.Char(*k);
        if (!waitFor([&] { return field->GetValue() == value; }))
            return false;
        keys.Char(WXK_TAB);
        return waitFor([&] { return wxWindow::FindFocus() != field; });
    }

    // A key-down in a window as the toolkit delivers it.
    void press(long id, int code) const
    {
        wxWindow* w = window(id);
        ASSERT_NE(w, nullptr);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetId(w->GetId());
        key.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(key);
    }

    static std::string tcpPort(const FakeTcpCutter& cutter)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
               + "</TcpPort>";
    }

    cGui* gui = nullptr;
    cTrelvic* doc = nullptr;
};

} // namespace trv::test
