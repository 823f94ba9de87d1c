// The blade-offset wizard under the virtual display, on the document fixture
// with the layout and pictures of the resource package, against a fake
// cutter on loopback (the generic HP-GL definition): pages and labels, the
// presets in every display unit, the test cut on the wire, the verdicts and
// what they store in config.xml, and broken layouts and fields.

#include "dlg/dlg_setbladeoffset.h"

#include "cut/cut.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "model/layer.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_setbladeoffset;

// The jobs' notices (text 33) as the program shows them: an OK message box.
class MessageBoxQuestion : public cUserQuestion {
public:
    bool askYesNo(const wxString& message, const wxString& caption) override
    {
        return wxMessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
    }
    void showMessage(const wxString& message, const wxString& caption) override
    {
        wxMessageBox(message, caption.empty() ? wxString(wxMessageBoxCaptionStr) : caption, wxOK | wxCENTRE);
    }
};

// What went to the toolkit's log while it lives: text and function.
class LogRecorder : public wxLog {
public:
    LogRecorder() : old(wxLog::SetActiveTarget(this)) {}
    ~LogRecorder() override { wxLog::SetActiveTarget(old); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    struct Entry {
        wxLogLevel level;
        wxString text;
        wxString function;
        wxString file;
    };
    std::vector<Entry> entries;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override
    {
        entries.push_back({level, text, info.func ? wxString(info.func) : wxString(),
                           info.filename ? wxString(info.filename) : wxString()});
    }

private:
    wxLog* old;
};

const char* const kPictures[] = {"bladeoffset_low.png", "bladeoffset_perfect.png", "bladeoffset_high.png",
                                 "bladeoffset_wizard.png"};

class BladeOffsetWizard : public DialogTest {
protected:
    // The fixture's texts reach the wizard's own (the refused offsets).
    static constexpr int kLastText = 1210;

    void SetUp() override
    {
        DialogTest::SetUp();
        static bool png = [] {
            wxImage::AddHandler(new wxPNGHandler);
            return true;
        }();
        (void)png;
        useGenericCutter();
        package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", kLastText));
        package.add("gui/dlg_setbladeoffset.xrc", layout());
        for (const char* picture : kPictures)
            package.add(std::string("gfx/") + picture, readFile(sourceDir() / "resources/res/gfx" / picture));
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
    }
    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        DialogTest::TearDown();
    }

    static std::string layout() { return readFile(sourceDir() / "resources/res/gui/dlg_setbladeoffset.xrc"); }

    // A started document whose cutter is the generic HP-GL one at port.
    cTrelvic& wizardDocument(int port, const std::string& extra = {}, int unit = 0)
    {
        return startDocument(cutterKeys(port) + extra, unit);
    }
    static std::string cutterKeys(int port)
    {
        return "<Manufacturer>Generic HP-GL</Manufacturer>\n<PlotterName>HP-GL cutter 610 mm</PlotterName>\n"
               "<DeviceType>6</DeviceType>\n<TcpIp>127.0.0.1</TcpIp>\n<TcpPort>"
               + std::to_string(port) + "</TcpPort>\n";
    }

    // Runs the wizard for doc; act runs inside its modal loop; message boxes
    // are answered with OK and kept in boxes. The wizard's result.
    bool run(cTrelvic& doc, const std::function<void(wxWizard&)>& act)
    {
        MessageBoxRecorder hook(boxes, [&](wxDialog& d) {
            auto* wizard = dynamic_cast<wxWizard*>(&d);
            ASSERT_NE(wizard, nullptr) << "not the wizard: " << d.GetClassInfo()->GetClassName();
            act(*wizard);
        });
        dlg_setbladeoffset wizard(nullptr, wxID_ANY, wxDefaultPosition, &doc);
        return wizard.run();
    }

    // The wizard's buttons as the user presses them.
    static void press(wxWizard& w, wxWindowID id)
    {
        wxWindow* button = w.FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    static void next(wxWizard& w) { press(w, wxID_FORWARD); }
    static void back(wxWizard& w) { press(w, wxID_BACKWARD); }
    static bool on(wxWizard& w, const char* page)
    {
        return w.GetCurrentPage() && w.GetCurrentPage()->GetId() == XRCID(page);
    }
    static void choosePreset(wxWizard& w, int index)
    {
        auto* choice = dynamic_cast<wxChoice*>(w.FindWindow(XRCID("ID_PRESET")));
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->ProcessWindowEvent(event);
    }
    static void pick(wxWizard& w, const char* picture) { click(w, XRCID(picture)); }
    static wxString labelOf(wxWizard& w, const char* name)
    {
        wxWindow* window = w.FindWindow(XRCID(name));
        return window ? window->GetLabel() : wxString("<none>");
    }
    static bool isChecked(wxWizard& w, const char* name)
    {
        auto* radio = dynamic_cast<wxRadioButton*>(w.FindWindow(XRCID(name)));
        return radio && radio->GetValue();
    }
    static wxString offsetField(wxWizard& w) { return shown(w, XRCID("ID_OFFSET")); }
    static void typeOffset(wxWizard& w, const wxString& text) { type(w, XRCID("ID_OFFSET"), text); }

    // From the introduction to page 3 with that offset typed.
    static void toTestCut(wxWizard& w, const wxString& offset)
    {
        next(w);
        ASSERT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        typeOffset(w, offset);
        next(w);
        ASSERT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
    }

    std::string config() const { return readFile(configPath()); }

    MessageBoxQuestion question;
    std::vector<wxString> boxes;
};

// --- Layout, pages and labels ------------------------------------------------------------------

TEST_F(BladeOffsetWizard, LayoutGivesThePageClassesTheTranslatedLabelsAndStartsAtTheFirstPage)
{
    cTrelvic& doc = wizardDocument(9);
    bool ran = false;
    const bool finished = run(doc, [&](wxWizard& w) {
        ran = true;
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE1"));
        EXPECT_EQ(w.GetTitle(), "E1130");
        EXPECT_EQ(w.GetId(), XRCID("ID_DLG_SETBLADEOFFSET"));
        EXPECT_NE(dynamic_cast<dialogs::WizardPage2*>(w.FindWindow(XRCID("ID_BLADEOFFSETPAGE2"))), nullptr);
        EXPECT_NE(dynamic_cast<dialogs::WizardPage3*>(w.FindWindow(XRCID("ID_BLADEOFFSETPAGE3"))), nullptr);
        EXPECT_NE(dynamic_cast<dialogs::WizardPage4*>(w.FindWindow(XRCID("ID_BLADEOFFSETPAGE4"))), nullptr);
        EXPECT_EQ(w.GetClassInfo()->GetClassName(), wxString("dlg_setbladeoffset"));
        for (const auto& [name, text] :
             {std::pair{"ID_SETUPKNIFETXT", "E467"}, {"ID_PRESETLBL", "E468"}, {"ID_BLADEOFFSETLBL", "E374"},
              {"ID_PROCEEDTXT", "E469"}, {"ID_JOGINFOTXT", "E470"}, {"ID_TESTCUT", "E471"},
              {"ID_SELECTIMAGETXT", "E472"}, {"ID_RESULTTXT", "E473"}, {"ID_INTROTXT", "E1131"}})
            EXPECT_EQ(labelOf(w, name), text) << name;
        auto* presets = dynamic_cast<wxChoice*>(w.FindWindow(XRCID("ID_PRESET")));
        ASSERT_NE(presets, nullptr);
        ASSERT_EQ(presets->GetCount(), 6u);
        for (unsigned int i = 0; i < 6; ++i)
            EXPECT_EQ(presets->GetString(i), wxString::Format("E%u", 1132 + i));
        // The pictures come from the package beside the layout.
        for (const char* button : {"ID_PIC1", "ID_PIC2", "ID_PIC3"}) {
            auto* picture = dynamic_cast<wxBitmapButton*>(w.FindWindow(XRCID(button)));
            ASSERT_NE(picture, nullptr) << button;
            EXPECT_EQ(picture->GetBitmapLabel().GetWidth(), 120) << button;
        }
        EXPECT_EQ(w.GetBitmap().GetHeight(), 300);
        // No verdict at first, and none visible to pick but the three.
        for (const char* verdict : {"ID_LOW", "ID_PERFECT", "ID_HIGH"})
            EXPECT_FALSE(isChecked(w, verdict)) << verdict;
        press(w, wxID_CANCEL);
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(finished);
}

// The layout as the build packs it, with the real texts.
TEST_F(BladeOffsetWizard, TheStagedPackageCarriesTheLayoutAndPictures)
{
    const auto staged = stageDir() / "share" / "Trelvic2" / "res.pkg";
    if (!std::filesystem::exists(staged))
        GTEST_SKIP() << staged << " is not built yet";
    cTrelvic& doc = wizardDocument(9);
    std::filesystem::copy_file(staged, resDir() / "res.pkg", std::filesystem::copy_options::overwrite_existing);
    doc.loadTranslations();
    LogRecorder log;
    bool ran = false;
    run(doc, [&](wxWizard& w) {
        ran = true;
        EXPECT_EQ(w.GetTitle(), "Blade offset");
        EXPECT_EQ(labelOf(w, "ID_TESTCUT"), "Cut test pattern");
        auto* picture = dynamic_cast<wxBitmapButton*>(w.FindWindow(XRCID("ID_PIC2")));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->GetBitmapLabel().IsOk());
        EXPECT_TRUE(w.GetBitmap().IsOk());
        press(w, wxID_CANCEL);
    });
    EXPECT_TRUE(ran);
    for (const auto& e : log.entries)
        EXPECT_GT(e.level, wxLOG_Warning) << e.text;
}

// --- Presets ---------------------------------------------------------------------------------

struct PresetRow {
    int unit;
    std::vector<const char*> shown; // ID_OFFSET after choosing preset 0 .. 5
};

class BladeOffsetPresets : public BladeOffsetWizard, public ::testing::WithParamInterface<PresetRow> {};

TEST_P(BladeOffsetPresets, ChoosingAPresetWritesItsOffsetInTheDisplayUnitWithoutUnitText)
{
    const PresetRow& row = GetParam();
    cTrelvic& doc = wizardDocument(9, {}, row.unit);
    run(doc, [&](wxWizard& w) {
        next(w);
        typeOffset(w, "typed");
        choosePreset(w, -1); // no selection changes nothing
        EXPECT_EQ(offsetField(w), "typed");
        for (int i = 0; i < 6; ++i) {
            choosePreset(w, i);
            EXPECT_EQ(offsetField(w), row.shown[static_cast<size_t>(i)]) << "preset " << i;
        }
        press(w, wxID_CANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Units, BladeOffsetPresets,
    ::testing::Values(PresetRow{0, {"0.50", "0.40", "0.30", "0.23", "0.25", "0.10"}},
                      PresetRow{1, {"0.050", "0.040", "0.030", "0.023", "0.025", "0.010"}},
                      PresetRow{2, {"0.0197", "0.0157", "0.0118", "0.0091", "0.0098", "0.0039"}}),
    [](const ::testing::TestParamInfo<PresetRow>& info) {
        return std::string(info.param.unit == 0 ? "mm" : info.param.unit == 1 ? "cm" : "inch");
    });

// --- The test cut ---------------------------------------------------------------------------------

// The stream of a job made here with the given settings, cut on the
// document's cutter: what the wizard must have sent.
std::string referenceCut(cTrelvic& doc, FakeTcpCutter& cutter, double offset, double overCut)
{
    const size_t before = cutter.received().size();
    const int connections = cutter.connections();
    {
        cCut job(&doc);
        job.useMatrix(false);
        job.setPaths(dialogs::WizardPage3::testPattern());
        job.setBladeOffset(offset);
        job.setPathOverlap(overCut);
        job.setWeedFrame(false);
        job.setOrigin(1.0, 1.0);
        job.doCut();
    }
    EXPECT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), connections + 1);
    return cutter.received().substr(before);
}

TEST_F(BladeOffsetWizard, TestCutSendsThePatternWithTheOffsetAndItsOverCut)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = wizardDocument(cutter.port());
    std::string cut;
    run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.3");
        click(w, XRCID("ID_TESTCUT"));
        EXPECT_TRUE(cutter.waitForHostClose());
        cut = cutter.received();
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
        press(w, wxID_CANCEL);
    });
    EXPECT_EQ(cutter.connections(), 1);
    EXPECT_TRUE(boxes.empty());

    // The three shapes as one object placed at the origin of 1 mm: every
    // cut inside the outer square from (1, 1) to (51, 51) mm, widened by
    // offset and over-cut (40 plot units per millimetre), and the outer
    // square reaching both of its sides.
    EXPECT_EQ(cut.rfind("IN;", 0), 0u) << cut.substr(0, 40);
    const auto down = hpglMoves(cut, "PD");
    ASSERT_GT(down.size(), 45u);
    long minX = down[0].first, maxX = minX, minY = down[0].second, maxY = minY;
    for (const auto& [x, y] : down) {
        EXPECT_GE(x, (1 - 0.6) * 40) << x;
        EXPECT_LE(x, (51 + 0.6) * 40) << x;
        EXPECT_GE(y, (1 - 0.6) * 40) << y;
        EXPECT_LE(y, (51 + 0.6) * 40) << y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_NEAR(maxX - minX, 50 * 40, 0.7 * 40);
    EXPECT_NEAR(maxY - minY, 50 * 40, 0.7 * 40);
    EXPECT_GE(hpglMoves(cut, "PU").size(), 3u);

    // The same stream as a job with offset 0.3 and over-cut 0.55 at (1, 1);
    // another over-cut gives another stream.
    EXPECT_EQ(referenceCut(doc, cutter, 0.3, 0.55), cut);
    EXPECT_NE(referenceCut(doc, cutter, 0.3, 0.3), cut);
    EXPECT_NE(referenceCut(doc, cutter, 0.0, 0.25), cut);
}

// The stream with x and y of every move exchanged.
std::string swapped(const std::string& stream)
{
    static const std::regex move("(P[UD])(-?\\d+),(-?\\d+)");
    return std::regex_replace(stream, move, "$1$3,$2");
}

// The job's transformation is off: the view flag, the layer's mirror and
// rotation and the scale do not reach the pattern. Rotate90 off is the
// driver's own business: it exchanges the cutter's axes for every job, so
// the test cut comes out with the axes exchanged too.
TEST_F(BladeOffsetWizard, TestCutIsTheSameWhateverTheViewAndLayerSettings)
{
    FakeTcpCutter cutter;
    std::string first;
    for (const bool rotate90 : {true, false}) {
        for (const bool viewUpward : {false, true}) {
            for (const bool turned : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "Rotate90 " << rotate90 << ", ViewUpward " << viewUpward
                                                  << (turned ? ", mirrored, turned, scaled" : ""));
                cTrelvic& doc = wizardDocument(cutter.port(), wxString::Format("<ViewUpward>%d</ViewUpward>"
                                                                               "<Rotate90>%d</Rotate90>",
                                                                               viewUpward, rotate90)
                                                                  .utf8_string());
                addRectangle(doc, 0, 0, 30, 20);
                finishDesign(doc);
                if (turned) {
                    doc.getCurrentLayer()->setMirror(true);
                    doc.getCurrentLayer()->setRotation(30);
                    doc.setScaleFactor(tvPoint(150, 50));
                }
                const size_t before = cutter.received().size();
                run(doc, [&](wxWizard& w) {
                    toTestCut(w, "0.25");
                    click(w, XRCID("ID_TESTCUT"));
                    EXPECT_TRUE(cutter.waitForHostClose());
                    press(w, wxID_CANCEL);
                });
                const std::string cut = cutter.received().substr(before);
                if (first.empty()) {
                    first = cut;
                    ASSERT_GT(hpglMoves(first, "PD").size(), 45u);
                }
                EXPECT_EQ(cut, rotate90 ? first : swapped(first));
            }
        }
    }
}

TEST_F(BladeOffsetWizard, ARefusedPortIsToldAndTheWizardStaysReadyToCutAgain)
{
    int deadPort = 0;
    {
        FakeTcpCutter gone;
        deadPort = gone.port();
    }
    cTrelvic& doc = wizardDocument(deadPort);
    FakeTcpCutter cutter;
    run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.3");
        click(w, XRCID("ID_TESTCUT"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "E33");
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
        EXPECT_TRUE(w.IsModal());
        // The cutter is set up on the right port meanwhile: the next cut
        // reaches it.
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n<FirstTime>0</FirstTime>\n"
                    "<Language>English</Language>\n<MetricsType>0</MetricsType>\n"
                    + cutterKeys(cutter.port()) + "</Config>\n");
        click(w, XRCID("ID_TESTCUT"));
        EXPECT_TRUE(cutter.waitForHostClose());
        EXPECT_FALSE(hpglMoves(cutter.received(), "PD").empty());
        EXPECT_EQ(boxes.size(), 1u);
        press(w, wxID_CANCEL);
    });
}

// --- Verdicts ---------------------------------------------------------------------------------

TEST_F(BladeOffsetWizard, VerdictsLeadBackOrStoreAndMoveOn)
{
    cTrelvic& doc = wizardDocument(9);
    const std::string before = config();
    const bool finished = run(doc, [&](wxWizard& w) {
        next(w);
        typeOffset(w, "0.3");
        for (const char* verdict : {"ID_LOW", "ID_PERFECT", "ID_HIGH"})
            EXPECT_EQ(labelOf(w, verdict), "-") << verdict;
        next(w);
        for (const char* verdict : {"ID_LOW", "ID_PERFECT", "ID_HIGH"})
            EXPECT_EQ(labelOf(w, verdict), " ") << verdict;

        // No verdict: told, page 3 stays.
        next(w);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.back(), "E474");
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));

        // Too small: told, back on page 2 with the offset as it was.
        pick(w, "ID_PIC1");
        EXPECT_TRUE(isChecked(w, "ID_LOW"));
        next(w);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes.back(), "E475");
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        EXPECT_EQ(offsetField(w), "0.3");

        // Too large: the same, after another offset.
        typeOffset(w, "0.4");
        next(w);
        EXPECT_TRUE(isChecked(w, "ID_LOW")) << "the verdict stays between visits";
        pick(w, "ID_PIC3");
        EXPECT_FALSE(isChecked(w, "ID_LOW")) << "one verdict at a time";
        next(w);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes.back(), "E476");
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        EXPECT_EQ(readFile(configPath()), before);

        // Right: stored, and on to the last page.
        typeOffset(w, "0.3");
        next(w);
        pick(w, "ID_PIC2");
        next(w);
        EXPECT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE4"));
        next(w); // Finish
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(configValue("PathOverlap"), "0.550000");
    EXPECT_EQ(configValue("KnifeCompValue"), "0.300000");
    // Written in that order, and nothing else changed.
    const std::string after = config();
    EXPECT_LT(after.find("<PathOverlap>"), after.find("<KnifeCompValue>"));
    EXPECT_EQ(configValue("TcpPort"), "9");
    EXPECT_EQ(configValue("SegmSizeX"), "2000");
}

TEST_F(BladeOffsetWizard, InchesAreStoredInMillimetres)
{
    cTrelvic& doc = wizardDocument(9, {}, 2);
    run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.0118");
        pick(w, "ID_PIC2");
        next(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE4"));
        press(w, wxID_CANCEL); // after the verdict: what was stored stays
    });
    EXPECT_EQ(configValue("KnifeCompValue"), "0.299720");
    EXPECT_EQ(configValue("PathOverlap"), "0.549720");
}

TEST_F(BladeOffsetWizard, BackAndCancelNeverStore)
{
    cTrelvic& doc = wizardDocument(9);
    const std::string before = config();
    run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.3");
        pick(w, "ID_PIC2");
        back(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        next(w);
        EXPECT_TRUE(isChecked(w, "ID_PERFECT"));
        back(w);
        back(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE1"));
        press(w, wxID_CANCEL);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config(), before);
}

// What the field holds is stored as the helper reads it.
struct StoredRow {
    const char* name;
    const char* typed;
    const char* offset;
    const char* overCut;
};

class BladeOffsetStored : public BladeOffsetWizard, public ::testing::WithParamInterface<StoredRow> {};

TEST_P(BladeOffsetStored, PerfectStoresTheFieldAsRead)
{
    cTrelvic& doc = wizardDocument(9);
    run(doc, [&](wxWizard& w) {
        toTestCut(w, GetParam().typed);
        pick(w, "ID_PIC2");
        next(w);
        press(w, wxID_CANCEL);
    });
    EXPECT_EQ(configValue("KnifeCompValue"), GetParam().offset);
    EXPECT_EQ(configValue("PathOverlap"), GetParam().overCut);
}

INSTANTIATE_TEST_SUITE_P(Fields, BladeOffsetStored,
                         ::testing::Values(StoredRow{"comma", "0,35 mm", "0.350000", "0.600000"},
                                           StoredRow{"mostACutTakes", "5", "5.000000", "5.250000"}),
                         [](const ::testing::TestParamInfo<StoredRow>& info) { return std::string(info.param.name); });

// Mended: an offset outside 0 to 5 mm was stored with "every following job
// uses it", and every following job refused it; an empty field, text
// without a number and a number beyond a double were cut and stored as 0
// without a word, over the offset saved before. Each is refused on Next
// from the offset's page, with the reason, and nothing is written.
struct RefusedRow {
    const char* name;
    const char* typed;
    const char* told;
};

class BladeOffsetRefused : public BladeOffsetWizard, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(BladeOffsetRefused, OnNextFromTheOffsetPage)
{
    FakeTcpCutter cutter;
    cTrelvic& doc = wizardDocument(cutter.port(), "<KnifeCompValue>0.3</KnifeCompValue>");
    const std::string before = config();
    run(doc, [&](wxWizard& w) {
        next(w);
        typeOffset(w, GetParam().typed);
        next(w);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.back(), GetParam().told);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        EXPECT_EQ(offsetField(w), GetParam().typed) << "what was typed stays to be corrected";
        typeOffset(w, "0.3");
        next(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
        // Should the field change behind the page (it is on page 2), the
        // test cut and the verdict refuse it too: nothing is sent or stored.
        typeOffset(w, GetParam().typed);
        click(w, XRCID("ID_TESTCUT"));
        pick(w, "ID_PIC2");
        next(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
        EXPECT_EQ(boxes.size(), 3u);
        press(w, wxID_CANCEL);
    });
    EXPECT_EQ(config(), before);
    EXPECT_EQ(cutter.connections(), 0) << "nothing was cut";
}

INSTANTIATE_TEST_SUITE_P(Offsets, BladeOffsetRefused,
                         ::testing::Values(RefusedRow{"negative", "-0.2", "E1202"},
                                           RefusedRow{"aboveFive", "7", "E1202"},
                                           RefusedRow{"huge", "99999", "E1202"},
                                           RefusedRow{"empty", "", "E1210"},
                                           RefusedRow{"text", "abc", "E1210"},
                                           RefusedRow{"beyondDouble", "1e400", "E1210"}),
                         [](const ::testing::TestParamInfo<RefusedRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BladeOffsetWizard, AConfigThatCannotBeWrittenIsToldAndPage3Stays)
{
    cTrelvic& doc = wizardDocument(9);
    const std::string before = config();
    const std::string folder = userDir().string();
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    Unprivileged unprivileged;
    if (!unprivileged.ok())
        GTEST_SKIP() << "cannot drop privileges for the permission check";
    run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.3");
        pick(w, "ID_PIC2");
        next(w);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "E1102"); // the text with the file's name in it
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE3"));
        press(w, wxID_CANCEL);
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(config(), before);
}

// --- Broken layouts ---------------------------------------------------------------------------

TEST_F(BladeOffsetWizard, WithoutTheLayoutTheErrorIsLoggedAndRunEndsAtOnce)
{
    for (const std::string& broken : {std::string(), std::string("this is no layout"),
                                      std::string("<?xml version=\"1.0\"?><resource/>")}) {
        SCOPED_TRACE(broken);
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1149));
        if (!broken.empty())
            package.add("gui/dlg_setbladeoffset.xrc", broken);
        cTrelvic& doc = wizardDocument(9);
        LogRecorder log;
        bool shown = false;
        EXPECT_FALSE(run(doc, [&](wxWizard&) { shown = true; }));
        EXPECT_FALSE(shown);
        bool found = false;
        for (const auto& e : log.entries)
            if (e.text == "Missing wxXmlResource::Get()->Load() in OnInit()?") {
                found = true;
                EXPECT_EQ(e.level, wxLOG_Error);
                EXPECT_EQ(e.function, "CreateControls");
                EXPECT_TRUE(e.file.Contains("src/dlg/dlg_setbladeoffset")) << e.file;
            }
        EXPECT_TRUE(found);
    }
}

// Removes the element <object ... name="name"> with everything inside it.
std::string without(std::string xrc, const std::string& name)
{
    const size_t at = xrc.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return xrc;
    const size_t start = xrc.rfind("<object", at);
    size_t depth = 0;
    size_t pos = start;
    while (pos < xrc.size()) {
        const size_t open = xrc.find("<object", pos + 1);
        const size_t close = xrc.find("</object>", pos + 1);
        if (open != std::string::npos && open < close) {
            ++depth;
            pos = open;
        } else {
            if (depth == 0) {
                xrc.erase(start, close + 9 - start);
                return xrc;
            }
            --depth;
            pos = close;
        }
    }
    return xrc;
}

TEST_F(BladeOffsetWizard, MissingControlsAreSkippedAndAMissingVerdictIsNotSet)
{
    std::string xrc = layout();
    for (const char* name : {"ID_LOW", "ID_PRESETLBL", "ID_RESULTTXT", "ID_PRESET"})
        xrc = without(xrc, name);
    ASSERT_EQ(xrc.find("ID_LOW"), std::string::npos);
    package.add("gui/dlg_setbladeoffset.xrc", xrc);
    cTrelvic& doc = wizardDocument(9);
    const bool finished = run(doc, [&](wxWizard& w) {
        toTestCut(w, "0.3");
        pick(w, "ID_PIC1"); // its verdict control is missing
        next(w);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "E474");
        pick(w, "ID_PIC2");
        next(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE4"));
        next(w);
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(configValue("KnifeCompValue"), "0.300000");
}

TEST_F(BladeOffsetWizard, WithoutTheVerdictPageTheWizardRunsThroughAndStoresNothing)
{
    package.add("gui/dlg_setbladeoffset.xrc", without(layout(), "ID_BLADEOFFSETPAGE3"));
    cTrelvic& doc = wizardDocument(9);
    const std::string before = config();
    const bool finished = run(doc, [&](wxWizard& w) {
        next(w);
        EXPECT_TRUE(on(w, "ID_BLADEOFFSETPAGE2"));
        typeOffset(w, "0.3");
        next(w);
        EXPECT_EQ(labelOf(w, "ID_RESULTTXT"), "E473");
        next(w);
    });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config(), before);
}

} // namespace
} // namespace trv::test
