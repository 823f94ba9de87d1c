// The side panel as a sign maker meets it: its controls, typing into its
// number fields, the values it shows, the values typed into it, and the
// cutter behind it (head move, media poll, laser calibration) on fake
// cutters.

#include "dlg/dlg_jog.h"
#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/app/dialog_script.h"
#include "tests/app/side_panel_fixture.h"
#include "tests/support/cancel_hands.h"
#include "tests/support/fake_cutter.h"
#include "widgets/worker_wait.h"
#include "workarea/work_area.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/generic/statbmpg.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace trv::test {
namespace {

// --- The controls ----------------------------------------------------------------------

enum class Kind { Button, Picture, Field, Radio, Check, Box };

struct ControlRow {
    int id;
    Kind kind;
    const char* label; // first label; nullptr: not checked
};

const ControlRow kControls[] = {
    {1578, Kind::Box, " "},
    {1580, Kind::Button, "E5"},
    {1574, Kind::Picture, nullptr},
    {1582, Kind::Field, ""},
    {1583, Kind::Field, ""},
    {1584, Kind::Radio, " "},
    {1585, Kind::Radio, " "},
    {1586, Kind::Check, " "},
    {1587, Kind::Button, "dlg_jog Cutter"},
    {1588, Kind::Box, " "},
    {1589, Kind::Button, "E8"},
    {1575, Kind::Picture, nullptr},
    {1591, Kind::Field, ""},
    {1592, Kind::Field, ""},
    {1593, Kind::Radio, " "},
    {1594, Kind::Radio, " "},
    {1595, Kind::Check, " "},
    {1596, Kind::Button, "Create tiles"},
    {1597, Kind::Button, "Cutter"},
    {1576, Kind::Picture, nullptr},
    {1598, Kind::Field, ""},
    {1599, Kind::Field, ""},
    {1601, Kind::Button, "Read cutter"},
    {1602, Kind::Picture, nullptr},
    {1610, Kind::Button, "E450"},
};

TEST_F(SidePanel, BuildsEveryControlWithItsKindFirstLabelAndState)
{
    configure();
    gui = startFrame();
    ASSERT_NE(gui, nullptr);
    doc = gui->getDocument();
    // A panel of its own, before any refresh has written to it.
    auto* host = new wxFrame(nullptr, wxID_ANY, "host");
    wxWindow* panel = gui->createSidePanel(host);
    ASSERT_EQ(panel->GetId(), ID_SIDE_PANEL);
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.id);
        wxWindow* w = panel->FindWindow(row.id);
        ASSERT_NE(w, nullptr);
        switch (row.kind) {
        case Kind::Button: EXPECT_NE(dynamic_cast<wxButton*>(w), nullptr); break;
        case Kind::Picture: EXPECT_NE(dynamic_cast<wxStaticBitmapBase*>(w), nullptr); break;
        case Kind::Field:
            ASSERT_NE(dynamic_cast<cGui::panelTextCtrl*>(w), nullptr);
            EXPECT_TRUE(w->HasFlag(wxTE_PROCESS_ENTER));
            EXPECT_TRUE(w->HasFlag(wxTE_RIGHT));
            break;
        case Kind::Radio: EXPECT_NE(dynamic_cast<wxRadioButton*>(w), nullptr); break; // GTK keeps one checked
        case Kind::Check: EXPECT_FALSE(dynamic_cast<wxCheckBox&>(*w).GetValue()); break;
        case Kind::Box: EXPECT_NE(dynamic_cast<wxStaticBox*>(w), nullptr); break;
        }
        if (row.label && row.kind != Kind::Field) {
            EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(row.label));
        }
    }
    // The cutter group's three spare radio buttons: no id, disabled,
    // unchecked, blank; the cutter picture is the generic one (it gets clicks).
    int spare = 0;
    for (wxWindow* child : panel->GetChildren())
        if (auto* radio = dynamic_cast<wxRadioButton*>(child); radio && radio->GetId() < 0) {
            ++spare;
            EXPECT_FALSE(radio->IsEnabled());
            EXPECT_EQ(radio->GetLabel(), " ");
        }
    EXPECT_EQ(spare, 3);
    EXPECT_NE(dynamic_cast<wxGenericStaticBitmap*>(panel->FindWindow(1602)), nullptr);
    EXPECT_EQ(dynamic_cast<wxStaticBitmapBase*>(panel->FindWindow(1602))->GetBitmap().GetWidth(), 3);
    host->Destroy();

    // The frame's own panel has the fixed tool tips.
    for (const auto& [id, tip] : {std::pair<int, const char*>{1589, "E228"}, {1593, "E232"}, {1594, "E233"},
                                  {1595, "E234"}, {1597, "E235"}, {1601, "E236"}, {1591, "E230"}, {1592, "E231"},
                                  {1598, "E237"}, {1599, "E238"}, {1602, "E204"}, {1610, "E419"}}) {
        SCOPED_TRACE(id);
        ASSERT_NE(window(id), nullptr);
        EXPECT_EQ(window(id)->GetToolTipText(), tip);
    }
}

// --- Keys ---------------------------------------------------------------------------

// Real typing through the display's input: the filter swallows what no
// number and no unit after it holds (the minus sign, other punctuation),
// the arrows up and down change nothing, left and right move the caret.
TEST_F(SidePanel, TypingKeepsOnlyTheKeysOfANumber)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    gui->Raise();
    auto* field = dynamic_cast<wxTextCtrl*>(window(ID_DESIGN_SIZE_X));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(wxString());
    field->SetFocus();
    for (int i = 0; i < 50 && wxWindow::FindFocus() != field; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxWindow::FindFocus(), field) << "the field must hold the focus for real typing";

    wxUIActionSimulator sim;
    auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    };
    for (char c : std::string("-1,5; mm")) {
        sim.Char(c);
        settle();
    }
    EXPECT_EQ(field->GetValue(), "1,5 mm");
    field->SetInsertionPointEnd();
    sim.Char(WXK_UP);
    sim.Char(WXK_DOWN);
    settle();
    EXPECT_EQ(field->GetValue(), "1,5 mm");
    EXPECT_EQ(field->GetInsertionPoint(), 6);
    sim.Char(WXK_LEFT);
    settle();
    EXPECT_EQ(field->GetInsertionPoint(), 5);
    sim.Char(WXK_RIGHT);
    settle();
    EXPECT_EQ(field->GetInsertionPoint(), 6);
}

// The field's own editing keys, typed through the X server with the object
// tools on (whose Ctrl+A selects every object in the work area): Ctrl+A
// selects the field's text, Home and End move, Backspace and Delete delete,
// and the design is as it was. They were swallowed by the number filter.
TEST_F(SidePanel, EditingKeysActOnTheFieldNotOnTheDesign)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    gui->activateTool(1486); // the object tools
    const ToolMode a = doc->getToolModeA();
    const tvPoint size = doc->getUnscaledImageSize(true);
    auto* field = dynamic_cast<wxTextCtrl*>(window(ID_DESIGN_SIZE_Y));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->GetValue(), "150.00 mm");
    ASSERT_TRUE(focusOn(field));
    field->SetInsertionPoint(3);
    wxUIActionSimulator keys;
    keys.Char('a', wxMOD_CONTROL);
    EXPECT_TRUE(waitFor([&] {
        long from = 0, to = 0;
        field->GetSelection(&from, &to);
        return from == 0 && to == 9;
    })) << "Ctrl+A selects the field's text";
    keys.Char(WXK_END);
    EXPECT_TRUE(waitFor([&] { return field->GetInsertionPoint() == 9 && !field->HasSelection(); }));
    keys.Char(WXK_BACK);
    keys.Char(WXK_BACK);
    keys.Char(WXK_BACK);
    EXPECT_TRUE(waitFor([&] { return field->GetValue() == "150.00"; }));
    keys.Char(WXK_HOME);
    EXPECT_TRUE(waitFor([&] { return field->GetInsertionPoint() == 0; }));
    keys.Char(WXK_DELETE);
    keys.Char('2');
    EXPECT_TRUE(waitFor([&] { return field->GetValue() == "250.00"; }));

    EXPECT_EQ(wxWindow::FindFocus(), field) << "the keys stayed in the field";
    EXPECT_FALSE(doc->hasSelection()) << "no object was selected";
    for (const cPath& p : doc->getImagePaths())
        EXPECT_FALSE(p.isStatus(PathSelected));
    EXPECT_EQ(doc->getToolModeA(), a);
    EXPECT_EQ(doc->getUnscaledImageSize(true).x, size.x) << "nothing is applied before Enter";
    EXPECT_EQ(doc->getUnscaledImageSize(true).y, size.y);
}

TEST_F(SidePanel, TabCommitsAndMovesWithinThePair)
{
    configure("<SegmSizeX>300</SegmSizeX><SegmSizeY>600</SegmSizeY><MaxWeedFrameDistance>0</MaxWeedFrameDistance>"
              "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY>");
    ASSERT_NE(startWithDesign(), nullptr);
    type(ID_TILE_FIELD_X, "500"); // y in the normal view
    press(ID_TILE_FIELD_X, WXK_TAB);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, 500);
    EXPECT_EQ(wxWindow::FindFocus(), window(ID_TILE_FIELD_Y));
    long from = 0, to = 0;
    dynamic_cast<wxTextCtrl*>(window(ID_TILE_FIELD_Y))->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, static_cast<long>(text(ID_TILE_FIELD_Y).length())) << "the whole text is selected";
    press(ID_TILE_FIELD_Y, WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), window(ID_TILE_FIELD_X));

    // With a selection, Tab in the size fields only moves.
    doc->setSelectionSize(tvPoint(10, 10));
    type(ID_DESIGN_SIZE_X, "40");
    press(ID_DESIGN_SIZE_X, WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), window(ID_DESIGN_SIZE_Y));
    EXPECT_NEAR(doc->getImageSize().y, 80, 1e-6);
}

TEST_F(SidePanel, AClickOnTheCutterPictureSelectsTheCutter)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    int selected = 0;
    gui->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++selected; }, ID_SELECT_CUTTER);
    wxWindow* picture = window(1602);
    ASSERT_NE(picture, nullptr);
    gui->Raise();
    wxUIActionSimulator sim;
    sim.MouseMove(picture->GetScreenRect().GetLeftTop() + wxPoint(1, 0));
    sim.MouseClick();
    for (int i = 0; i < 100 && selected == 0; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_EQ(selected, 1);
}

// --- Shown values ----------------------------------------------------------------------------

struct ShownCase {
    const char* name;
    const char* keys;
    const char* f1582;
    const char* f1583;
    const char* f1591;
    const char* f1592;
    int cutterWidth; // which cutter picture
};

const ShownCase kShown[] = {
    {"Normal", "<ViewUpward>0</ViewUpward><Rotate90>1</Rotate90>", "80.00 mm", "150.00 mm", "600.00 mm",
     "300.00 mm", 3},
    {"Upward", "<ViewUpward>1</ViewUpward><Rotate90>1</Rotate90>", "80.00 mm", "150.00 mm", "300.00 mm",
     "600.00 mm", 5},
    {"NormalRotate0", "<ViewUpward>0</ViewUpward><Rotate90>0</Rotate90>", "80.00 mm", "150.00 mm", "600.00 mm",
     "300.00 mm", 4},
    {"UpwardRotate0", "<ViewUpward>1</ViewUpward><Rotate90>0</Rotate90>", "80.00 mm", "150.00 mm", "300.00 mm",
     "600.00 mm", 6},
};

class ShownValues : public SidePanel, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownValues, FollowTheViewAndTheMedia)
{
    configure(std::string(GetParam().keys) + "<SegmSizeX>300</SegmSizeX><SegmSizeY>600</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    EXPECT_EQ(text(1582), GetParam().f1582);
    EXPECT_EQ(text(1583), GetParam().f1583);
    EXPECT_EQ(text(1591), GetParam().f1591);
    EXPECT_EQ(text(1592), GetParam().f1592);
    EXPECT_EQ(dynamic_cast<wxStaticBitmapBase*>(window(1602))->GetBitmap().GetWidth(), GetParam().cutterWidth);
    const bool upward = std::string(GetParam().name).find("Upward") != std::string::npos;
    EXPECT_EQ(dynamic_cast<wxStaticBitmap*>(window(ID_AXIS_TILE))->GetBitmap().GetWidth(), upward ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Views, ShownValues, ::testing::ValuesIn(kShown),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SidePanel, PercentEntryShowsAndAppliesTheScale)
{
    for (const auto& [metrics, shown] : {std::pair<int, const char*>{0, "100.00 %"}, {1, "100.000 %"},
                                         {2, "100.0000 %"}}) {
        SCOPED_TRACE(metrics);
        configure("<MetricsType>" + std::to_string(metrics) + "</MetricsType>");
        ASSERT_NE(startWithDesign(), nullptr);
        doc->setPercentEntry(true);
        gui->refreshSizePanel();
        EXPECT_EQ(text(1582), shown);
        EXPECT_EQ(text(1583), shown);
        EXPECT_EQ(window(1580)->GetLabel(), "E6");
        EXPECT_TRUE(doc->get(1585, READ_SWITCH, false).As<bool>());
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Entered: the stored factors and the image scale.
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setPercentEntry(true);
    gui->refreshSizePanel();
    type(1582, "50");
    type(1583, "200");
    gui->applyDesignSizeEntry();
    EXPECT_DOUBLE_EQ(doc->getScaleFactor().x, 200);
    EXPECT_DOUBLE_EQ(doc->getScaleFactor().y, 50);
    EXPECT_DOUBLE_EQ(doc->getImageScale().x, 2.0);
    EXPECT_DOUBLE_EQ(doc->getImageScale().y, 0.5);
    EXPECT_EQ(text(1583), "200.00 %");

    // A percentage that reads 0 is not applied: a zero scale would collapse
    // the design.
    for (const char* bad : {"0", "nan", ",", "-5", ""}) {
        SCOPED_TRACE(bad);
        type(1582, bad);
        gui->applyDesignSizeEntry();
        EXPECT_DOUBLE_EQ(doc->getImageScale().y, 0.5);
        EXPECT_EQ(text(1582), "50.00 %") << "the fields show the design's values again";
    }
}

TEST_F(SidePanel, LockedScaleKeepsTheSizeFieldsDisabled)
{
    configure("<UseLockedScale>1</UseLockedScale>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setUseLockedScale(true);
    doc->setSelectionSize(tvPoint(5, 5));
    gui->refreshSizeFields();
    gui->enableSizePanel(true);
    for (long id : {1580, 1582, 1583})
        EXPECT_FALSE(window(id)->IsEnabled()) << id;
    EXPECT_TRUE(doc->get(1586, READ_SWITCH, false).As<bool>());
}

TEST_F(SidePanel, UnitButtonAndDriverAbilities)
{
    FakePtyCutter pty;
    configure("<MetricsType>2</MetricsType><DeviceType>1</DeviceType><PortName>" + pty.devicePath()
              + "</PortName>");
    ASSERT_NE(startWithDesign(), nullptr);
    EXPECT_EQ(window(ID_TOGGLE_UNIT)->GetLabel(), "E452");
    EXPECT_TRUE(window(ID_READ_MEDIA_SIZE)->IsEnabled()) << "a serial port can be asked for the media size";
    EXPECT_TRUE(window(ID_IMPORT_BUTTON)->IsEnabled());
    gui->Destroy();
    wxTheApp->ProcessIdle();

    configure("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    ASSERT_NE(startWithDesign(), nullptr);
    EXPECT_FALSE(window(ID_READ_MEDIA_SIZE)->IsEnabled()) << "a network cutter is not polled";
}

// --- Entered values ----------------------------------------------------------------------------

struct MinimumCase {
    const char* typed;
    double stored;
};

TEST_F(SidePanel, TileAndMediaSizesKeepTheirMinimum)
{
    configure("<MaxWeedFrameDistance>10</MaxWeedFrameDistance><TileOverlapX>2</TileOverlapX>"
              "<TileOverlapY>2</TileOverlapY><SegmSizeX>300</SegmSizeX><SegmSizeY>300</SegmSizeY>");
    ASSERT_NE(startWithDesign(20, 20), nullptr);
    DialogScript script; // the weed-frame question: No
    script.answer = [](wxDialog&) { return wxID_NO; };
    // m = 2 x 10 + 2 x 2 = 24: not above it gives 25. A text without a
    // number is refused and leaves the size as it was (it read 0 and gave 25).
    for (const MinimumCase& c : {MinimumCase{"5", 25}, {"24", 25}, {"24.5", 24.5}, {"24,5", 24.5}, {"nan", 24.5},
                                 {"-3", 25}, {"", 25}}) {
        SCOPED_TRACE(c.typed);
        type(ID_TILE_FIELD_X, c.typed);
        type(ID_TILE_FIELD_Y, "300");
        press(ID_TILE_FIELD_X, WXK_TAB);
        EXPECT_DOUBLE_EQ(doc->getSegmSize().y, c.stored);
        EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 300);
    }
    type(ID_MEDIA_SIZE_Y, "10");
    type(ID_MEDIA_SIZE_X, "10");
    press(ID_MEDIA_SIZE_Y, WXK_TAB);
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 25);
    EXPECT_DOUBLE_EQ(doc->getRollSize().y, 25);
    EXPECT_EQ(text(ID_MEDIA_SIZE_Y), "25.00 mm");
}

TEST_F(SidePanel, ProportionalDesignEntry)
{
    configure("<ResizeProportionally>1</ResizeProportionally>");
    ASSERT_NE(startWithDesign(), nullptr);
    gui->Raise();
    window(1582)->SetFocus();
    for (int i = 0; i < 50 && wxWindow::FindFocus() != window(1582); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxWindow::FindFocus(), window(1582));
    type(1582, "160");
    wxCommandEvent changed(wxEVT_TEXT, 1582);
    gui->syncDesignSizePair(changed);
    EXPECT_EQ(text(1583), "300.00 mm");
    gui->applyDesignSizeEntry();
    EXPECT_NEAR(doc->getImageSize().x, 300, 1e-6);
    EXPECT_NEAR(doc->getImageSize().y, 160, 1e-6);
    EXPECT_EQ(text(1582), "160.00 mm");

    // A size that reads 0 is not applied.
    type(1582, "0");
    gui->applyDesignSizeEntry();
    EXPECT_NEAR(doc->getImageSize().y, 160, 1e-6);
    EXPECT_EQ(text(1582), "160.00 mm");
}

// The size typed is the size cut and the size shown back. A 20 x 10 mm
// rectangle typed to 1000 mm wide showed 999.02 mm and was cut 999.0 mm
// long: the scale was taken from the range with its 0.01 mm margin.
struct TypedSizeCase {
    const char* name;
    double width, height; // the design, its range with the margin
    const char* typed;    // typed as the width, proportions kept, then as the height alone
    double typedMm;
};

class TypedSize : public SidePanel, public ::testing::WithParamInterface<TypedSizeCase> {};

TEST_P(TypedSize, IsTheSizeCutAndShownBack)
{
    const TypedSizeCase& c = GetParam();
    configure("<ResizeProportionally>1</ResizeProportionally>");
    ASSERT_NE(startWithDesign(c.width, c.height), nullptr);
    doc->getImagePaths().back().getStatus() &= ~static_cast<std::uint64_t>(PathTightRange);
    doc->updateImageRange(true);
    gui->refreshPanels();
    // 1583 is the width in this view, 1582 the height.
    ASSERT_TRUE(typeAndTab(1583, c.typed));
    const double keptHeight = c.typedMm * c.height / c.width;
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, c.typedMm, 1e-9);
    // The kept height is applied as the panel shows it, to 0.01 mm: well
    // inside a device unit (0.025 mm).
    EXPECT_NEAR(doc->getUnscaledImageSize(true).y, keptHeight, 0.005 + 1e-9);
    EXPECT_EQ(text(1583), wxString::Format("%.2f mm", c.typedMm));
    EXPECT_EQ(text(1582), wxString::Format("%.2f mm", keptHeight));

    doc->setResizeProportionally(false);
    ASSERT_TRUE(typeAndTab(1582, c.typed));
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, c.typedMm, 1e-9);
    EXPECT_NEAR(doc->getUnscaledImageSize(true).y, c.typedMm, 1e-9);
    EXPECT_EQ(text(1582), wxString::Format("%.2f mm", c.typedMm));
    // The outline itself: its corners as the cut places them.
    const cPath& outline = doc->getImagePaths().back();
    double minX = 1e300, maxX = -1e300;
    for (const cNode& n : outline.getNodes()) {
        const tvPoint p = doc->transformPoint(n.getPoint());
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_NEAR(maxX - minX, c.typedMm, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedSize,
                         ::testing::Values(TypedSizeCase{"Small1000", 20, 10, "1000", 1000},
                                           TypedSizeCase{"Small300", 20, 10, "300", 300},
                                           TypedSizeCase{"Larger1000", 42, 30, "1000", 1000},
                                           TypedSizeCase{"Larger300", 42, 30, "300", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A length typed with its unit is read in that unit, whatever the panel
// shows: "100mm" over a width of 100 inches is 100 mm (the letters were
// swallowed and 100 read as inches: no change and no word). Where the panel
// takes percentages, a length is told by the unit the field takes, not as
// "not a number".
TEST_F(SidePanel, ALengthTypedWithItsUnitIsReadInThatUnit)
{
    configure("<MetricsType>2</MetricsType><ResizeProportionally>0</ResizeProportionally>");
    ASSERT_NE(startWithDesign(2540, 80), nullptr);
    ASSERT_EQ(text(1583), "100.0000 \"");
    ASSERT_TRUE(typeAndTab(1583, "100mm"));
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, 100, 1e-9);
    EXPECT_EQ(text(1583), "3.9370 \"");
    EXPECT_TRUE(messages.empty()) << messages.front();

    doc->setPercentEntry(true);
    gui->refreshSizePanel();
    const wxString percent = text(1583);
    ASSERT_TRUE(typeAndTab(1583, "10 cm"));
    EXPECT_EQ(messages, std::vector<wxString>{"E1226"});
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, 100, 1e-9);
    EXPECT_EQ(text(1583), percent) << "the field shows the scale again";
}

// A length typed alone, proportions off: the picture is stretched as the
// cut is, with one view scale on both axes, and the height keeps its scale.
// The view took the image scale a second time (a rectangle cut 4 : 1 was
// drawn 7.9 : 1), and the untouched height field, read back as shown
// (53.33 of 53.3333 mm), moved the height's scale to 0.99994.
TEST_F(SidePanel, ALengthTypedAloneStretchesThePictureAsTheCut)
{
    configure("<ResizeProportionally>0</ResizeProportionally>");
    ASSERT_NE(startWithDesign(170.6667, 53.3333), nullptr);
    tvWorkArea* area = gui->getWorkArea();
    area->zoomToFit();
    auto* field = dynamic_cast<wxTextCtrl*>(window(ID_DESIGN_SIZE_Y)); // the length in this view
    ASSERT_NE(field, nullptr);
    field->ChangeValue(wxString());
    ASSERT_TRUE(focusOn(field));
    wxUIActionSimulator keys;
    for (const char c : std::string("341.33"))
        keys.Char(c);
    ASSERT_TRUE(waitFor([&] { return field->GetValue() == "341.33"; }));
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return doc->getImageScale().x > 1.5; }));

    EXPECT_EQ(doc->getImageScale().y, 1.0) << "the height was not typed";
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, 341.33, 1e-9);
    EXPECT_EQ(text(ID_DESIGN_SIZE_X), "53.33 mm");
    EXPECT_DOUBLE_EQ(area->getScale().x, area->getScale().y);
    // The outline as drawn: its pixels keep the proportions cut.
    const tvRange image = doc->getPathRange(doc->getImagePaths().back());
    const tvRange drawn = area->rangeToScreen(image);
    EXPECT_NEAR((drawn.max.x - drawn.min.x) / (drawn.max.y - drawn.min.y),
                (image.max.x - image.min.x) / (image.max.y - image.min.y), 1e-9);
}

// Mended: in inch display, Tab or Return through the tile and media fields,
// typing nothing, stored the fields' rounded text (50 mm became 49.9999 mm,
// 600 mm 599.9988 mm, 1200 mm 1200.00014 mm), and a one-tile 160 x 50 mm
// design was then cut in two rows. Keys typed through the X server, in
// every unit: nothing stored changes, and nothing is asked.
class UntouchedFields : public SidePanel, public ::testing::WithParamInterface<int> {};

TEST_P(UntouchedFields, TabAndReturnChangeNothing)
{
    configure("<MetricsType>" + std::to_string(GetParam())
              + "</MetricsType><MaxWeedFrameDistance>0</MaxWeedFrameDistance><TileOverlapX>0</TileOverlapX>"
                "<TileOverlapY>0</TileOverlapY><SegmSizeX>1200</SegmSizeX><SegmSizeY>50</SegmSizeY>"
                "<RollSizeX>1234.5678</RollSizeX><RollSizeY>600</RollSizeY>");
    ASSERT_NE(startWithDesign(160, 50), nullptr);
    const cTiles* tiles = doc->getCurrentLayer()->getTiles();
    ASSERT_EQ(tiles->getTileCount(), 1) << "the design is one tile";
    const tvPoint segment = doc->getSegmSize();
    const tvPoint roll = doc->getRollSize();
    const tvPoint design = doc->getUnscaledImageSize(true);
    const tvPoint scale = doc->getImageScale();
    DialogScript script; // a question would count as a change
    wxUIActionSimulator keys;
    for (const auto& [first, second] : {std::pair{ID_TILE_FIELD_X, ID_TILE_FIELD_Y},
                                        std::pair{ID_MEDIA_SIZE_Y, ID_MEDIA_SIZE_X},
                                        std::pair{ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y}}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(focusOn(window(first)));
        keys.Char(WXK_TAB);
        ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == window(second); }));
        keys.Char(WXK_TAB);
        ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == window(first); }));
        // Return redraws the work area, which takes the keyboard focus.
        for (long id : {first, second}) {
            ASSERT_TRUE(focusOn(window(id)));
            keys.Char(WXK_RETURN);
            ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() != window(id); }));
        }
    }
    EXPECT_EQ(doc->getSegmSize().x, segment.x);
    EXPECT_EQ(doc->getSegmSize().y, segment.y);
    EXPECT_EQ(doc->getRollSize().x, roll.x);
    EXPECT_EQ(doc->getRollSize().y, roll.y);
    EXPECT_EQ(doc->getUnscaledImageSize(true).x, design.x);
    EXPECT_EQ(doc->getUnscaledImageSize(true).y, design.y);
    EXPECT_EQ(doc->getImageScale().x, scale.x);
    EXPECT_EQ(doc->getImageScale().y, scale.y);
    EXPECT_EQ(doc->getCurrentLayer()->getTiles()->getTileCount(), 1);
    EXPECT_TRUE(script.shown.empty());

    // A value typed is still taken: the tile length as shown in the unit.
    auto* field = dynamic_cast<wxTextCtrl*>(window(ID_TILE_FIELD_X)); // y in this view
    ASSERT_NE(field, nullptr);
    const wxString typed = GetParam() == 2 ? "3" : GetParam() == 1 ? "7.5" : "75";
    field->ChangeValue(wxString());
    ASSERT_TRUE(focusOn(field));
    for (const wxUniChar c : typed)
        keys.Char(static_cast<int>(c.GetValue()));
    ASSERT_TRUE(waitFor([&] { return field->GetValue() == typed; }));
    keys.Char(WXK_TAB);
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() != field; }));
    EXPECT_NEAR(doc->getSegmSize().y, 75 + (GetParam() == 2 ? 1.2 : 0), 1e-9);
    EXPECT_EQ(doc->getSegmSize().x, segment.x) << "the other field was not touched";
}

INSTANTIATE_TEST_SUITE_P(Units, UntouchedFields, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "mm" : info.param == 1 ? "cm" : "inch");
});

TEST_F(SidePanel, SelectionEntryScalesTheDesignByTheSelectionsFactors)
{
    configure("<ResizeProportionally>0</ResizeProportionally>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setToolModeA(doc->getToolModeA() | SHOW_SELECTION_FRAME);
    doc->setSelectionSize(tvPoint(50, 40));
    gui->refreshSizePanel();
    EXPECT_EQ(text(1582), "40.00 mm");
    EXPECT_EQ(text(1583), "50.00 mm");
    type(1582, "20");  // y halved
    type(1583, "150"); // x tripled
    gui->applySelectionSizeEntry();
    EXPECT_NEAR(doc->getImageSize().x, 450, 1e-6);
    EXPECT_NEAR(doc->getImageSize().y, 40, 1e-6);
}

TEST_F(SidePanel, WeedFrameQuestionAnsweredYesSwitchesTheFrameOff)
{
    configure("<MaxWeedFrameDistance>10</MaxWeedFrameDistance><WeedFrame>1</WeedFrame>"
              "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY><SegmSizeX>1000</SegmSizeX>"
              "<SegmSizeY>100</SegmSizeY>");
    ASSERT_NE(startWithDesign(150, 90), nullptr); // 90 > 100 - 2 x 10, not above 100
    ASSERT_TRUE(doc->getCurrentLayer()->getTiles()->isWeedFrameMargin());
    DialogScript script;
    script.answer = [](wxDialog&) { return wxID_YES; };
    gui->checkWeedFrameMargin();
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].message, "E456");
    EXPECT_EQ(script.shown[0].title, "Trelvic");
    EXPECT_DOUBLE_EQ(doc->getMaxWeedFrameDistance(), 0.0);
    EXPECT_EQ(configValue("WeedFrame"), "0");
    EXPECT_FALSE(doc->getCurrentLayer()->getTiles()->isWeedFrameMargin());
}

// --- The cutter ------------------------------------------------------------------------------

TEST_F(SidePanel, HeadPositionEnteredInHeadModeMovesTheHead)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<RollSizeX>1000</RollSizeX><RollSizeY>600</RollSizeY>"
                                "<MaxWeedFrameDistance>0</MaxWeedFrameDistance><TileOverlapX>0</TileOverlapX>"
                                "<TileOverlapY>0</TileOverlapY>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setHeadMode(true);
    gui->refreshTilePanel();
    type(ID_TILE_FIELD_X, "20"); // y
    type(ID_TILE_FIELD_Y, "100"); // x
    press(ID_TILE_FIELD_X, WXK_TAB);
    ASSERT_TRUE(cutter.waitForHostClose());
    const auto up = hpglMoves(cutter.received(), "PU");
    ASSERT_FALSE(up.empty()) << cutter.received();
    EXPECT_EQ(doc->getHeadPosition().x, 100);
    EXPECT_EQ(doc->getHeadPosition().y, 20);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 900) << "the tile size is what is left of the media";
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, 580);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A position beyond the media is refused where it is typed: "1e4" sent the
// head 10 m along a 1 m roll. Nothing reaches the cutter, the head position
// stays.
TEST_F(SidePanel, HeadPositionBeyondTheMediaIsRefusedAndMovesNothing)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<RollSizeX>1000</RollSizeX><RollSizeY>600</RollSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setHeadMode(true);
    gui->refreshTilePanel();
    const tvPoint before = doc->getHeadPosition();
    for (const auto& [y, x] : {std::pair{"20", "1e4"}, std::pair{"-601", "100"}, std::pair{"20", "-1001"}}) {
        SCOPED_TRACE(std::string(y) + ", " + x);
        messages.clear();
        type(ID_TILE_FIELD_X, y);
        type(ID_TILE_FIELD_Y, x);
        press(ID_TILE_FIELD_X, WXK_TAB);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].StartsWith("E1225")) << messages[0];
        EXPECT_EQ(doc->getHeadPosition(), before);
    }
    EXPECT_EQ(cutter.connections(), 0) << cutter.received();
}

TEST_F(SidePanel, HeadMoveOnAPortThatDoesNotOpenTellsTheUser)
{
    configure("<DeviceType>1</DeviceType><PortName>/dev/trelvic-no-such-port</PortName>"
              "<SegmSizeX>300</SegmSizeX><SegmSizeY>300</SegmSizeY>");
    ASSERT_NE(startWithDesign(), nullptr);
    doc->setHeadPosition(tvPoint(50, 50));
    gui->moveCutterHead();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E33");
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 300) << "the head did not move: the tile size stays";
}

TEST_F(SidePanel, MediaPollReturnsWhatTheCutterAnswers)
{
    FakePtyCutter pty;
    pty.answer("OH;", "0,0,24000,48000\r");
    configure("<DeviceType>1</DeviceType><PortName>" + pty.devicePath() + "</PortName><Hardware>2</Hardware>"
              "<Rotate90>1</Rotate90>");
    ASSERT_NE(startWithDesign(), nullptr);
    const tvPoint size = gui->pollMaterialSize();
    EXPECT_DOUBLE_EQ(size.x, 600);
    EXPECT_DOUBLE_EQ(size.y, 1200);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Key 2 goes first: after a wait window the frame may hold no GTK focus
// widget on a display without a window manager once other programs' windows
// have held its focus (a desktop gives the frame its activation back), and
// keys typed then reach nothing.
TEST_F(SidePanel, MediaPollThatReadsNothingTellsTheUserAndKeepsTheSize)
{
    FakePtyCutter pty; // answers nothing
    configure("<DeviceType>1</DeviceType><PortName>" + pty.devicePath() + "</PortName><Hardware>2</Hardware>"
              "<RollSizeX>777</RollSizeX><RollSizeY>555</RollSizeY><ReadoffTimer>50</ReadoffTimer>");
    ASSERT_NE(startWithDesign(), nullptr);

    // Key 2 keeps the tile size too, as the Read-media button does (it set
    // the tile size from the roll size that nothing had been read into).
    ASSERT_TRUE(focusOn(gui->getWorkArea()));
    wxUIActionSimulator().Char('2');
    EXPECT_TRUE(waitFor([&] { return !messages.empty(); }));
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, 1000);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, 1000);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E1000");

    messages.clear();
    const tvPoint size = gui->pollMaterialSize();
    EXPECT_DOUBLE_EQ(size.x, 777);
    EXPECT_DOUBLE_EQ(size.y, 555);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E1000");
}

// A cutter that never answered the media query held the window for the
// whole read-off (four tries, about 5 to 8 s with the usual timer), then
// showed text 1000. The wait now runs behind a window with Cancel: the frame
// repaints while the cutter is asked, the operator's click on Cancel or
// Escape ends the wait at once, nothing is told, the sizes stay, and the
// read-off on the port stops with the wait (each try here would wait ten
// minutes).
class MediaPollCancel : public SidePanel, public ::testing::WithParamInterface<bool> {};

TEST_P(MediaPollCancel, TheOperatorEndsTheWaitForASilentCutter)
{
    const bool byKey = GetParam();
    FakePtyCutter pty; // answers nothing
    configure("<DeviceType>1</DeviceType><PortName>" + pty.devicePath() + "</PortName><Hardware>2</Hardware>"
              "<RollSizeX>777</RollSizeX><RollSizeY>555</RollSizeY><ReadoffTimer>600000</ReadoffTimer>"
              "<Rotate90>1</Rotate90>");
    ASSERT_NE(startWithDesign(), nullptr);
    const tvPoint tiles = doc->getSegmSize();
    wxWindow* area = gui->getWorkArea();
    int paints = 0;
    area->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });

    // Once the cutter has been asked, the work area is made to repaint; once
    // it has, the operator's hands press Cancel.
    int paintsAsked = -1;
    bool pressed = false;
    {
        CancelHands hands(byKey, [&] {
            if (pty.received().find("OH;") == std::string::npos)
                return false;
            if (paintsAsked < 0) {
                paintsAsked = paints;
                area->Refresh();
            }
            return paints > paintsAsked;
        });
        wxCommandEvent read(wxEVT_BUTTON, ID_READ_MEDIA_SIZE);
        gui->ProcessWindowEvent(read);
        pressed = hands.pressed();
    }

    EXPECT_TRUE(pressed) << "the wait ended before the operator could end it";
    EXPECT_GT(paints, paintsAsked) << "the frame did not repaint while the cutter was asked";
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_DOUBLE_EQ(doc->getRollSize().x, 777);
    EXPECT_DOUBLE_EQ(doc->getRollSize().y, 555);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().x, tiles.x);
    EXPECT_DOUBLE_EQ(doc->getSegmSize().y, tiles.y);
    // Returns at once only when the read-off stopped with the wait.
    cWorkerWait::finishLeftover();

    // The next read-off finds the port free and reads a cutter that answers.
    pty.answer("OH;", "0,0,24000,48000\r");
    configure("<DeviceType>1</DeviceType><PortName>" + pty.devicePath() + "</PortName><Hardware>2</Hardware>"
              "<Rotate90>1</Rotate90>");
    const tvPoint size = gui->pollMaterialSize();
    EXPECT_DOUBLE_EQ(size.x, 600);
    EXPECT_DOUBLE_EQ(size.y, 1200);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Hands, MediaPollCancel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Escape" : "CancelClicked"; });

// A size no cut can take was taken: a design 10^20 mm high made the job
// sheet show "Material used: -2.00 x 600.00 mm". Each field refuses it with
// a message and shows the values in effect again.
TEST_F(SidePanel, SizesNoCutCanTakeAreRefusedWithAMessage)
{
    configure();
    ASSERT_NE(startWithDesign(), nullptr);
    const std::string huge = "100000000000000000000"; // 10^20
    const std::string endless(400, '9');              // not finite once read
    struct Case {
        const char* name;
        long field;
        long other;
        std::string typed;
        bool enter; // else Tab
        const char* told = "E783";
    };
    // Digits no double holds are no number: told as such.
    const Case cases[] = {
        {"design height", ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, huge, true},
        {"design width, Tab", ID_DESIGN_SIZE_Y, ID_DESIGN_SIZE_X, huge, false},
        {"design not finite", ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, endless, true, "E1220"},
        {"design zero", ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, "0", true},
        {"design just beyond", ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, "10000000,01", true},
        {"tile", ID_TILE_FIELD_X, ID_TILE_FIELD_Y, huge, true},
        {"tile not finite, Tab", ID_TILE_FIELD_Y, ID_TILE_FIELD_X, endless, false, "E1220"},
        {"media", ID_MEDIA_SIZE_Y, ID_MEDIA_SIZE_X, huge, true},
        {"media, Tab", ID_MEDIA_SIZE_X, ID_MEDIA_SIZE_Y, huge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tvPoint design = doc->getImageSize();
        const tvPoint tiles = doc->getSegmSize();
        const tvPoint roll = doc->getRollSize();
        const wxString shown = text(c.field);
        messages.clear();
        type(c.field, c.typed);
        if (c.enter) {
            wxCommandEvent enter(wxEVT_TEXT_ENTER, c.field);
            enter.SetEventObject(window(c.field));
            window(c.field)->ProcessWindowEvent(enter);
        } else {
            press(c.field, WXK_TAB);
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.told);
        EXPECT_EQ(doc->getImageSize().x, design.x);
        EXPECT_EQ(doc->getImageSize().y, design.y);
        EXPECT_EQ(doc->getSegmSize().x, tiles.x);
        EXPECT_EQ(doc->getSegmSize().y, tiles.y);
        EXPECT_EQ(doc->getRollSize().x, roll.x);
        EXPECT_EQ(doc->getRollSize().y, roll.y);
        EXPECT_EQ(text(c.field), shown) << "the field shows the value in effect again";
    }
    // Typed through the X server into the height field, then Return.
    const tvPoint design = doc->getImageSize();
    const wxString shown = text(ID_DESIGN_SIZE_X);
    auto* height = dynamic_cast<wxTextCtrl*>(window(ID_DESIGN_SIZE_X));
    ASSERT_TRUE(focusOn(height));
    height->SelectAll();
    messages.clear();
    wxUIActionSimulator sim;
    sim.Text(huge.c_str());
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "E783");
    EXPECT_EQ(doc->getImageSize().y, design.y);
    EXPECT_EQ(text(ID_DESIGN_SIZE_X), shown);

    // The percentage that would make the design that large.
    doc->setPercentEntry(true);
    gui->refreshSizePanel();
    messages.clear();
    type(ID_DESIGN_SIZE_X, huge);
    press(ID_DESIGN_SIZE_X, WXK_TAB);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E783");
    EXPECT_DOUBLE_EQ(doc->getImageScale().y, 1.0);
}

// An 80 m wide design with 100 mm tiles needs more than 1,023 tiles: the
// tile engine refuses the grid. The user heard of it only after a later
// entry in a tile field, and the cut then did nothing without a word.
TEST_F(SidePanel, ARefusedTileGridIsToldAtOnceAndTheCutSaysWhy)
{
    configure("<SegmSizeX>100</SegmSizeX><SegmSizeY>100</SegmSizeY><MaxWeedFrameDistance>0</MaxWeedFrameDistance>"
              "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY><ResizeProportionally>0</ResizeProportionally>");
    ASSERT_NE(startWithDesign(150, 80), nullptr);
    DialogScript script; // the weed-frame question and the cut dialog: cancelled
    type(ID_DESIGN_SIZE_X, "200");     // high: 2 rows
    type(ID_DESIGN_SIZE_Y, "80000");   // wide: 800 columns
    press(ID_DESIGN_SIZE_Y, WXK_TAB);
    EXPECT_NEAR(doc->getImageSize().x, 80000, 1);
    ASSERT_EQ(messages.size(), 1u) << "told at once";
    EXPECT_EQ(messages[0], "E551");

    messages.clear();
    wxCommandEvent cut(wxEVT_MENU, ID_CUT_DESIGN); // Ctrl+P's command
    gui->ProcessWindowEvent(cut);
    ASSERT_EQ(messages.size(), 1u) << "the cut says why it does nothing";
    EXPECT_EQ(messages[0], "E551");
    EXPECT_TRUE(script.shown.empty()) << "no cut dialog for a refused grid";

    // Create tiles (1596) after the tile size changed behind the panel's back.
    type(ID_DESIGN_SIZE_X, "80");
    type(ID_DESIGN_SIZE_Y, "150");
    press(ID_DESIGN_SIZE_Y, WXK_TAB);
    messages.clear();
    doc->setSegmSize(tvPoint(0.1, 0.1));
    wxCommandEvent create(wxEVT_BUTTON, ID_TILE_BUTTON);
    create.SetEventObject(window(ID_TILE_BUTTON));
    window(ID_TILE_BUTTON)->ProcessWindowEvent(create);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E551");
}

// Every number of a hand-edited config.xml set to something no setting can
// be. PassMarkSize 1e300 was cast to int for the mark-size slider
// (undefined behaviour), and RollSizeX/Y showed as "-3.00 mm". The sizes
// are shown and used as the packaged defaults; the mark size is 5 mm.
// Also run under the asan preset.
TEST_F(SidePanel, ConfigNumbersNoSettingCanBeAreShownAsTheDefaults)
{
    std::ifstream in(sourceDir() / "resources" / "res" / "default_config.xml", std::ios::binary);
    std::stringstream packaged;
    packaged << in.rdbuf();
    ASSERT_FALSE(packaged.str().empty());
    // The program's own defaults stand in: RollSizeX runs along the roll
    // (25 m), RollSizeY across it (600 mm), as the cutter setup stores them.
    package = panelPackage(packaged.str());
    const std::regex number(R"(>(-?[0-9]+(\.[0-9]+)?)</)");
    for (const char* value : {"1e300", "-3", "nan", "abc"}) {
        SCOPED_TRACE(value);
        const std::string config = std::regex_replace(packaged.str(), number, std::string(">") + value + "</");
        ASSERT_NE(config.find(std::string("<RollSizeX>") + value + "</RollSizeX>"), std::string::npos);
        writeConfig(config);
        ASSERT_NE(startWithDesign(), nullptr);

        // The packaged defaults: RollSize and SegmSize 25000 x 600,
        // TileOverlap 10 x 10, ScaleFactor 100.
        EXPECT_EQ(doc->getRollSize().x, 25000);
        EXPECT_EQ(doc->getRollSize().y, 600);
        EXPECT_EQ(doc->getSegmSize().x, 25000);
        EXPECT_EQ(doc->getSegmSize().y, 600);
        // "nan" and "abc" read as 0, an overlap a file may hold.
        const bool zero = std::string(value) == "nan" || std::string(value) == "abc";
        EXPECT_EQ(doc->getTileOverlap().x, zero ? 0 : 10);
        EXPECT_EQ(doc->getTileOverlap().y, zero ? 0 : 10);
        EXPECT_EQ(doc->getScaleFactor().x, 100);
        EXPECT_EQ(doc->getScaleFactor().y, 100);
        const auto length = [&](double mm) {
            return wxString::Format("%.*f %s", doc->getDecimals(), doc->convertToUnit(mm), doc->getUnitString());
        };
        // ViewUpward reads as set for "1e300" and "-3": the pairs swap.
        const bool upward = gui->isViewUpward();
        EXPECT_EQ(text(ID_MEDIA_SIZE_Y), length(upward ? 25000 : 600));
        EXPECT_EQ(text(ID_MEDIA_SIZE_X), length(upward ? 600 : 25000));
        EXPECT_EQ(text(ID_TILE_FIELD_X), length(upward ? 25000 : 600));
        EXPECT_EQ(text(ID_TILE_FIELD_Y), length(upward ? 600 : 25000));
        EXPECT_EQ(doc->getSelection()->getMarkSize(), 5.0);
        const tvPoint minimum = doc->getTileMinimum();
        EXPECT_TRUE(std::isfinite(minimum.x) && minimum.x >= 0 && minimum.x < 100) << minimum.x;

        // What the frame does with them: every tool group (the mark-size
        // slider of group 5), the tile and media fields committed, the
        // preferences opened and cancelled.
        for (int group = 0; group < 7; ++group)
            gui->activateTool(1480 + group);
        gui->activateTool(1480 + 5);
        auto* slider = dynamic_cast<wxSlider*>(window(ID_GROUP_BAR_FIRST + 6));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetValue(), 5);
        press(ID_TILE_FIELD_X, WXK_TAB);
        press(ID_MEDIA_SIZE_Y, WXK_TAB);
        EXPECT_EQ(doc->getRollSize().y, 600);
        DialogScript script;
        script.act = [](wxDialog& d) {
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            d.FindWindow(wxID_CANCEL)->ProcessWindowEvent(cancel);
        };
        wxCommandEvent settings(wxEVT_MENU, ID_SETTINGS);
        gui->ProcessWindowEvent(settings);
        EXPECT_EQ(doc->getRollSize().x, 25000);
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
}

class LaserCalibration : public SidePanel {
protected:
    // Runs the calibration with the jog dialog answered at (x, y) with
    // result; during the jog, midJog runs (after the first move).
    void calibrate(double x, double y, int result = 1, std::function<void(dialogs::dlg_jog&)> midJog = {})
    {
        DialogScript script;
        script.answer = [&](wxDialog& d) {
            if (auto* jog = dynamic_cast<dialogs::dlg_jog*>(&d)) {
                jogTitle = jog->GetTitle();
                jog->setPosition(x, y);
                if (midJog)
                    midJog(*jog);
                return result;
            }
            return static_cast<int>(wxID_OK);
        };
        gui->setCalibrationPause(0);
        wxCommandEvent command(wxEVT_MENU, ID_LASER_OFFSET); // the Cut menu's entry
        gui->ProcessWindowEvent(command);
        boxes = script.shown;
    }

    // Waits (bounded) until the cutter has received text.
    static std::string waitFor(const FakeCutter& cutter, const std::string& text)
    {
        for (int i = 0; i < 1000 && cutter.received().find(text) == std::string::npos; ++i)
            cutter.waitForBytes(cutter.received().size() + 1, std::chrono::milliseconds(10));
        return cutter.received();
    }

    std::vector<DialogScript::Shown> boxes;
    wxString jogTitle;
};

TEST_F(LaserCalibration, CutsTheCrossesAndStoresTheJoggedOffsets)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<LaserXOffset>1.5</LaserXOffset><LaserYOffset>2.5</LaserYOffset>");
    ASSERT_NE(startWithDesign(), nullptr);
    calibrate(95.5, 98);
    const std::string stream = waitFor(cutter, "LA0;");
    EXPECT_NE(stream.find("LA1;"), std::string::npos) << stream;
    // Two crosses around (100, 100) mm, 5 mm each way (40 units per mm).
    const auto down = hpglMoves(stream, "PD");
    ASSERT_EQ(down.size(), 4u) << stream;
    for (const auto& [x, y] : down) {
        EXPECT_TRUE((x == 4200 && y == 4000) || (x == 4000 && y == 4200)) << stream;
    }
    const auto laserOff = stream.rfind("LA0;");
    ASSERT_NE(laserOff, std::string::npos) << "the laser is switched off at the end";
    EXPECT_GT(laserOff, stream.rfind("LA1;"));
    EXPECT_DOUBLE_EQ(gui->getLaserXOffset(), 4.5);
    EXPECT_DOUBLE_EQ(gui->getLaserYOffset(), 2.0);
    EXPECT_EQ(configValue("LaserXOffset"), "4.500000");
    EXPECT_EQ(configValue("LaserYOffset"), "2.000000");
    EXPECT_EQ(jogTitle, "Jog");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].message, "E44");
    EXPECT_EQ(boxes[0].title, "E45");
    EXPECT_EQ(boxes[1].message, "E121");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(LaserCalibration, AJogOnAnAxisKeepsTheOldOffsetsAndSavesThem)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<LaserYOffset>2.5</LaserYOffset>");
    ASSERT_NE(startWithDesign(), nullptr);
    calibrate(0, 98);
    EXPECT_DOUBLE_EQ(gui->getLaserYOffset(), 2.5);
    EXPECT_EQ(configValue("LaserXOffset"), "0.000000") << "the key the file lacked is written too";
    EXPECT_EQ(configValue("LaserYOffset"), "2.500000");
}

TEST_F(LaserCalibration, ACancelledJogKeepsTheOldOffsets)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<LaserXOffset>1.5</LaserXOffset><LaserYOffset>2.5</LaserYOffset>");
    ASSERT_NE(startWithDesign(), nullptr);
    calibrate(95.5, 98, 0);
    EXPECT_DOUBLE_EQ(gui->getLaserXOffset(), 1.5);
    EXPECT_DOUBLE_EQ(gui->getLaserYOffset(), 2.5);
    EXPECT_NE(waitFor(cutter, "LA0;").find("LA0;"), std::string::npos);
}

TEST_F(LaserCalibration, ACutterThatFailsDuringTheJogKeepsTheOldOffsets)
{
    FakeTcpCutter cutter;
    configure(tcpPort(cutter) + "<LaserXOffset>1.5</LaserXOffset><LaserYOffset>2.5</LaserYOffset>");
    ASSERT_NE(startWithDesign(), nullptr);
    calibrate(95.5, 98, 1, [&](dialogs::dlg_jog& jog) {
        cutter.disconnect(true); // the cutter resets the connection as a failing one does
        jog.setPosition(96, 99); // the next move meets the dead connection
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E33");
    EXPECT_DOUBLE_EQ(gui->getLaserXOffset(), 1.5);
    EXPECT_EQ(configValue("LaserXOffset"), "1.5") << "nothing is stored from a jog the head did not make";
}

TEST_F(LaserCalibration, APortThatDoesNotOpenStopsBeforeTheCross)
{
    configure("<DeviceType>1</DeviceType><PortName>/dev/trelvic-no-such-port</PortName>"
              "<LaserXOffset>1.5</LaserXOffset>");
    ASSERT_NE(startWithDesign(), nullptr);
    calibrate(95.5, 98);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "E33");
    EXPECT_TRUE(jogTitle.empty()) << "no jog over a dead port";
    EXPECT_DOUBLE_EQ(gui->getLaserXOffset(), 1.5);
    EXPECT_EQ(configValue("LaserXOffset"), "1.5");
}

} // namespace
} // namespace trv::test
