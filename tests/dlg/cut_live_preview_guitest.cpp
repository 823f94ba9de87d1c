// The cut dialog's life: the first preview as it opens, previews recomputed
// on a worker after each pause in the changes, stale runs dropped, and the
// ends, OK writing config.xml and Cancel leaving it byte for byte.

#include "cut/cut.h"
#include "dlg/dlg_cut.h"
#include "dlg/preview_canvas.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "tests/dlg/user_input.h"
#include "tests/support/fake_cutter.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/dcmemory.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/timer.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <functional>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

namespace trv::test {
namespace {

using dialogs::dlg_cut;
using dialogs::dlg_preview;
using Clock = std::chrono::steady_clock;

class CutLivePreview : public CutTransfer {
protected:
    // Runs the toolkit's loop (timers, queued reports) until done or the
    // bound; false at the bound.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60))
    {
        const auto end = Clock::now() + bound;
        while (!done()) {
            if (Clock::now() > end)
                return false;
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static void pumpFor(std::chrono::milliseconds span)
    {
        const auto end = Clock::now() + span;
        pumpUntil([&] { return Clock::now() > end; }, span + std::chrono::seconds(1));
    }

    // A design of count small squares in rows, on one tile.
    void design(int count)
    {
        for (int i = 0; i < count; ++i) {
            const double x = 10 + (i % 100) * 5.0;
            const double y = 10 + (i / 100) * 5.0;
            doc->getImagePaths().push_back(activeSquare(x, y, x + 3, y + 3));
        }
        gridAlongX({600});
    }

    // The dialog, its preview job placing the design as drawn (the first
    // run starts with the first turn of the toolkit's loop).
    dlg_cut& openLive()
    {
        dlg_cut& d = open();
        d.getPreviewJob()->useMatrix(false);
        return d;
    }

    // For review (scripts/dialog_screenshots.sh): while TRV_DIALOG_SHOTS
    // names a folder, the dialog is shown and grabbed as dlg_cut.png.
    static void takeScreenshot(dlg_cut& d)
    {
        wxString folder;
        wxString grabber;
        if (!wxGetEnv("TRV_DIALOG_SHOTS", &folder) || !wxGetEnv("TRV_GRAB_WINDOW", &grabber))
            return;
        d.Show();
        d.Raise();
        pumpFor(std::chrono::milliseconds(800));
        const wxRect r = d.GetScreenRect();
        wxExecute(wxString::Format("python3 \"%s\" %d %d %d %d \"%s/dlg_cut.png\"", grabber, r.x, r.y, r.width,
                                   r.height, folder),
                  wxEXEC_SYNC);
        d.Hide();
    }

    // What the X server shows of the window's client area (the toolkit's
    // screen context can give back a stale picture). Taken without letting
    // the toolkit run meanwhile.
    wxImage clientOnScreen(wxWindow& window) const
    {
        const wxSize size = window.GetClientSize();
        const wxPoint at = window.ClientToScreen(wxPoint(0, 0));
        const std::string file = (dir() / "screen.png").string();
        std::vector<std::string> args = {"python3",
                                         (sourceDir() / "scripts" / "grab_window.py").string(),
                                         std::to_string(at.x),
                                         std::to_string(at.y),
                                         std::to_string(size.x),
                                         std::to_string(size.y),
                                         file};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NOEVENTS | wxEXEC_NODISABLE) != 0)
            return wxImage();
        return wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    }

    // The canvas's whole picture of the part it shows, painted at once.
    static wxImage paintedAfresh(dialogs::PreviewCanvas& canvas)
    {
        wxBitmap bitmap(canvas.GetClientSize(), 24);
        {
            wxMemoryDC dc(bitmap);
            canvas.DoPrepareDC(dc);
            canvas.paintAfresh(dc);
        }
        return bitmap.ConvertToImage();
    }

    static bool settled(const dlg_cut& d) { return !d.isPreviewRunning() && d.getShownRun() == d.getPreviewRuns(); }

    void click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
};

// Opening computes the first preview at once; 2303 shows its length.
TEST_F(CutLivePreview, OpeningShowsTheFirstPreview)
{
    startDoc("<RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY><PreviewBlack>1</PreviewBlack>");
    design(10);
    dlg_cut& d = openLive();
    EXPECT_TRUE(d.isStartupDone());
    ASSERT_TRUE(pumpUntil([&] { return d.getShownRun() == 1 && settled(d); }));
    dlg_preview& panel = *d.getPreviewPanel();
    EXPECT_TRUE(panel.IsThisEnabled());
    EXPECT_GT(panel.getPoints().size(), 10u);
    EXPECT_EQ(text(dlg_cut::ID_JOB_LENGTH), wxString::Format("%.2f mm", panel.getImageLength()));
    EXPECT_EQ(d.getNumCopies(), 1);
    EXPECT_FALSE(d.isError());
    takeScreenshot(d);
}

// The shown dialog in the toolkit's own loop: a picture too large for one
// paint is drawn in steps, by the paint handler and in idle time, and the
// screen comes to hold the whole of it, the knife included, with no event
// from outside: after the first preview; after the point marks go on and
// one paint of the whole canvas is all that follows; and after they go off
// again and paints of a small part of the canvas (as a caret or a label
// nearby asks for) draw the rest. The first preview of the program stayed
// at the part one paint drew (13 of 16 openings): a paint is no event that
// brings idle time back and nothing asked for it, and a paint of a small
// part that finished the picture showed only that part. (A timer's tick
// brings idle time back: the timers here end a wait.)
TEST_F(CutLivePreview, TheShownDialogDrawsTheWholePicture)
{
    startDoc("<RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY><PreviewBlack>1</PreviewBlack>");
    // 20,000 small squares in 100 rows: some 120,000 moves.
    for (int i = 0; i < 20000; ++i) {
        const double x = 10 + (i % 200) * 2.0;
        const double y = (i / 200) * 1.0;
        doc->getImagePaths().push_back(activeSquare(x, y, x + 0.6, y + 0.6));
    }
    gridAlongX({600});
    dlg_cut& d = openLive();
    dialogs::PreviewCanvas& canvas = *d.getPreviewPanel()->getCanvas();

    // Pixels of the screen that are not the whole picture painted at once
    // (the screen blends the knife a shade apart).
    std::vector<int> differing;
    auto look = [&] {
        const wxImage onScreen = clientOnScreen(canvas);
        const wxImage whole = paintedAfresh(canvas);
        if (!onScreen.IsOk() || onScreen.GetSize() != whole.GetSize())
            return -1;
        int count = 0;
        const unsigned char* a = onScreen.GetData();
        const unsigned char* b = whole.GetData();
        for (int i = 0; i < whole.GetWidth() * whole.GetHeight(); ++i, a += 3, b += 3)
            count += std::abs(a[0] - b[0]) > 2 || std::abs(a[1] - b[1]) > 2 || std::abs(a[2] - b[2]) > 2;
        return count;
    };
    // The new pictures after the first preview: its first paint made at
    // once, in idle time after the canvas's own idle handler has run (a
    // window made after the dialog gets its idle event after the canvas's),
    // once whatever the last look left to lay out is done.
    const std::function<void()> changes[] = {
        [&] {
            d.getPreviewPanel()->setShowPoints(true);
            canvas.Refresh(false);
            canvas.Update();
        },
        [&] {
            d.getPreviewPanel()->setShowPoints(false);
            canvas.Refresh(false);
            canvas.Update();
            for (int i = 0; i < 200; ++i) {
                canvas.RefreshRect(wxRect(0, 0, 8, 8), false);
                canvas.Update();
            }
        },
    };
    wxTimer end;
    // The look waits for the steps, which take a few times as long as the
    // picture painted at once (far longer in a checked build on a busy
    // machine than here).
    const auto waitForThePicture = [&] {
        const auto before = Clock::now();
        paintedAfresh(canvas);
        const auto once = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
        end.StartOnce(static_cast<int>(3000 + 4 * once.count()));
    };
    std::optional<Clock::time_point> changeAt;
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        differing.push_back(look());
        if (differing.size() > std::size(changes) || d.getShownRun() == 0)
            d.EndModal(wxID_CANCEL);
        else
            changeAt = Clock::now() + std::chrono::milliseconds(500);
    });
    wxFrame* late = new wxFrame(nullptr, wxID_ANY, wxS("late"));
    late->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        event.Skip();
        if (!changeAt)
            return;
        if (Clock::now() < *changeAt) {
            event.RequestMore();
            return;
        }
        changeAt.reset();
        changes[differing.size() - 1]();
        waitForThePicture();
    });
    d.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent& event) {
            event.Skip();
            d.CallAfter(waitForThePicture);
        },
        dlg_cut::ID_PREVIEW_READY);
    end.StartOnce(120000); // no preview at all
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    late->Destroy();
    ASSERT_EQ(d.getShownRun(), 1) << "one run only";
    EXPECT_EQ(differing, std::vector<int>({0, 0, 0}));
}

// Three changes 200 ms apart give one run, after the third.
TEST_F(CutLivePreview, ABurstOfChangesGivesOneRun)
{
    startDoc();
    design(10);
    dlg_cut& d = openLive();
    ASSERT_TRUE(pumpUntil([&] { return settled(d) && d.getShownRun() == 1; }));
    for (int i = 0; i < 3; ++i) {
        d.getTimer()->StartOnce(dlg_cut::kChangeDelayMs);
        pumpFor(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(d.getPreviewRuns(), 1);
    ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() == 2 && settled(d); }));
    pumpFor(std::chrono::milliseconds(700));
    EXPECT_EQ(d.getPreviewRuns(), 2);
}

// A change during a slow run stops it; only the new run reaches the panel,
// which stays disabled until then; the run sees the controls as they were
// when it started.
TEST_F(CutLivePreview, AChangeStopsASlowRun)
{
    startDoc();
    design(20000);
    dlg_cut& d = openLive();
    ASSERT_TRUE(pumpUntil([&] { return d.isPreviewRunning(); }));
    as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(2);
    d.getTimer()->StartOnce(1);
    ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() == 2; }));
    EXPECT_FALSE(d.getPreviewPanel()->IsThisEnabled());
    ASSERT_TRUE(pumpUntil([&] { return settled(d); }));
    EXPECT_EQ(d.getShownRun(), 2);
    EXPECT_TRUE(d.getPreviewPanel()->IsThisEnabled());
    EXPECT_EQ(d.getPreviewJob()->getNumLaps(), 2);
    EXPECT_EQ(text(dlg_cut::ID_JOB_LENGTH), wxString::Format("%.2f mm", d.getPreviewPanel()->getImageLength()));
}

// A change of the document while a run computes waits for the run and is
// followed by a complete one.
TEST_F(CutLivePreview, DocumentChangesWaitForTheRun)
{
    startDoc();
    design(20000);
    dlg_cut& d = openLive();
    ASSERT_TRUE(pumpUntil([&] { return d.isPreviewRunning(); }));
    bool ranAlone = false;
    d.stopPreviewWhile([&] { ranAlone = !d.isPreviewRunning(); });
    EXPECT_TRUE(ranAlone);
    ASSERT_TRUE(pumpUntil([&] { return d.getShownRun() > 0 && settled(d); }));
    EXPECT_EQ(d.getShownRun(), 2);
}

// Deleting the dialog during a run waits for the worker; the plug-in's
// panel goes before the notebook.
TEST_F(CutLivePreview, DeletingDuringARunWaitsForTheWorker)
{
    cutter({{"PluginDriver", "Blade"}});
    startDoc();
    RecordingPlugin& p = addPlugin();
    design(20000);
    openLive();
    ASSERT_TRUE(pumpUntil([&] { return dialog->isPreviewRunning(); }));
    delete dialog;
    dialog = nullptr;
    ASSERT_FALSE(p.calls.empty());
    EXPECT_EQ(p.calls.back(), "destroyAttributesPanel");
}

// OK writes config.xml before ShowModal returns; OK with a tile distance
// beyond the field's maximum stays open and writes nothing; Cancel and
// closing the window after changes and runs leave config.xml as it was.
TEST_F(CutLivePreview, EndingWithOkCancelAndClose)
{
    cutter({{"Pens", "3"}, {"PluginDriver", "Blade"}});
    startDoc();
    addPlugin();
    design(10);
    dlg_cut& d = openLive();
    const std::string before = config();

    bool stayedOpen = false;
    std::string whileOpen;
    d.CallAfter([&] {
        type(dlg_cut::ID_TILE_DISTANCE, "150");
        click(wxID_OK);
        stayedOpen = d.IsModal();
        whileOpen = config();
        type(dlg_cut::ID_TILE_DISTANCE, "2");
        as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(3);
        d.getTimer()->StartOnce(1);
        pumpUntil([&] { return d.getPreviewRuns() >= 2 && settled(d); });
        click(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(whileOpen, before);
    EXPECT_EQ(config(), before);

    d.CallAfter([&] { d.Close(); });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(config(), before);

    std::string atOk;
    d.CallAfter([&] {
        click(wxID_OK);
        atOk = config();
    });
    EXPECT_EQ(d.ShowModal(), wxID_OK);
    EXPECT_NE(atOk, before);
    EXPECT_NE(atOk.find("<NumLaps>3</NumLaps>"), std::string::npos);
    EXPECT_NE(atOk.find("<PluginKey>1</PluginKey>"), std::string::npos);
}

// Typed in and clicked as a user does: a spacing of 150 mm (the most is
// 100) and Cut. The field used to hold 100 once the focus left it and the
// cut went ahead with a spacing the user never saw. Now the field keeps
// 150 mm and the dialog stays open with the focus on it and says why;
// Apply refuses it the same way; nothing is saved.
TEST_F(CutLivePreview, ASpacingAboveTheMostIsRefusedAndSaid)
{
    startDoc();
    design(10);
    dlg_cut& d = openLive();
    const std::string before = config();
    struct Seen {
        bool open = false;
        wxString spacing;
        bool focused = false;
        std::size_t told = 0;
    };
    Seen afterCut, afterApply;
    auto* spacing = as<tvUnitSpinCtrl>(dlg_cut::ID_TILE_DISTANCE);
    ASSERT_NE(spacing, nullptr);
    auto seen = [&] {
        return Seen{d.IsModal(), text(dlg_cut::ID_TILE_DISTANCE),
                    wxWindow::FindFocus() == spacing->getTextCtrl(), messages.size()};
    };
    d.CallAfter([&] {
        [&] {
            ASSERT_TRUE(typeInto(*spacing->getTextCtrl(), "150"));
            ASSERT_TRUE(clickOn(*find(wxID_OK)));
            afterCut = seen();
            ASSERT_TRUE(clickOn(*find(dlg_cut::ID_APPLY)));
            afterApply = seen();
        }();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(afterCut.open);
    EXPECT_EQ(afterCut.spacing, "150.00 mm");
    EXPECT_TRUE(afterCut.focused);
    EXPECT_EQ(afterCut.told, 1u);
    EXPECT_EQ(messages, std::vector<wxString>(2, doc->_TR(1197)));
    EXPECT_TRUE(afterApply.open);
    EXPECT_EQ(afterApply.told, 2u);
    EXPECT_EQ(config(), before);
}

// --- the test cut sends only what a cut may send ---------------------------------------------

// The dialog on a loopback fake cutter.
std::string onFakeCutter(const FakeTcpCutter& cutter)
{
    return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
           + "</TcpPort>";
}

// A tool preset with 2^31 - 1 laps, chosen on the Tool page, then Test cut
// at once (before the preview's commit of the fields): the test cut used to
// stream passes without end (54 MB in 45 s, the window frozen). It cuts a
// hundred, the most a cut makes.
TEST_F(CutLivePreview, ATestCutAfterAToolPresetCutsAtMostAHundredPasses)
{
    FakeTcpCutter cutter;
    writeFile(userDir() / "tool_presets.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Endless\">"
              "<NumLaps>2147483647</NumLaps><NumLapsPassMarken>-3</NumLapsPassMarken></preset></presets>\n");
    startDoc(onFakeCutter(cutter));
    design(1);
    dlg_cut& d = openLive();
    int laps = 0, markLaps = 0;
    d.CallAfter([&] {
        [&] {
            auto* presets = as<wxComboBox>(dlg_cut::ID_TOOL_PRESET);
            ASSERT_NE(presets, nullptr);
            const int index = presets->FindString("Endless");
            ASSERT_NE(index, wxNOT_FOUND);
            presets->SetSelection(index);
            wxCommandEvent pick(wxEVT_COMBOBOX, dlg_cut::ID_TOOL_PRESET);
            pick.SetEventObject(presets);
            pick.SetInt(index);
            pick.SetString("Endless");
            presets->GetEventHandler()->ProcessEvent(pick);
            laps = d.getSettings().NumLaps;
            markLaps = d.getSettings().NumLapsPassMarken;
            click(dlg_cut::ID_TEST_CUT_BUTTON);
        }();
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(laps, 100);
    EXPECT_EQ(markLaps, 1);
    ASSERT_TRUE(cutter.waitForHostClose());
    // Each pass cuts the two squares: one tool-down move to each corner.
    EXPECT_EQ(hpglMoves(cutter.received(), "PD").size(), 100u * 8);
    EXPECT_TRUE(messages.empty());
}

// The numbers of every command of `op` the cutter received, in 64 bits.
std::vector<long long> numbersOf(const std::string& stream, const std::string& op)
{
    std::vector<long long> out;
    std::size_t at = 0;
    while ((at = stream.find(op, at)) != std::string::npos) {
        at += op.size();
        std::size_t end = at;
        while (end < stream.size() && (std::isdigit(static_cast<unsigned char>(stream[end])) || stream[end] == '-'))
            ++end;
        if (end > at)
            out.push_back(std::stoll(stream.substr(at, end - at)));
    }
    return out;
}

// A tool preset with the largest int as force and speed, chosen on the Tool
// page with the keyboard, then Test cut at once; a force typed into its
// field, Test cut; another page, Test cut; then Cut (OK). The test cut used
// to take the preset's raw values until the next commit and send
// FS2147483637, FS2147483647 and, wrapped, FS-2147483639, while the Cut sent
// FS500. Every test cut now brackets the force the Cut takes at that moment
// (the fields as the commit reads them) within the cutter's range, and
// sends force and speed because the preset switched them on, as the Cut does.
TEST_F(CutLivePreview, ATestCutSendsTheForceAndSpeedACutWouldSend)
{
    FakeTcpCutter fake;
    cutter({{"MinForce", "10"}, {"MaxForce", "500"}, {"MinSpeed", "1"}, {"MaxSpeed", "80"}},
           {{"Initialise", "IN"}, {"Velocity", "VS"}, {"Force", "FS"}});
    writeFile(userDir() / "tool_presets.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Heavy\">"
              "<CutPressure>2147483647</CutPressure><CutSpeed>2147483647</CutSpeed>"
              "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed></preset></presets>\n");
    startDoc(onFakeCutter(fake) + "<UseSoftwareForceSpeed>0</UseSoftwareForceSpeed><CutPressure>80</CutPressure>"
                                    "<CutSpeed>20</CutSpeed>");
    design(1);
    dlg_cut& d = openLive();
    std::vector<std::string> steps;
    auto* notebook = as<wxNotebook>(dlg_cut::ID_NOTEBOOK);
    ASSERT_NE(notebook, nullptr);
    // A click on the tab of page `page`, found by the notebook's own test.
    auto clickTab = [&](int page) {
        for (int y = 2; y < 60; y += 3)
            for (int x = 2; x < notebook->GetClientSize().x; x += 4)
                if (notebook->HitTest(wxPoint(x, y)) == page) {
                    wxUIActionSimulator hands;
                    const wxPoint at = notebook->ClientToScreen(wxPoint(x + 4, y + 3));
                    hands.MouseMove(at);
                    pumpUntil([&] { return wxGetMousePosition() == at; }, std::chrono::seconds(2));
                    hands.MouseClick();
                    return pumpUntil([&] { return notebook->GetSelection() == page; }, std::chrono::seconds(5));
                }
        return false;
    };
    auto testCutAt = [&](const char* step) {
        const std::size_t before = fake.received().size();
        ASSERT_TRUE(clickOn(*find(dlg_cut::ID_TEST_CUT_BUTTON))) << step;
        ASSERT_TRUE(pumpUntil([&] { return d.isTestCutMade() && fake.received().size() > before; })) << step;
        steps.push_back(step);
    };
    d.CallAfter([&] {
        [&] {
            ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() >= 1 && settled(d); }));
            // The Tool page: its preset list, chosen with the keyboard.
            auto* presets = as<wxComboBox>(dlg_cut::ID_TOOL_PRESET);
            ASSERT_NE(presets, nullptr);
            int page = 0;
            for (wxWindow* w = presets->GetParent(); w && page == 0; w = w->GetParent())
                for (std::size_t i = 0; i < notebook->GetPageCount(); ++i)
                    if (notebook->GetPage(i) == w)
                        page = static_cast<int>(i);
            ASSERT_TRUE(clickTab(page));
            ASSERT_TRUE(clickOn(*presets));
            ASSERT_TRUE(wxUIActionSimulator().Select("Heavy"));
            ASSERT_TRUE(pumpUntil([&] { return d.getSettings().CutPressure == INT_MAX; }, std::chrono::seconds(5)));
            testCutAt("preset");
            // A force typed into its field, not committed.
            auto* force = as<wxSpinCtrl>(dlg_cut::ID_FORCE);
            ASSERT_NE(force, nullptr);
            ASSERT_TRUE(clickOn(*force));
            wxUIActionSimulator hands;
            hands.Char(WXK_END);
            for (int i = 0; i < 6; ++i)
                hands.Char(WXK_BACK);
            for (char c : std::string("300"))
                hands.Char(c);
            settle();
            testCutAt("field");
            ASSERT_TRUE(clickTab(page == 0 ? 1 : 0));
            testCutAt("page");
        }();
        if (d.IsModal() && !clickOn(*find(wxID_OK)))
            d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_OK);
    EXPECT_EQ(steps, (std::vector<std::string>{"preset", "field", "page"}));
    EXPECT_TRUE(fake.waitForHostClose());
    // What the Cut of the dialog takes: the force and speed OK saved.
    EXPECT_NE(config().find("<CutPressure>300</CutPressure>"), std::string::npos) << config();
    EXPECT_NE(config().find("<CutSpeed>80</CutSpeed>"), std::string::npos) << config();
    const std::string sent = fake.received();
    EXPECT_EQ(numbersOf(sent, "FS"), (std::vector<long long>{490, 500, 500, 290, 300, 310, 290, 300, 310}));
    EXPECT_EQ(numbersOf(sent, "VS"), (std::vector<long long>{80, 80, 80}));
    EXPECT_TRUE(messages.empty());
}

// 99999999 typed as the spacing, Tab, Test cut, as a user does: the test
// cut sent squares 100 km apart with no message while Cut and Apply refused
// the spacing, and the preview and the material used showed it. Now the
// test cut is refused with the same message, nothing reaches the cutter,
// and the spacing in effect stays in the settings and the preview.
TEST_F(CutLivePreview, ASpacingTheCutRefusesIsRefusedForTheTestCut)
{
    FakeTcpCutter cutter;
    startDoc(onFakeCutter(cutter) + "<TileDistance>6</TileDistance>");
    design(10);
    dlg_cut& d = openLive();
    const std::string before = config();
    auto* spacing = as<tvUnitSpinCtrl>(dlg_cut::ID_TILE_DISTANCE);
    ASSERT_NE(spacing, nullptr);
    auto figures = [&] {
        std::vector<wxString> out{text(dlg_cut::ID_JOB_LENGTH)};
        for (int id : {dlg_preview::ID_JOB_TEXT1, dlg_preview::ID_JOB_TEXT2, dlg_preview::ID_MEDIA_TEXT1,
                       dlg_preview::ID_MEDIA_TEXT2})
            if (wxWindow* line = d.getPreviewPanel()->FindWindow(id))
                out.push_back(line->GetLabel());
        return out;
    };
    std::vector<wxString> shownBefore, shownAfter;
    double kept = 0;
    std::size_t toldAtTestCut = 0;
    bool focusedAfter = false;
    d.CallAfter([&] {
        [&] {
            ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() >= 1 && settled(d); }));
            shownBefore = figures();
            ASSERT_TRUE(typeInto(*spacing->getTextCtrl(), "99999999"));
            const int runs = d.getPreviewRuns();
            wxUIActionSimulator().Char(WXK_TAB);
            ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() > runs && settled(d); }));
            shownAfter = figures();
            kept = d.getSettings().TileDistance;
            ASSERT_TRUE(clickOn(*find(dlg_cut::ID_TEST_CUT_BUTTON)));
            toldAtTestCut = messages.size();
            focusedAfter = wxWindow::FindFocus() == spacing->getTextCtrl();
        }();
        if (d.IsModal())
            d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(kept, 6.0);
    EXPECT_EQ(shownAfter, shownBefore);
    EXPECT_EQ(toldAtTestCut, 1u);
    EXPECT_EQ(messages, std::vector<wxString>{doc->_TR(1197)});
    EXPECT_TRUE(focusedAfter);
    EXPECT_FALSE(d.isTestCutMade());
    wxMilliSleep(100);
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
    EXPECT_EQ(config(), before);
}

// 100,000 copies typed into the copies field, then 1 again. The preview
// of many copies used to keep every move of every copy (2.9 GB for 10,000
// copies of a logo) and kept that memory after going back to 1 copy. Now
// the run stops once the preview holds as many moves as a preview keeps,
// the panel says so, the job length still comes from all the copies, and
// going back to 1 copy gives a whole preview and the room back.
TEST_F(CutLivePreview, ManyCopiesGiveAShortenedPreviewThatSaysSo)
{
    startDoc("<RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY><PreviewBlack>1</PreviewBlack>");
    design(40);
    dlg_cut& d = openLive();
    dlg_preview& panel = *d.getPreviewPanel();
    struct Seen {
        std::size_t moves = 0;
        std::size_t room = 0;
        std::int64_t runMoves = 0;
        bool shortened = false;
        bool said = false;
        wxString length;
        double imageLength = 0;
    };
    Seen one, many, backToOne;
    auto* copiesField = as<wxSpinCtrl>(dlg_cut::ID_COPIES);
    ASSERT_NE(copiesField, nullptr);
    // Typed as a user does; the field goes through the values on the way
    // (each may start a run of its own).
    auto typeCopies = [&](const char* value) {
        ASSERT_TRUE(clickOn(*copiesField));
        wxUIActionSimulator hands;
        hands.Char(WXK_END);
        for (int i = 0; i < 8; ++i)
            hands.Char(WXK_BACK);
        for (const char* c = value; *c; ++c)
            hands.Char(*c);
        settle();
    };
    auto seen = [&] {
        // The panel's note, found by the words it begins with.
        const wxString words = doc->_TR(1199).BeforeFirst('%');
        wxWindow* note = nullptr;
        const std::function<void(wxWindow&)> look = [&](wxWindow& w) {
            for (wxWindow* child : w.GetChildren()) {
                if (child->GetLabel().StartsWith(words))
                    note = child;
                look(*child);
            }
        };
        look(panel);
        return Seen{panel.getPoints().size(),
                    panel.getPoints().capacity(),
                    d.getPreviewJob()->getStepsDone(),
                    panel.isShortened(),
                    note && note->IsShown(),
                    text(dlg_cut::ID_JOB_LENGTH),
                    panel.getImageLength()};
    };
    // Until the preview shown is that of the copies typed last.
    auto previewOf = [&](int copies, Seen& into) {
        ASSERT_TRUE(pumpUntil(
            [&] { return d.getNumCopies() == copies && settled(d) && d.getPreviewJob()->getNumCopies() == copies; },
            std::chrono::seconds(120)));
        into = seen();
    };
    d.CallAfter([&] {
        [&] {
            ASSERT_TRUE(pumpUntil([&] { return d.getShownRun() >= 1 && settled(d); }));
            one = seen();
            typeCopies("100000");
            previewOf(100000, many);
            typeCopies("1");
            previewOf(1, backToOne);
        }();
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(d.getNumCopies(), 1);

    const std::size_t kept = dialogs::cPreviewRun::kMostMoves;
    EXPECT_FALSE(one.shortened);
    EXPECT_FALSE(one.said);
    const std::size_t perCopy = one.moves;
    ASSERT_GT(perCopy, 200u);

    EXPECT_TRUE(many.shortened);
    EXPECT_TRUE(many.said);
    EXPECT_GE(many.moves, kept - perCopy);
    EXPECT_LE(many.moves, kept + 1);
    // The run ended near the cap, not after 100,000 copies of moves.
    EXPECT_LT(many.runMoves, static_cast<std::int64_t>(2 * kept));
    // The length of all the copies, not of those shown.
    EXPECT_EQ(many.length, wxString::Format("%.2f mm", d.calculateJobLength(100000)));
    EXPECT_GT(d.calculateJobLength(100000), 5 * many.imageLength);

    EXPECT_FALSE(backToOne.shortened);
    EXPECT_FALSE(backToOne.said);
    EXPECT_EQ(backToOne.moves, one.moves);
    EXPECT_EQ(backToOne.length, one.length);
    EXPECT_LT(backToOne.room, kept / 4);
}

// A run that replaces the current layer's tile grid (cut by colour, or a
// selection to cut) computes with the main frame's canvas holding no tiles;
// a plain run lends nothing. No refit of the canvas comes from the worker.
struct LendCase {
    const char* name;
    bool cutByColor;
    bool selected;
    bool lends;
};

class CutPreviewTiles : public CutLivePreview, public ::testing::WithParamInterface<LendCase> {};

TEST_P(CutPreviewTiles, ARunThatReplacesTheGridLendsTheTiles)
{
    const LendCase& c = GetParam();
    startDoc({}, true);
    frame->withCanvas = true;
    design(20000);
    // One active colour: a run's recomputation of the image range keeps
    // the paths active (and the selection counting).
    for (cPath& p : doc->getImagePaths())
        p.setFill(CMYK_color(0, 0, 0, 100));
    doc->createColorList();
    if (c.selected)
        doc->getImagePaths().front().getStatus() |= PathSelected;
    dlg_cut& d = open(c.cutByColor);
    d.getPreviewJob()->useMatrix(false);
    ASSERT_TRUE(pumpUntil([&] { return d.isPreviewRunning(); }));
    EXPECT_EQ(d.isTilesLent(), c.lends);
    ASSERT_TRUE(pumpUntil([&] { return d.getShownRun() == 1 && settled(d); }));
    EXPECT_FALSE(d.isTilesLent());
    const std::vector<bool> none;
    const std::vector<bool> one = {true, false};
    EXPECT_EQ(frame->canvas.lends, c.lends ? one : none);
    EXPECT_EQ(frame->canvas.refitsOffMainThread.load(), 0);

    // A run stopped by a change (or ended) gives the tiles back before the
    // next one lends them again.
    d.getTimer()->StartOnce(1);
    ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() == 2; }));
    d.getTimer()->StartOnce(1);
    ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() == 3 && settled(d); }));
    const std::vector<bool> three = {true, false, true, false, true, false};
    EXPECT_EQ(frame->canvas.lends, c.lends ? three : none);
    EXPECT_EQ(frame->canvas.refitsOffMainThread.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, CutPreviewTiles,
                         ::testing::Values(LendCase{"plain", false, false, false},
                                           LendCase{"byColour", true, false, true},
                                           LendCase{"selection", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies typed into the field as a user does, each while the run of the
// one before computes, so that most runs are stopped part way; two laps. A
// preview takes the outline choices of the runs before it (a stopped run's
// too): the preview shown at the end, of one copy again, is the one a new
// dialog shows, point for point. The squares are drawn from each of their
// corners in turn, so that their starts differ.
TEST_F(CutLivePreview, CopiesTypedWhileRunsComputeEndInThePreviewOfANewDialog)
{
    startDoc("<NumLaps>2</NumLaps>");
    for (int i = 0; i < 8000; ++i) {
        const double x = 10 + (i % 100) * 5.0;
        const double y = 10 + (i / 100) * 5.0;
        const tvPoint corners[] = {tvPoint(x, y), tvPoint(x, y + 3), tvPoint(x + 3, y + 3), tvPoint(x + 3, y)};
        cPath square;
        for (int k = 0; k <= 4; ++k) {
            const tvPoint& q = corners[(i + k) % 4];
            k == 0 ? square.moveToPoint(q) : square.lineToPoint(q);
        }
        square.calculateRange();
        square.getStatus() |= PathActive;
        doc->getImagePaths().push_back(square);
    }
    gridAlongX({600});
    auto points = [](const dlg_cut& d) {
        std::vector<tvPoint> out;
        for (const previewPoint& p : d.getPreviewPanel()->getPoints()) {
            out.push_back(p.point);
            out.back().flags = p.point.flags;
        }
        return out;
    };
    dlg_cut& d = openLive();
    auto* copies = as<wxSpinCtrl>(dlg_cut::ID_COPIES);
    ASSERT_NE(copies, nullptr);
    int stopped = 0;
    std::vector<tvPoint> shown;
    d.CallAfter([&] {
        [&] {
            ASSERT_TRUE(pumpUntil([&] { return d.getShownRun() >= 1 && settled(d); }));
            for (const char* value : {"3", "1", "3", "2", "1"}) {
                const int runs = d.getPreviewRuns();
                ASSERT_TRUE(clickOn(*copies));
                wxUIActionSimulator hands;
                hands.Char(WXK_END);
                for (int i = 0; i < 4; ++i)
                    hands.Char(WXK_BACK);
                hands.Char(*value);
                settle(20);
                // On once its run computes.
                ASSERT_TRUE(pumpUntil([&] { return d.getPreviewRuns() > runs; }));
                stopped += d.isPreviewRunning() ? 1 : 0;
            }
            ASSERT_TRUE(pumpUntil([&] { return settled(d) && !d.getTimer()->IsRunning(); }));
            shown = points(d);
        }();
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(d.getPreviewJob()->getNumCopies(), 1);
    EXPECT_EQ(d.getPreviewJob()->getNumLaps(), 2);
    EXPECT_GT(stopped, 0) << "no run was under way when the next value was typed";
    closeDialog();

    dlg_cut& fresh = openLive();
    ASSERT_TRUE(pumpUntil([&] { return fresh.getShownRun() >= 1 && settled(fresh); }));
    EXPECT_EQ(fresh.getPreviewJob()->getNumCopies(), 1);
    EXPECT_EQ(fresh.getPreviewJob()->getNumLaps(), 2);
    const std::vector<tvPoint> wanted = points(fresh);
    ASSERT_GT(wanted.size(), 10000u);
    ASSERT_EQ(shown.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        ASSERT_TRUE(shown[i] == wanted[i] && shown[i].flags == wanted[i].flags) << "point " << i;
}

// Many changes at random moments while slow runs compute: no fault, and the
// last change is followed by a complete run that shows its values.
TEST_F(CutLivePreview, RandomChangesEndInACompleteRun)
{
    startDoc();
    design(5000);
    dlg_cut& d = openLive();
    std::mt19937 random(7);
    int laps = 1;
    for (int i = 0; i < 200; ++i) {
        laps = 1 + static_cast<int>(random() % 9);
        as<wxSpinCtrl>(dlg_cut::ID_LAPS)->SetValue(laps);
        d.getTimer()->StartOnce(static_cast<int>(1 + random() % 20));
        pumpFor(std::chrono::milliseconds(random() % 15));
    }
    ASSERT_TRUE(pumpUntil([&] { return settled(d) && !d.getTimer()->IsRunning(); }));
    EXPECT_EQ(d.getPreviewJob()->getNumLaps(), laps);
    EXPECT_TRUE(d.getPreviewPanel()->IsThisEnabled());
}

} // namespace
} // namespace trv::test
