// The dialog helper, compiled once for each deliverable from the same test
// source: the main program's copy (test_widgets_gui), the spooler's
// (test_widgets_gui_spooler) and the plug-ins' (test_widgets_gui_plugin).
// Every table row states what each copy must do; each program checks its own
// column.

#include "tests/widgets/control_kinds.h"
#include "tests/widgets/helper_fixture.h"
#include "widgets/gui_helper.h"
#include "widgets/window_values.h"

#include <wx/bitmap.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <memory>
#include <vector>

namespace trv::test {
namespace {

enum class Build { Main, Spooler, Plugin };
#if defined(TRV_GUIHELPER_FOR_SPOOLER)
constexpr Build kBuild = Build::Spooler;
#elif defined(TRV_GUIHELPER_FOR_PLUGIN)
constexpr Build kBuild = Build::Plugin;
#else
constexpr Build kBuild = Build::Main;
#endif

// The expectation of this build.
struct PerBuild {
    const char* main;
    const char* spooler;
    const char* plugin;
    std::string mine() const
    {
        return kBuild == Build::Main ? main : kBuild == Build::Spooler ? spooler : plugin;
    }
};
// The same for every build.
PerBuild all(const char* s) { return {s, s, s}; }

constexpr long kId = 6000;

// A helper made with config.xml saying inches and German (which the spooler's
// copy does not read).
class Helper : public HelperTest {
protected:
    void SetUp() override
    {
        HelperTest::SetUp();
        writePackage();
        writeConfig("2", "German");
        helper = std::make_unique<cGuiHelper>();
    }
    void TearDown() override
    {
        closeAllWindows();
        HelperTest::TearDown();
    }
    std::unique_ptr<cGuiHelper> helper;
};

// --- Construction -----------------------------------------------------------------

TEST_F(Helper, ReadsUnitAndLanguageExceptInTheSpooler)
{
    const bool reads = kBuild != Build::Spooler;
    EXPECT_EQ(helper->getMetricsType(), reads ? 2 : 0);
    EXPECT_EQ(helper->getDecimals(), reads ? 4 : 2);
    EXPECT_EQ(helper->getUnitString(), reads ? "inch" : "mm");
    EXPECT_EQ(helper->getLanguage(), reads ? "German" : "English");
    EXPECT_EQ(helper->_TR(5), reads ? "D5" : "E5");
    EXPECT_DOUBLE_EQ(helper->convertToUnit(25.4), reads ? 1.0 : 25.4);
    EXPECT_DOUBLE_EQ(helper->convertFromUnit(1.0), reads ? 25.4 : 1.0);
}

TEST_F(Helper, TextNumbersOutsideTheListShowAHyphen)
{
    EXPECT_EQ(helper->_TR(460), kBuild == Build::Spooler ? "E460" : "D460");
    EXPECT_EQ(helper->_TR(461), "-");
    EXPECT_EQ(helper->_TR(-1), "-");
    EXPECT_EQ(helper->getTranslations().size(), 461u);
}

struct ConfigRow {
    const char* name;
    const char* metricsType; // "" leaves the key out; "absent" writes no file
    const char* language;
    int unit;
    int decimals;
    const char* unitString;
    const char* languageAfter;
};

void PrintTo(const ConfigRow& r, std::ostream* os) { *os << r.name; }

class HelperConfig : public HelperTest, public ::testing::WithParamInterface<ConfigRow> {};

TEST_P(HelperConfig, FallsBackToMillimetresAndEnglish)
{
    const ConfigRow& r = GetParam();
    writePackage();
    if (std::string(r.metricsType) == "absent")
        ; // no config.xml
    else if (std::string(r.metricsType) == "broken")
        writeFile(userDir() / "config.xml", "<Config><MetricsType>2</Metr");
    else
        writeConfig(r.metricsType, r.language);
    const cGuiHelper h;
    if (kBuild == Build::Spooler) {
        EXPECT_EQ(h.getMetricsType(), 0);
        EXPECT_EQ(h.getLanguage(), "English");
        return;
    }
    EXPECT_EQ(h.getMetricsType(), r.unit);
    EXPECT_EQ(h.getDecimals(), r.decimals);
    EXPECT_EQ(h.getUnitString(), r.unitString);
    EXPECT_EQ(h.getLanguage(), r.languageAfter);
    EXPECT_EQ(h._TR(7), std::string(r.languageAfter) == "German" ? "D7" : "E7");
}

const ConfigRow kConfigRows[] = {
    {"Centimetres", "1", "German", 1, 3, "cm", "German"},
    {"UnknownUnitIsMillimetres", "7", "German", 7, 2, "mm", "German"},
    {"NoKeys", "", "", 0, 2, "mm", "English"},
    {"NoFile", "absent", "", 0, 2, "mm", "English"},
    {"BrokenFile", "broken", "", 0, 2, "mm", "English"},
    {"LanguageWithoutFile", "0", "Klingon", 0, 2, "mm", "English"},
    {"LanguageLeadingOutOfTheFolder", "0", "../languages/German", 0, 2, "mm", "English"},
    {"LanguageNamingAnotherFileSystem", "0", "file:/etc/German", 0, 2, "mm", "English"},
};

INSTANTIATE_TEST_SUITE_P(Table, HelperConfig, ::testing::ValuesIn(kConfigRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelperTest, WithoutAnyTranslationFileEveryTextIsAHyphen)
{
    writeConfig("0", "German");
    const cGuiHelper h; // no res.pkg at all
    EXPECT_EQ(h._TR(0), "");
    EXPECT_EQ(h._TR(1), "-");
    EXPECT_EQ(h.getTranslations().size(), 1u);
}

TEST_F(HelperTest, TranslationFileRules)
{
    // Entry 0 missing, a line break and a blank escape, a duplicate number
    // (the first counts), and a gap after 3 that hides 5.
    package = ZipBuilder().add("languages/English.xml",
                               "<Language><LanguageName>English</LanguageName><Translation>"
                "<a id=\"1\">one\\ntwo</a><a id=\"2\">tab\\there</a><a id=\"2\">second</a>"
                "<a id=\"3\">three</a><a id=\"5\">five</a></Translation></Language>");
    writePackage();
    const cGuiHelper h;
    EXPECT_EQ(h._TR(0), "");
    EXPECT_EQ(h._TR(1), "one\ntwo");
    EXPECT_EQ(h._TR(2), "tab here");
    EXPECT_EQ(h._TR(3), "three");
    EXPECT_EQ(h._TR(5), "-");
}

TEST_F(HelperTest, ATranslationFileThatIsNoXmlLeavesOneEmptyText)
{
    package = ZipBuilder().add("languages/English.xml", "<Language><Translation><t id=\"0\">x</t>");
    writePackage();
    const cGuiHelper h;
    EXPECT_EQ(h.getTranslations().size(), 1u);
    EXPECT_EQ(h._TR(1), "-");
}

// --- Reading controls ------------------------------------------------------------------

struct GetRow {
    const char* name;
    Kind kind;
    std::string prepared;
    int code;
    bool convert;
    PerBuild expected;
};

void PrintTo(const GetRow& r, std::ostream* os) { *os << r.name; }

class HelperGet : public Helper, public ::testing::WithParamInterface<GetRow> {};

TEST_P(HelperGet, ReadsTheControl)
{
    const GetRow& r = GetParam();
    ControlFrame frame;
    prepare(frame.add(r.kind, kId), r.prepared);
    EXPECT_EQ(describe(helper->get(kId, r.code, r.convert)), r.expected.mine());
}

const GetRow kGetRows[] = {
    {"Text_Comma", Kind::Text, "12,5", READ_REAL, false, {"real 12.5", "real 12", "real 12.5"}},
    {"Text_InchConverted", Kind::Text, "1.0000", READ_REAL, true, {"real 25.4", "real 1", "real 25.4"}},
    {"Text_PercentNeverConverted", Kind::Text, "150.00 %", READ_PERCENT, true, all("real 150")},
    {"Text_Empty", Kind::Text, "", READ_REAL, true, all("real 0")},
    {"Text_Words", Kind::Text, "abc", READ_REAL, false, all("real 0")},
    {"Text_NaN", Kind::Text, "nan", READ_PERCENT, false, all("real 0")},
    {"Text_Whole", Kind::Text, "42 pcs", READ_WHOLE, true, all("int 42")},
    {"Text_Text", Kind::Text, "12,5 inch", READ_TEXT, true, all("text 12,5 inch")},
    {"Spin_Value", Kind::Spin, "9", READ_TEXT, false, all("int 9")},
    {"UnitSpin_TypedConverted", Kind::UnitSpin, "1.0000 inch", READ_REAL, true,
     {"real 25.4", "real 0", "real 25.4"}},
    {"UnitSpin_NoNumberKeepsValue", Kind::UnitSpin, "inch", READ_REAL, true, all("real 0")},
    {"Choice_NothingSelected", Kind::Choice, "", READ_POSITION, false, all("int -1")},
    {"Choice_ItemAsWhole", Kind::Choice, "#1", READ_WHOLE, false, all("int 25")},
    {"Choice_ItemText", Kind::Choice, "#2", READ_TEXT, false, all("text 50")},
    {"Choice_RealCodeHasNoValue", Kind::Choice, "#2", READ_REAL, false, all("empty")},
    {"Combo_Index", Kind::Combo, "#1", READ_POSITION, false, {"empty", "empty", "int 1"}},
    {"Combo_TypedText", Kind::Combo, "typed", READ_TEXT, false, {"empty", "empty", "text typed"}},
    {"Combo_ItemAsLong", Kind::Combo, "#2", READ_WHOLE_LONG, false, {"empty", "empty", "int 50"}},
    {"Check_Ticked", Kind::Check, "1", READ_SWITCH, false, all("bool 1")},
    {"Radio_Selected", Kind::Radio, "1", READ_SWITCH, false, all("bool 1")},
    {"Slider_Value", Kind::Slider, "33", READ_SWITCH, false, all("int 33")},
    {"ToolBar_NotHandled", Kind::ToolBar, "1", READ_SWITCH, false, all("empty")},
    {"DirPicker_NotHandled", Kind::DirPicker, "", READ_TEXT, false, all("empty")},
    {"Pane_Collapsed", Kind::Pane, "collapsed", READ_SWITCH, false, {"bool 1", "empty", "bool 1"}},
    {"Pane_Expanded", Kind::Pane, "expanded", READ_SWITCH, false, {"bool 0", "empty", "bool 0"}},
    {"StaticText_NoValue", Kind::StaticText, "", READ_TEXT, false, all("empty")},
    {"Missing_IsZero", Kind::Missing, "", READ_REAL, false, all("int 0")},
};

INSTANTIATE_TEST_SUITE_P(Table, HelperGet, ::testing::ValuesIn(kGetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Writing controls ------------------------------------------------------------------

struct SetRow {
    const char* name;
    Kind kind;
    wxAny value;
    int code;
    bool convert;
    PerBuild expected;
};

void PrintTo(const SetRow& r, std::ostream* os) { *os << r.name; }

class HelperSet : public Helper, public ::testing::WithParamInterface<SetRow> {};

TEST_P(HelperSet, WritesTheControl)
{
    const SetRow& r = GetParam();
    ControlFrame frame;
    wxWindow* control = frame.add(r.kind, kId);
    helper->set(kId, r.value, r.code, r.convert);
    EXPECT_EQ(shown(control), r.expected.mine());
}

const SetRow kSetRows[] = {
    // Lengths go into text fields without a unit.
    {"Text_LengthConverted", Kind::Text, wxAny(25.4), WRITE_LENGTH, true, {"1.0000", "25.40", "1.0000"}},
    {"Text_LengthCode0", Kind::Text, wxAny(12.5), WRITE_INDEX, false, {"12.5000", "12.50", "12.5000"}},
    {"Text_LengthUnknownCode", Kind::Text, wxAny(12.5), 8, true, {"0.4921", "12.50", "0.4921"}},
    {"Text_Percent", Kind::Text, wxAny(12.5), WRITE_PERCENT, true, {"12.5000 %", "12.50", "12.5000 %"}},
    {"Text_Whole", Kind::Text, wxAny(42), WRITE_WHOLE, true, all("42")},
    {"Text_NullIsEmpty", Kind::Text, wxAny(wxString("null")), WRITE_TEXT, false, all("")},
    {"Text_Text", Kind::Text, wxAny(wxString("abc")), WRITE_TEXT, false, all("abc")},
    {"Spin_Value", Kind::Spin, wxAny(9), WRITE_TEXT, false, all("9")},
    {"UnitSpin_Converted", Kind::UnitSpin, wxAny(25.4), WRITE_LENGTH, true, {"1.0000 inch", "25.40 mm", "1.0000 inch"}},
    {"UnitSpin_Rounded", Kind::UnitSpin, wxAny(12.34567), WRITE_LENGTH, false,
     {"12.3457 inch", "12.35 mm", "12.3457 inch"}},
    {"Choice_Index", Kind::Choice, wxAny(2), WRITE_INDEX, false, all("#2 50")},
    {"Choice_Text", Kind::Choice, wxAny(wxString("25")), WRITE_TEXT, false, all("#1 25")},
    {"Combo_Index", Kind::Combo, wxAny(1), WRITE_INDEX, false, {"#-1 ", "#-1 ", "#1 25"}},
    {"Combo_EditText", Kind::Combo, wxAny(wxString("typed")), WRITE_TEXT, false, {"#-1 ", "#-1 ", "#-1 typed"}},
    {"Check_Tick", Kind::Check, wxAny(true), WRITE_INDEX, false, all("1 Check")},
    {"Slider_Value", Kind::Slider, wxAny(40), WRITE_INDEX, false, all("40")},
    {"Button_Label", Kind::Button, wxAny(wxString("Go")), WRITE_TEXT, false, all("Go")},
    {"ToolBar_NotHandled", Kind::ToolBar, wxAny(true), WRITE_INDEX, false, all("0")},
    {"DirPicker_NotHandled", Kind::DirPicker, wxAny(wxString("/srv")), WRITE_TEXT, false, all("/tmp")},
    {"Missing_Nothing", Kind::Missing, wxAny(1.0), WRITE_LENGTH, true, all("none")},
};

INSTANTIATE_TEST_SUITE_P(Table, HelperSet, ::testing::ValuesIn(kSetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The kinds whose value type differs between the copies.

TEST_F(Helper, CheckBoxLabelOrTick)
{
    ControlFrame frame;
    wxWindow* check = frame.add(Kind::Check, kId);
    if (kBuild == Build::Main) {
        helper->set(kId, wxAny(wxString("Mirror")), WRITE_TEXT, false);
        EXPECT_EQ(shown(check), "0 Mirror");
    } else {
        helper->set(kId, wxAny(true), WRITE_TEXT, false);
        EXPECT_EQ(shown(check), "1 Check");
    }
}

TEST_F(Helper, RadioButtonByNumberOrFlag)
{
    ControlFrame frame;
    wxWindow* radio = frame.add(Kind::Radio, kId);
    if (kBuild == Build::Spooler)
        helper->set(kId, wxAny(true), WRITE_INDEX, false);
    else
        helper->set(kId, wxAny(3), WRITE_INDEX, false);
    EXPECT_EQ(shown(radio), "1");
}

TEST_F(Helper, StaticTextByTextNumberOrText)
{
    ControlFrame frame;
    wxWindow* label = frame.add(Kind::StaticText, kId);
    if (kBuild == Build::Spooler) {
        helper->set(kId, wxAny(wxString("Ready")), WRITE_TEXT, false);
        EXPECT_EQ(shown(label), "Ready");
        return;
    }
    helper->set(kId, wxAny(450L), WRITE_TEXT, false);
    EXPECT_EQ(shown(label), "D450");
    helper->set(kId, wxAny(99999), WRITE_TEXT, false);
    EXPECT_EQ(shown(label), "-");
}

TEST_F(Helper, CollapsiblePaneByNumberOrLabel)
{
    ControlFrame frame;
    wxWindow* pane = frame.add(Kind::Pane, kId);
    if (kBuild == Build::Spooler) {
        helper->set(kId, wxAny(wxString("Options")), WRITE_TEXT, false);
        EXPECT_EQ(shown(pane), "collapsed") << "a label does not open it";
        return;
    }
    helper->set(kId, wxAny(0), WRITE_INDEX, false);
    EXPECT_EQ(shown(pane), "expanded");
    helper->set(kId, wxAny(1), WRITE_INDEX, false);
    EXPECT_EQ(shown(pane), "collapsed");
}

TEST_F(Helper, EnableAndShowById)
{
    ControlFrame frame;
    wxWindow* field = frame.add(Kind::Text, kId);
    helper->enable(kId, false);
    helper->show(kId, false);
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_FALSE(field->IsShown());
    helper->enable(kId + 1, false); // no such window: nothing happens
    helper->show(kId + 1, false);
#if !defined(TRV_GUIHELPER_FOR_SPOOLER)
    EXPECT_FALSE(helper->isEnabled(kId));
    helper->enable(kId, true);
    EXPECT_TRUE(helper->isEnabled(kId));
    frame.panel->Enable(false);
    EXPECT_FALSE(helper->isEnabled(kId)) << "a disabled parent disables its controls";
    EXPECT_FALSE(helper->isEnabled(kId + 1));
#endif
}

TEST_F(Helper, MessageBoxShowsTheTranslatedText)
{
    struct Recorder : wxModalDialogHook {
        std::vector<wxString> shown;
        int Enter(wxDialog* dialog) override
        {
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                shown.push_back(box->GetMessage());
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}
    } recorder;
    recorder.Register();
    helper->MessageBox(33);
    helper->MessageBox(9999);
    recorder.Unregister();
    const wxString text = kBuild == Build::Spooler ? "E33" : "D33";
    EXPECT_EQ(recorder.shown, (std::vector<wxString>{text, "-"}));
}

#if defined(TRV_GUIHELPER_FOR_PLUGIN)
TEST_F(Helper, PicturesOfThePackage)
{
    pngBytes(1, 1); // the host registers the PNG handler
    const wxBitmap open = helper->getBitmapResource(wxString(), wxS("open.png"));
    ASSERT_TRUE(open.IsOk());
    EXPECT_EQ(open.GetSize(), wxSize(3, 2));
    const wxBitmap knife = helper->getBitmapResource(wxS("tools"), wxS("knife.png"));
    ASSERT_TRUE(knife.IsOk());
    EXPECT_EQ(knife.GetSize(), wxSize(5, 4));
    EXPECT_FALSE(helper->getBitmapResource(wxString(), wxS("knife.png")).IsOk());
    EXPECT_FALSE(helper->getBitmapResource(wxString(), wxS("missing.png")).IsOk());
    EXPECT_FALSE(helper->getBitmapResource(wxString(), wxS("broken.png")).IsOk());
}
#endif

} // namespace
} // namespace trv::test
