// The jog dialog against a fake cutter on loopback with the generic HP-GL
// definition: the layout, the keys (one table), press and hold counted in
// ticks, the position calls, the resend timer, the help address, and how
// the dialog ends.

#include "dlg/dlg_jog.h"

#include "app/help_panel.h"
#include "device/driver.h"
#include "cut/cut.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace trv::test {
namespace {

using dialogs::dlg_jog;

// The fixture joins a document to a fake cutter on loopback, opens the driver through a cutting
// job and puts the dialog on top. A test then compares two things: the position the dialog reports
// and the bytes the cutter received, where 1 mm is 40 units. The objects are created in the order
// cutter, document, driver, dialog, because each needs the one before it, and as locals the dialog
// goes before its driver.
class JogDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // As the program does at start-up, so that the arrow pictures load.
        static const bool handlers = (wxInitAllImageHandlers(), true);
        (void)handlers;
        drivers = useGenericCutter();
        package.add("help/english/inline/simplecontourcut_centermark.htm", "<html></html>")
            .add("help/german/inline/other.htm", "<html></html>");
        for (const char* picture : {"jog_up.png", "jog_down.png", "jog_left.png", "jog_right.png", "jog_origo.png"})
            package.add(std::string("gfx/") + picture, readFile(sourceDir() / "resources/res/gfx" / picture));
        // The same cutter resending its position by a timer.
        std::string timed = readFile(drivers / "generic_hpgl.xml");
        // 13 is the length of "Generic HP-GL", and the 8 below that of "<Config>". Each replaces
        // the first occurrence; a missing one would make replace throw.
        timed.replace(timed.find("Generic HP-GL"), 13, "Timed HP-GL");
        timed.replace(timed.find("<Config>"), 8, "<Config>\n    <UseJogTimer>1</UseJogTimer>");
        // Written under its own file name, so the generic definition without the timer stays
        // available to the other tests.
        writeFile(drivers / "timed_hpgl.xml", timed);
    }

    // The cutter must already exist, as its port number goes into the configuration. The extra
    // keys are inserted as they are, and maker chooses between the generic definition and the
    // timed one.
    cTrelvic& jogDocument(const FakeTcpCutter& cutter, const std::string& extra = {}, int unit = 0,
                          const std::string& maker = "Generic HP-GL")
    {
        return startDocument("<Manufacturer>" + maker + "</Manufacturer>\n"
                                 "<PlotterName>HP-GL cutter 610 mm</PlotterName>\n<DeviceType>6</DeviceType>\n"
                                 "<TcpIp>127.0.0.1</TcpIp>\n<TcpPort>"
                                 + std::to_string(cutter.port()) + "</TcpPort>\n" + extra,
                             unit);
    }

    // The document's cutter, its port open (a cutting job's driver, as the
    // callers have).
    struct OpenDriver {
        // The driver belongs to the job, so a pointer from get() is valid only while this object
        // lives. Tests keep it in a local declared before the dialog.
        std::unique_ptr<cCut> job;
        cDriver* get() const { return job->getDriver(); }
        cDriver* operator->() const { return job->getDriver(); }
    };
    static OpenDriver openDriver(cTrelvic& doc)
    {
        OpenDriver d{std::make_unique<cCut>(&doc)};
        d->open();
        return d;
    }

    // The driver may be null, which the test of the help address makes use of.
    static std::unique_ptr<dlg_jog> makeDialog(cTrelvic& doc, cDriver* driver)
    {
        return std::make_unique<dlg_jog>(nullptr, wxID_ANY, "Jog", wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxCLOSE_BOX, &doc, driver);
    }

    static int countOf(const std::string& s, const std::string& what)
    {
        int n = 0;
        // Goes on one character after each hit, so overlapping hits would count too; for texts
        // such as "PU" there are none.
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    }
    // Waits (bounded) until the cutter received what at least count times.
    static bool waitFor(const FakeTcpCutter& cutter, const std::string& what, int count)
    {
        // At most 1000 rounds of 5 ms, about five seconds. The wait sleeps without running the
        // event loop, so it suits moves that are sent directly, not those that depend on a timer
        // or on mouse events.
        for (int i = 0; i < 1000; ++i) {
            if (countOf(cutter.received(), what) >= count)
                return true;
            wxMilliSleep(5);
        }
        return false;
    }

    // A key-down handed to the filter, as the toolkit does.
    static int press(dlg_jog& d, int key, int modifiers = 0, wxEventType type = wxEVT_KEY_DOWN)
    {
        // The filter is called directly and its answer returned, so a test can tell a key that was
        // swallowed (Event_Ignore) from one passed on (Event_Skip).
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetAltDown(modifiers & wxMOD_ALT);
        return d.getKeyFilter()->FilterEvent(event);
    }

    std::filesystem::path drivers;
};

TEST_F(JogDialog, LayoutAndStart)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    // Three bytes are the length of "IN;". The count after it shows that opening the driver and
    // creating the dialog together initialise the cutter once.
    ASSERT_TRUE(cutter.waitForBytes(3));
    EXPECT_EQ(countOf(cutter.received(), "IN;"), 1);
    wxAuiManager* aui = d->getAuiManager();
    EXPECT_EQ(aui->GetPane("settings").min_size.x, 360);
    EXPECT_EQ(aui->GetPane("help").best_size.x, 260);
    EXPECT_FALSE(aui->GetPane("help").IsShown());
    ASSERT_EQ(d->getNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(d->getNotebook()->GetPageText(0), "Jog");
    EXPECT_FALSE(d->FindWindow(dlg_jog::ID_POSX)->IsEnabled());
    EXPECT_FALSE(d->FindWindow(dlg_jog::ID_POSY)->IsEnabled());
    wxWindow* stepText = d->FindWindow(dlg_jog::ID_STEPTEXT);
    EXPECT_EQ(stepText->GetFont().GetPointSize(), 16);
    EXPECT_EQ(stepText->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The label is text 448 followed by the step, and the dialog starts in step mode 0 with 10 mm.
    EXPECT_EQ(stepText->GetLabel(), "E448 10.00 mm");
    EXPECT_EQ(d->GetEscapeId(), 5101);
    EXPECT_EQ(d->GetAffirmativeId(), 5100);
    auto* cross = dynamic_cast<wxFlexGridSizer*>(d->FindWindow(dlg_jog::ID_UP)->GetContainingSizer());
    ASSERT_NE(cross, nullptr);
    // The gaps are negative, so neighbouring cells of the arrow cross overlap by 8 pixels.
    EXPECT_EQ(cross->GetVGap(), -8);
    EXPECT_EQ(cross->GetHGap(), -8);
    EXPECT_EQ(d->getPosition(), tvPoint(0, 0));
    EXPECT_EQ(d->getStepmode(), 0);
    // The generic definition has no UseJogTimer, so no timer is created and callers must expect
    // null.
    EXPECT_EQ(d->getResendTimer(), nullptr);
    EXPECT_EQ(shown(*d, dlg_jog::ID_POSX), "0.00 mm");

    d->setImage("contourcut/center_left.png");
    EXPECT_TRUE(d->FindWindow(dlg_jog::ID_IMAGE)->IsShown());
    d->setInfoText("Put the laser on the mark");
    EXPECT_EQ(d->FindWindow(dlg_jog::ID_INFO)->GetLabel(), "Put the laser on the mark");
    d->setOkLabel("Next");
    EXPECT_EQ(d->FindWindow(dlg_jog::ID_OK)->GetLabel(), "Next");
}

TEST_F(JogDialog, StepTextInInches)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter, {}, 2);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    // Step mode 2 is 0.1 mm, which is about 0.004 inch and appears as 0.00 with two decimals.
    d->setStepmode(2);
    EXPECT_EQ(d->getStepmode(), 2);
    EXPECT_EQ(d->FindWindow(dlg_jog::ID_STEPTEXT)->GetLabel(), "E448 0.00 " + doc.getUnitString());
}

// Keys, one row each: the key, its modifiers, Rotate90, and the change.
struct KeyRow {
    // dx and dy are the changes in mm from the start at (100, 100), not the position itself.
    const char* name;
    int key;
    int modifiers;
    bool rotate90;
    double dx, dy;
};

class JogKeys : public JogDialog, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(JogKeys, MoveAndSend)
{
    const KeyRow& row = GetParam();
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter, row.rotate90 ? "<Rotate90>1</Rotate90>\n" : "<Rotate90>0</Rotate90>\n");
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    // Starting at 100 leaves room for the negative steps, since a key move stops at 0. The call
    // sends a move as well, 100 mm times 40, and waiting for it keeps it out of the count below.
    d->setPosition(100, 100);
    ASSERT_TRUE(waitFor(cutter, "PU4000,4000;", 1));
    const int movesBefore = countOf(cutter.received(), "PU");
    // Event_Ignore keeps the key from the ordinary handlers, so it does not also move the focus
    // between the controls. The letter is swallowed too.
    EXPECT_EQ(press(*d, row.key, row.modifiers), wxEventFilter::Event_Ignore);
    EXPECT_NEAR(d->getPositionX(), 100 + row.dx, 1e-9);
    EXPECT_NEAR(d->getPositionY(), 100 + row.dy, 1e-9);
    // Every key-down sends the position, also one that changed nothing.
    // Without Rotate90 the cutter takes y first.
    const int ux = int(std::lround((100 + row.dx) * 40)), uy = int(std::lround((100 + row.dy) * 40));
    // For LeftNoRotate the position becomes (100, 90), that is 4000 and 3600 units, and with y
    // first the cutter gets "PU3600,4000;". Rounding matters for steps such as 99.9 mm, whose
    // product need not be exactly 3996.
    const std::string expected =
        wxString::Format("PU%d,%d;", row.rotate90 ? ux : uy, row.rotate90 ? uy : ux).ToStdString();
    // waitFor is content with at least this many moves. The short sleep and the exact count after
    // it catch a second move sent for the same key.
    EXPECT_TRUE(waitFor(cutter, "PU", movesBefore + 1));
    wxMilliSleep(20);
    EXPECT_EQ(countOf(cutter.received(), "PU"), movesBefore + 1);
    // For the letter the expected move equals the one from setPosition, so there the count above
    // is what proves that the key sent something.
    EXPECT_NE(cutter.received().rfind(expected), std::string::npos) << expected << " in " << cutter.received();
}

// The plain step is 10 mm; Shift makes it 50, Ctrl 1 and Alt 0.1, with Shift before Ctrl before
// Alt. A diagonal key moves 0.66 of the step on each axis, 6.6 mm here. With Rotate90 left is +y,
// without it -y, while up is +x.
INSTANTIATE_TEST_SUITE_P(
    Table, JogKeys,
    ::testing::Values(KeyRow{"Up", WXK_UP, 0, true, 10, 0}, KeyRow{"KeypadDown", WXK_NUMPAD_DOWN, 0, true, -10, 0},
                      KeyRow{"Keypad2", WXK_NUMPAD2, 0, true, -10, 0}, KeyRow{"Left", WXK_LEFT, 0, true, 0, 10},
                      KeyRow{"LeftNoRotate", WXK_LEFT, 0, false, 0, -10},
                      KeyRow{"Right", WXK_RIGHT, 0, true, 0, -10},
                      KeyRow{"ShiftBeatsCtrl", WXK_UP, wxMOD_SHIFT | wxMOD_CONTROL, true, 50, 0},
                      KeyRow{"ShiftAndAlt", WXK_UP, wxMOD_SHIFT | wxMOD_ALT, true, 50, 0},
                      KeyRow{"CtrlBeatsAlt", WXK_UP, wxMOD_CONTROL | wxMOD_ALT, true, 1, 0},
                      KeyRow{"Alt", WXK_DOWN, wxMOD_ALT, true, -0.1, 0},
                      KeyRow{"Keypad7", WXK_NUMPAD7, 0, true, 6.6, 6.6},
                      KeyRow{"KeypadHomeNoRotate", WXK_NUMPAD_HOME, 0, false, 6.6, -6.6},
                      KeyRow{"KeypadPageUp", WXK_NUMPAD_PAGEUP, 0, true, 6.6, -6.6},
                      KeyRow{"Keypad1", WXK_NUMPAD1, 0, true, -6.6, 6.6},
                      KeyRow{"KeypadPageDown", WXK_NUMPAD_PAGEDOWN, 0, true, -6.6, -6.6},
                      KeyRow{"Letter", 'A', 0, true, 0, 0}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

TEST_F(JogDialog, ClampingStepModesAndTheEnds)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    // setPosition takes a negative value as it is; the limit at 0 is applied by the key moves that
    // follow.
    d->setPosition(-5, 3);
    EXPECT_EQ(d->getPosition(), tvPoint(-5, 3));
    ASSERT_TRUE(cutter.waitForBytes(cutter.received().find("PU-200,120;") != std::string::npos ? 0 : 1));
    // The key changes y alone, from 3 to 13, yet x goes from -5 to 0: the limit is applied to both
    // axes on a key move.
    press(*d, WXK_LEFT); // y + 10; x clamps to 0
    EXPECT_EQ(d->getPosition(), tvPoint(0, 13));
    // With Shift the diagonal is 0.66 times 50, so 33 mm: y would be 13 - 33 = -20 and ends at 0.
    press(*d, WXK_NUMPAD3, wxMOD_SHIFT); // y - 33 and x - 33: both stay at 0
    EXPECT_EQ(d->getPosition(), tvPoint(0, 0));
    EXPECT_EQ(shown(*d, dlg_jog::ID_POSY), "0.00 mm");

    // Clear and keypad 5 cycle the steps and send nothing.
    ASSERT_TRUE(waitFor(cutter, "PU0,0;", 1));
    // Taken after the last move has arrived; a move still on its way would make the comparison
    // below fail.
    const std::string before = cutter.received();
    // The three keys do the same, so pressing them in turn goes once round the steps: 10 to 1, to
    // 0.1 and back to 10.
    for (int key : {WXK_NUMPAD5, WXK_CLEAR, WXK_NUMPAD_BEGIN}) {
        press(*d, key);
        EXPECT_EQ(d->getStep(), key == WXK_NUMPAD_BEGIN ? 10.0 : key == WXK_CLEAR ? 0.1 : 1.0);
    }
    EXPECT_EQ(d->getStepmode(), 0);
    wxMilliSleep(50);
    EXPECT_EQ(cutter.received(), before);

    // Character hooks: other events pass, Tab goes to the notebook.
    EXPECT_EQ(press(*d, 'x', 0, wxEVT_KEY_UP), wxEventFilter::Event_Skip);
    EXPECT_EQ(press(*d, WXK_TAB, 0, wxEVT_CHAR_HOOK), wxEventFilter::Event_Ignore);

    struct EndRow {
        std::function<void(dlg_jog&)> act;
        int result;
    };
    // The same dialog is run four times, so each way of ending must leave it fit to be shown
    // again. Both Enter keys answer 1, Escape and the close box 0.
    for (const EndRow& row : {EndRow{[](dlg_jog& j) { press(j, WXK_ESCAPE, 0, wxEVT_CHAR_HOOK); }, 0},
                              EndRow{[](dlg_jog& j) { press(j, WXK_RETURN, 0, wxEVT_CHAR_HOOK); }, 1},
                              EndRow{[](dlg_jog& j) { press(j, WXK_NUMPAD_ENTER, 0, wxEVT_CHAR_HOOK); }, 1},
                              EndRow{[](dlg_jog& j) { j.Close(); }, 0}}) {
        d->setPosition(12, 34);
        // The cast holds because the dialog run here is the dlg_jog created above.
        ModalAnswer hook([&](wxDialog& shown) { row.act(static_cast<dlg_jog&>(shown)); });
        EXPECT_EQ(d->ShowModal(), row.result);
        // The close box leaves the dialog to its caller: readable after the run.
        EXPECT_EQ(d->getPosition(), tvPoint(12, 34));
    }
}

TEST_F(JogDialog, PressAndHoldCountsTicks)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    d->setStepmode(2); // plays no part
    ASSERT_TRUE(cutter.waitForBytes(3));
    const int before = countOf(cutter.received(), "PU");
    d->setRepeating(dlg_jog::ID_UP);
    // The real timer is stopped so that its ticks do not mix with the ones sent by hand; the
    // result then depends on the number of ticks and not on time.
    d->getRepeatTimer()->Stop(); // the ticks are driven here
    wxTimerEvent tick(*d->getRepeatTimer());
    double expected = 0;
    for (int n = 0; n < 1000; ++n) {
        d->ProcessWindowEvent(tick);
        // Tick n moves by 0.00018 * n + 0.000001 mm, so the head speeds up while the button is
        // held: 0.000001 mm at first and about 0.18 mm at tick 999, about 89.9 mm in all.
        expected += 0.00018 * n + 0.000001;
    }
    EXPECT_NEAR(d->getPositionX(), expected, 1e-9);
    d->stopRepeating();
    // Moves are sent for one tick in eight, so 1000 ticks give 125. The position itself changes on
    // each tick.
    const auto sent = [&] { return countOf(cutter.received(), "PU") - before; };
    for (int i = 0; i < 200 && sent() < 125; ++i)
        wxMilliSleep(10);
    EXPECT_EQ(sent(), 125);

    // Left with Rotate90 on: +y; a step is never more than the tile size.
    doc.setSegmSize(tvPoint(2000, 0.05));
    // A new hold starts slowly again, so n counts from 0 here too. y is still 0, because the first
    // hold moved x alone.
    d->setRepeating(dlg_jog::ID_LEFT);
    d->getRepeatTimer()->Stop();
    double capped = 0;
    for (int n = 0; n < 1000; ++n) {
        d->ProcessWindowEvent(tick);
        // The growing step passes 0.05 at tick 278 (0.050041 mm); from there on each tick adds
        // 0.05, the tile size in y set above.
        capped += std::min(0.05, 0.00018 * n + 0.000001);
    }
    EXPECT_NEAR(d->getPositionY(), capped, 1e-9);
    d->stopRepeating();
}

// The same with the mouse: the X server holds the left button down on
// the up arrow, the head moves again and again while it is held (the
// timer's ticks, at most one move per 8 ticks on the port), and the
// release sends the last position and stops the moves.
TEST_F(JogDialog, HoldingTheMouseOnAnArrowRepeatsTheMove)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    // The window must really be on the screen, since the X server delivers the simulated mouse
    // events by position.
    d->Show();
    d->Raise();
    auto* up = dynamic_cast<dlg_jog::JogBitmapButton*>(d->FindWindow(dlg_jog::ID_UP));
    ASSERT_NE(up, nullptr);
    // Shown and placed before the pointer goes there.
    for (int i = 0; i < 200 && !up->IsShownOnScreen(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    // Another 100 ms of events after the button appears, so that a late move or resize of the
    // window is over before its rectangle is read.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    ASSERT_TRUE(cutter.waitForBytes(3));
    const int before = countOf(cutter.received(), "PU");
    // Unlike waitFor this runs the event loop between the checks, as the timer's ticks and the
    // mouse events arrive through it. The condition is tested once more at the end, and its value
    // is the answer.
    const auto yieldUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return done();
    };

    wxUIActionSimulator mouse;
    const wxRect r = up->GetScreenRect();
    mouse.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    // The press is sent only once the pointer is known to be over the button; earlier it could
    // land on whatever lies under the old position.
    ASSERT_TRUE(yieldUntil([&] { return up->GetScreenRect().Contains(wxGetMousePosition()); }));
    mouse.MouseDown();
    ASSERT_TRUE(yieldUntil([&] { return up->isPressed(); })) << "the button never saw the press";
    // Held: several moves reach the port, each farther up.
    ASSERT_TRUE(yieldUntil([&] { return countOf(cutter.received(), "PU") - before >= 4; }));
    EXPECT_TRUE(up->isPressed());
    mouse.MouseUp();
    ASSERT_TRUE(yieldUntil([&] { return !up->isPressed(); }));
    // Read after the button has seen the release, so it is the position at which the head must
    // stay.
    const double released = d->getPositionX();
    EXPECT_GT(released, 0.0);
    EXPECT_EQ(d->getPositionY(), 0.0);
    // After the release nothing moves; the port's last move is the
    // position at the release (40 units per mm), and the x positions sent
    // grow with every move.
    const auto xsSent = [&] {
        std::vector<long> out;
        const std::string got = cutter.received();
        // Skips the two letters of "PU" and lets strtol stop at the comma, which gives the first
        // coordinate of each move. That is x, the axis the up arrow moves.
        for (size_t at = got.find("PU"); at != std::string::npos; at = got.find("PU", at + 1))
            out.push_back(std::strtol(got.c_str() + at + 2, nullptr, 10));
        return out;
    };
    // Allows one unit, because the cutter gets whole units while the position is not rounded.
    EXPECT_TRUE(yieldUntil([&] { return std::fabs(xsSent().back() - released * 40) <= 1.0; })) << cutter.received();
    const int moves = countOf(cutter.received(), "PU");
    // Gives a timer that had not stopped about 100 ms to tick; then neither the position nor the
    // number of moves may have changed.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    EXPECT_EQ(d->getPositionX(), released);
    EXPECT_EQ(countOf(cutter.received(), "PU"), moves);
    const std::vector<long> xs = xsSent();
    const std::string stream = cutter.received();
    ASSERT_GE(xs.size(), static_cast<size_t>(before) + 4);
    // Starts at the second move of the hold, so moves from before the press are not compared.
    // Equal neighbours are allowed: after eight ticks x is about 0.005 mm, a fifth of a unit, so
    // early moves can round to the same number.
    for (size_t i = static_cast<size_t>(before) + 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i], xs[i - 1]) << stream;
    EXPECT_NEAR(static_cast<double>(xs.back()), released * 40, 1.0) << stream;
    d->Hide();
}

TEST_F(JogDialog, ResendTimerOnlyWithUseJogTimer)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter, {}, 0, "Timed HP-GL");
    auto driver = openDriver(doc);
    ASSERT_TRUE(driver->isUseJogTimer());
    auto d = makeDialog(doc, driver.get());
    ASSERT_NE(d->getResendTimer(), nullptr);
    EXPECT_EQ(d->getResendTimer()->GetInterval(), 2000);
    // Sends "PU40,80;" a first time. The tick handed over below sends the same again without
    // waiting for the interval of 2000 ms, hence two in all.
    d->setPosition(1, 2);
    wxTimerEvent tick(*d->getResendTimer());
    d->ProcessWindowEvent(tick);
    for (int i = 0; i < 200 && countOf(cutter.received(), "PU40,80;") < 2; ++i)
        wxMilliSleep(10);
    EXPECT_EQ(countOf(cutter.received(), "PU40,80;"), 2);
}

TEST_F(JogDialog, HelpPageAddress)
{
    FakeTcpCutter cutter;
    struct Row {
        const char* language;
        const char* folder;
    };
    // German has a help folder in the package but not this page, and the third name has no folder
    // at all; both fall back to the English page.
    for (const Row& row : {Row{"English", "english"}, Row{"German", "english"}, Row{"../x", "english"}}) {
        cTrelvic& doc = jogDocument(cutter);
        doc.setLanguage(row.language);
        auto d = makeDialog(doc, nullptr);
        // The name is given in mixed case while the package has it in lower case, and the address
        // must use the lower-case form.
        d->setHelpPage("SimpleContourCut_CenterMark.htm");
        auto* help = dynamic_cast<HelpPanel*>(d->FindWindow(HelpPanel::ID_PANEL));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(d->getAuiManager()->GetPane("help").IsShown());
        EXPECT_TRUE(help->getHomePage().EndsWith(wxString::Format(
            "res.pkg;protocol=zip/help/%s/inline/simplecontourcut_centermark.htm", row.folder)))
            << help->getHomePage();
        EXPECT_TRUE(help->getHomePage().StartsWith("wxfs:///"));
        // An empty name hides the pane again.
        d->setHelpPage(wxString());
        EXPECT_FALSE(d->getAuiManager()->GetPane("help").IsShown());
    }
}

// One arrow key typed through the X server moves the head one step and
// sends one move: the key press reaches the filter once, also where GTK
// hands it on to the parent windows.
TEST_F(JogDialog, ATypedArrowMovesOneStep)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter, "<Rotate90>1</Rotate90>\n");
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    d->setPosition(100, 100);
    ASSERT_TRUE(waitFor(cutter, "PU4000,4000;", 1));
    const int movesBefore = countOf(cutter.received(), "PU");
    // The key goes through the X server and the toolkit instead of press, so the whole path to the
    // filter is tested. The condition ends the wait as soon as the head has moved.
    typeInto(*d, *d->getNotebook(), WXK_UP, [&] { return d->getPositionX() != 100; });
    EXPECT_NEAR(d->getPositionX(), 110, 1e-9);
    EXPECT_NEAR(d->getPositionY(), 100, 1e-9);
    EXPECT_TRUE(waitFor(cutter, "PU4400,4000;", 1));
    // Leaves time for a second move, which would come if the filter saw the key again at a parent
    // window; the exact count then fails.
    wxMilliSleep(50);
    EXPECT_EQ(countOf(cutter.received(), "PU"), movesBefore + 1) << cutter.received();
}

// The simple contour cut's instruction (text 410) breaks into lines inside
// the pane of fixed width; it used to run past its edge, cut off after a few
// words.
TEST_F(JogDialog, ALongInstructionBreaksIntoLinesInsideThePane)
{
    package.add("languages/English.xml", readFile(sourceDir() / "resources/res/languages/English.xml"));
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    auto d = makeDialog(doc, driver.get());
    const wxString instruction = doc._TR(410);
    // Makes sure the real text is long enough for the test to mean anything; a short one would fit
    // on one line.
    ASSERT_GT(instruction.length(), 100u);
    d->setInfoText(instruction);
    d->Show();
    // The pane gets its size and the text its line breaks while events are handled, so the loop
    // runs before anything is measured.
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    wxWindow* info = d->FindWindow(dlg_jog::ID_INFO);
    ASSERT_NE(info, nullptr);
    expectWrappedInside(*info, *d->getAuiManager()->GetPane("settings").window, instruction);
}

TEST_F(JogDialog, KeysReachOtherWindowsOnlyWhenTheDialogIsGone)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = jogDocument(cutter);
    auto driver = openDriver(doc);
    wxFrame frame(nullptr, wxID_ANY, "other");
    int keys = 0;
    frame.Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent&) { ++keys; });
    frame.Show();
    auto d = makeDialog(doc, driver.get());
    // The event names the other frame as its source, yet the filter sees it first, because
    // wxWidgets asks its event filters before any window's handlers.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'Q';
    down.SetEventObject(&frame);
    frame.ProcessWindowEvent(down);
    // The dialog is neither shown nor modal here: its mere existence is enough to keep keys from
    // other windows.
    EXPECT_EQ(keys, 0);
    // Destroying the dialog must take its filter out as well; the same event then reaches the
    // frame.
    d.reset();
    frame.ProcessWindowEvent(down);
    EXPECT_EQ(keys, 1);
}

} // namespace
} // namespace trv::test
