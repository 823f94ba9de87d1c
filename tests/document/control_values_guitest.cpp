// The document's control values by window id, on real controls in a shown
// frame: every kind in the order the functions test them, each read code and
// write code, the three display units with and without conversion, a list
// with nothing selected, a missing id and a duplicate id.

#include "document/trelvic.h"
#include "tests/support/test_env.h"
#include "tests/widgets/control_kinds.h"
#include "widgets/window_values.h"

#include <cmath>
#include <limits>

namespace trv::test {
namespace {

// Tests with several controls count up from this id, and kId + 99 is left without a control to
// stand for a missing id, so new controls must keep clear of it.
constexpr long kId = 5000;
// Short forms for the unit column of both tables. The writing table also passes 7, which is none
// of the three and is expected to format like millimetres.
constexpr int MM = METRICS_MILLIMETRE;
constexpr int CM = METRICS_CENTIMETRE;
constexpr int IN = METRICS_INCH;

// --- Reading --------------------------------------------------------------------------

struct GetRow {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // letters, digits and underscores only, as GoogleTest demands.
    const char* name;
    Kind kind;
    int unit;
    // In the list rows "#n" selects position n, counted from 0: "#1" reads back as position 1 or
    // as its item, 25. An empty string leaves a list with nothing selected.
    std::string prepared; // see prepare()
    // Usually a READ_ constant. The bare 9 stands for a code nobody defined, which a text field
    // reads as a real number.
    int code;
    // True asks for a length in millimetres: 1.0000 in an inch field gives 25.4, and 1.5 in a
    // centimetre field gives 15. Percentages come back unchanged either way.
    bool convert;
    // The leading word is the type held by the result, so "int 25" and "real 25" are different
    // outcomes. "empty" means a result without a value, which is what a button gives, while a
    // missing id gives "int 0".
    std::string expected; // see describe()
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GetRow. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const GetRow& r, std::ostream* os) { *os << r.name; }

// GoogleTest builds a new fixture for each row, so the unit set on the document by one row can't
// leak into the next.
class DocumentGet : public ::testing::TestWithParam<GetRow> {
protected:
    // Runs after the test body has returned, when its local ControlFrame is already out of scope,
    // and also after a failed expectation, so the next row starts without leftover windows that
    // use the same id.
    void TearDown() override { closeAllWindows(); }
    cTrelvic doc;
};

// The control pointer serves only to fill the control. The document gets nothing but the id and
// has to find the control by itself, as it would in a real dialog.
TEST_P(DocumentGet, ReadsTheControl)
{
    const GetRow& r = GetParam();
    ControlFrame frame;
    wxWindow* control = frame.add(r.kind, kId);
    prepare(control, r.prepared);
    doc.setMetricsType(r.unit);
    // Comparing descriptions checks type and value in one step, and a failure shows both as
    // readable text.
    EXPECT_EQ(describe(doc.get(kId, r.code, r.convert)), r.expected);
}

// Rows with the same text and a different code, unit or convert flag belong together, as the
// difference between them is what is tested. In Text_OverflowByConversion the text is a valid
// double, but 1e308 times 25.4 exceeds the largest double, about 1.8e308, so the finite check has
// to hold after conversion too. In UnitSpin_MillimetresInAnInchField the typed unit wins over the
// inch setting, so 100mm stays 100 rather than becoming 2540.
const GetRow kGetRows[] = {
    // Text fields: real numbers with either decimal mark, a unit behind them.
    {"Text_Comma", Kind::Text, MM, "12,5", READ_REAL, false, "real 12.5"},
    {"Text_Point", Kind::Text, MM, "12.5", READ_REAL, false, "real 12.5"},
    {"Text_PointWithUnit", Kind::Text, MM, "12.5 mm", READ_REAL, false, "real 12.5"},
    {"Text_InchConverted", Kind::Text, IN, "1.0000 \"", READ_REAL, true, "real 25.4"},
    {"Text_InchNotConverted", Kind::Text, IN, "1.0000 \"", READ_REAL, false, "real 1"},
    {"Text_CentimetreConverted", Kind::Text, CM, "2.540 cm", READ_REAL, true, "real 25.4"},
    {"Text_MillimetreConverted", Kind::Text, MM, "7.25 mm", READ_REAL, true, "real 7.25"},
    {"Text_Code0IsReal", Kind::Text, CM, "1.5", READ_SWITCH, true, "real 15"},
    {"Text_Code2IsReal", Kind::Text, MM, "1.5", READ_WHOLE_LONG, false, "real 1.5"},
    {"Text_Code5IsReal", Kind::Text, MM, "1.5", READ_POSITION, false, "real 1.5"},
    {"Text_UnknownCodeIsReal", Kind::Text, CM, "1.5", 9, true, "real 15"},
    {"Text_Empty", Kind::Text, MM, "", READ_REAL, true, "real 0"},
    {"Text_EmptyPercent", Kind::Text, MM, "", READ_PERCENT, false, "real 0"},
    {"Text_Percent", Kind::Text, MM, "150.00 %", READ_PERCENT, false, "real 150"},
    {"Text_PercentNeverConverted", Kind::Text, IN, "150.00 %", READ_PERCENT, true, "real 150"},
    {"Text_Negative", Kind::Text, MM, " -3,25 mm", READ_REAL, false, "real -3.25"},
    // Text that is no finite number reads as 0.0.
    {"Text_Words", Kind::Text, MM, "abc", READ_REAL, false, "real 0"},
    {"Text_NaN", Kind::Text, MM, "nan", READ_REAL, false, "real 0"},
    {"Text_Inf", Kind::Text, MM, "inf", READ_PERCENT, false, "real 0"},
    {"Text_MinusInfinity", Kind::Text, MM, "-infinity", READ_REAL, false, "real 0"},
    {"Text_Overflow", Kind::Text, MM, "1e999", READ_REAL, false, "real 0"},
    {"Text_OverflowByConversion", Kind::Text, IN, "1e308", READ_REAL, true, "real 0"},
    // Whole numbers and the text itself.
    {"Text_Whole", Kind::Text, MM, "42 pcs", READ_WHOLE, false, "int 42"},
    {"Text_WholeEmpty", Kind::Text, MM, "", READ_WHOLE, false, "int 0"},
    {"Text_WholeWords", Kind::Text, MM, "abc", READ_WHOLE, false, "int 0"},
    {"Text_WholeOverflow", Kind::Text, MM, "99999999999999999999", READ_WHOLE, false, "int 0"},
    {"Text_Text", Kind::Text, IN, "12.5 mm", READ_TEXT, true, "text 12.5 mm"},
    // Spin controls ignore the code.
    {"Spin_Value", Kind::Spin, MM, "7", READ_REAL, true, "int 7"},
    // The unit spin control: the shown (also typed) text, else its value.
    {"UnitSpin_Shown", Kind::UnitSpin, MM, "", READ_REAL, false, "real 0"},
    {"UnitSpin_Typed", Kind::UnitSpin, MM, "13,5", READ_TEXT, false, "real 13.5"},
    {"UnitSpin_TypedWithUnit", Kind::UnitSpin, MM, "13.5 mm", READ_REAL, false, "real 13.5"},
    {"UnitSpin_InchConverted", Kind::UnitSpin, IN, "1.0000 \"", READ_REAL, true, "real 25.4"},
    // A length typed in another unit is read in that unit; one in the shown
    // unit, unconverted, is exactly what was typed.
    {"UnitSpin_MillimetresInAnInchField", Kind::UnitSpin, IN, "100mm", READ_REAL, true, "real 100"},
    {"UnitSpin_UnconvertedAsTyped", Kind::UnitSpin, CM, "0.11 cm", READ_REAL, false, "real 0.11"},
    {"UnitSpin_NoNumberKeepsValue", Kind::UnitSpin, MM, "abc", READ_REAL, false, "real 0"},
    {"UnitSpin_NaNKeepsValue", Kind::UnitSpin, MM, "nan", READ_REAL, false, "real 0"},
    {"RealSpin_Converted", Kind::RealSpin, CM, "2.5", READ_REAL, true, "real 25"},
    // Choices: by code; nothing selected is -1.
    {"Choice_NothingSelected", Kind::Choice, MM, "", READ_POSITION, false, "int -1"},
    {"Choice_Index", Kind::Choice, MM, "#1", READ_POSITION, false, "int 1"},
    {"Choice_Code0Index", Kind::Choice, MM, "#2", READ_SWITCH, false, "int 2"},
    {"Choice_ItemAsWhole", Kind::Choice, MM, "#1", READ_WHOLE, false, "int 25"},
    {"Choice_ItemAsLong", Kind::Choice, MM, "#2", READ_WHOLE_LONG, false, "int 50"},
    {"Choice_ItemText", Kind::Choice, MM, "#2", READ_TEXT, false, "text 50"},
    {"Choice_NothingSelectedText", Kind::Choice, MM, "", READ_TEXT, false, "text "},
    {"Choice_RealCodeHasNoValue", Kind::Choice, MM, "#1", READ_REAL, false, "empty"},
    {"Choice_PercentCodeHasNoValue", Kind::Choice, MM, "#1", READ_PERCENT, false, "empty"},
    // Combo boxes: the text of the edit field for code 4.
    {"Combo_NothingSelected", Kind::Combo, MM, "", READ_POSITION, false, "int -1"},
    {"Combo_Index", Kind::Combo, MM, "#2", READ_POSITION, false, "int 2"},
    {"Combo_ItemAsWhole", Kind::Combo, MM, "#1", READ_WHOLE, false, "int 25"},
    {"Combo_TypedText", Kind::Combo, MM, "typed", READ_TEXT, false, "text typed"},
    {"Combo_RealCodeHasNoValue", Kind::Combo, MM, "#1", READ_REAL, false, "empty"},
    // Switches, sliders, tools and pickers.
    {"Check_Ticked", Kind::Check, MM, "1", READ_REAL, false, "bool 1"},
    {"Check_Unticked", Kind::Check, MM, "", READ_SWITCH, false, "bool 0"},
    {"ToolBar_ToolState", Kind::ToolBar, MM, "1", READ_SWITCH, false, "bool 1"},
    {"Radio_Selected", Kind::Radio, MM, "1", READ_SWITCH, false, "bool 1"},
    {"Radio_NotSelected", Kind::Radio, MM, "", READ_SWITCH, false, "bool 0"},
    {"Slider_Value", Kind::Slider, MM, "40", READ_REAL, true, "int 40"},
    {"DirPicker_Text", Kind::DirPicker, MM, "", READ_TEXT, false, "text /tmp"},
    {"DirPicker_WithoutTextField", Kind::DirPickerNoText, MM, "", READ_TEXT, false, "empty"},
    // Kinds the document does not read.
    {"Button_NoValue", Kind::Button, MM, "", READ_TEXT, false, "empty"},
    {"StaticText_NoValue", Kind::StaticText, MM, "", READ_TEXT, false, "empty"},
    {"Pane_NoValue", Kind::Pane, MM, "", READ_SWITCH, false, "empty"},
    // No control with the id.
    {"Missing_IsZero", Kind::Missing, MM, "", READ_REAL, true, "int 0"},
};

// The row name replaces the default running number, giving names such as
// Table/DocumentGet.ReadsTheControl/Text_Comma. A filter for one row therefore still works after
// rows are inserted above it.
INSTANTIATE_TEST_SUITE_P(Table, DocumentGet, ::testing::ValuesIn(kGetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Writing ----------------------------------------------------------------------------

struct SetRow {
    const char* name;
    Kind kind;
    int unit;
    // The type stored here matters as much as the value: lengths and percentages are doubles,
    // positions and whole numbers are integers, texts are wxString. A length given as text raises
    // an assertion, as a test further down shows.
    wxAny value;
    int code;
    // True takes the value as millimetres and converts it to the unit: 25.4 in inches shows
    // 1.0000. False writes the number as it is, 25.4000, with the same inch mark behind it.
    bool convert;
    // Lists show the position and then the text, so "#-1 typed" is a combo box with text in its
    // edit field and no item selected. A check box shows its state and its label.
    std::string expected; // see shown()
};

void PrintTo(const SetRow& r, std::ostream* os) { *os << r.name; }

class DocumentSet : public ::testing::TestWithParam<SetRow> {
protected:
    void TearDown() override { closeAllWindows(); }
    cTrelvic doc;
};

// The unit is set before the write because it decides decimals and suffix. The result is taken
// from the control and not through doc.get(), so a mistake in reading can't hide one in writing.
TEST_P(DocumentSet, WritesTheControl)
{
    const SetRow& r = GetParam();
    ControlFrame frame;
    wxWindow* control = frame.add(r.kind, kId);
    doc.setMetricsType(r.unit);
    doc.set(kId, r.value, r.code, r.convert);
    EXPECT_EQ(shown(control), r.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Text fields show two decimals for millimetres, three for centimetres and four for inches, and
// percentages follow the same count: 100.000 % in centimetres, 50.0000 % in inches. RealSpin keeps
// four decimals and no suffix, so 12.3 mm converted to centimetres shows 1.2300. Rows expecting
// "#-1 " prove that a refused position, text or code leaves the list unselected.
const SetRow kSetRows[] = {
    // Text fields: lengths with the unit's decimals and suffix.
    {"Text_Length", Kind::Text, MM, wxAny(12.5), WRITE_LENGTH, false, "12.50 mm"},
    {"Text_LengthCode0", Kind::Text, MM, wxAny(12.5), WRITE_INDEX, false, "12.50 mm"},
    {"Text_LengthUnknownCode", Kind::Text, MM, wxAny(12.5), 9, false, "12.50 mm"},
    {"Text_LengthInchConverted", Kind::Text, IN, wxAny(25.4), WRITE_LENGTH, true, "1.0000 \""},
    {"Text_LengthInchNotConverted", Kind::Text, IN, wxAny(25.4), WRITE_LENGTH, false, "25.4000 \""},
    {"Text_LengthCentimetreConverted", Kind::Text, CM, wxAny(25.4), WRITE_LENGTH, true, "2.540 cm"},
    {"Text_LengthUnknownUnit", Kind::Text, 7, wxAny(12.5), WRITE_LENGTH, true, "12.50 mm"},
    {"Text_Percent", Kind::Text, CM, wxAny(100.0), WRITE_PERCENT, false, "100.000 %"},
    {"Text_PercentNeverConverted", Kind::Text, IN, wxAny(50.0), WRITE_PERCENT, true, "50.0000 %"},
    {"Text_Whole", Kind::Text, IN, wxAny(42), WRITE_WHOLE, true, "42"},
    {"Text_Text", Kind::Text, MM, wxAny(wxString("abc")), WRITE_TEXT, false, "abc"},
    {"Text_NullStaysNull", Kind::Text, MM, wxAny(wxString("null")), WRITE_TEXT, false, "null"},
    // Spin controls.
    {"Spin_Value", Kind::Spin, MM, wxAny(7), WRITE_LENGTH, true, "7"},
    {"UnitSpin_Rounded", Kind::UnitSpin, MM, wxAny(12.346), WRITE_LENGTH, false, "12.35 mm"},
    {"UnitSpin_InchConverted", Kind::UnitSpin, IN, wxAny(25.4), WRITE_LENGTH, true, "1.0000 \""},
    {"UnitSpin_SuffixAlsoUnconverted", Kind::UnitSpin, CM, wxAny(3.0), WRITE_TEXT, false, "3.000 cm"},
    {"UnitSpin_NaNKeepsValue", Kind::UnitSpin, MM, wxAny(kNaN), WRITE_LENGTH, false, "0.00 mm"},
    {"RealSpin_RoundedConverted", Kind::RealSpin, CM, wxAny(12.3), WRITE_LENGTH, true, "1.2300"},
    // Lists.
    {"Choice_Index", Kind::Choice, MM, wxAny(2), WRITE_INDEX, false, "#2 50"},
    {"Choice_Text", Kind::Choice, MM, wxAny(wxString("25")), WRITE_TEXT, false, "#1 25"},
    {"Choice_UnknownText", Kind::Choice, MM, wxAny(wxString("75")), WRITE_TEXT, false, "#-1 "},
    {"Choice_WholeCodeWritesNothing", Kind::Choice, MM, wxAny(2), WRITE_WHOLE, false, "#-1 "},
    {"Choice_IndexPastTheEnd", Kind::Choice, MM, wxAny(7), WRITE_INDEX, false, "#-1 "},
    {"Combo_Index", Kind::Combo, MM, wxAny(1), WRITE_INDEX, false, "#1 25"},
    {"Combo_EditText", Kind::Combo, MM, wxAny(wxString("typed")), WRITE_TEXT, false, "#-1 typed"},
    {"Combo_PercentCodeWritesNothing", Kind::Combo, MM, wxAny(5.0), WRITE_PERCENT, false, "#-1 "},
    // Switches, sliders, tools, buttons and pickers ignore the code.
    {"Check_Tick", Kind::Check, MM, wxAny(true), WRITE_TEXT, false, "1 Check"},
    {"ToolBar_Toggle", Kind::ToolBar, MM, wxAny(true), WRITE_LENGTH, false, "1"},
    {"Radio_Select", Kind::Radio, MM, wxAny(true), WRITE_LENGTH, false, "1"},
    {"Slider_Value", Kind::Slider, MM, wxAny(40), WRITE_LENGTH, true, "40"},
    {"Button_Label", Kind::Button, MM, wxAny(wxString("Go")), WRITE_LENGTH, false, "Go"},
    {"DirPicker_Text", Kind::DirPicker, MM, wxAny(wxString("/srv/designs")), WRITE_TEXT, false, "/srv/designs"},
    {"DirPicker_WithoutTextField", Kind::DirPickerNoText, MM, wxAny(wxString("/srv")), WRITE_TEXT, false, "/tmp"},
    // Kinds only the dialog helper writes.
    {"StaticText_Untouched", Kind::StaticText, MM, wxAny(450L), WRITE_TEXT, false, "Static"},
    {"Pane_Untouched", Kind::Pane, MM, wxAny(0), WRITE_INDEX, false, "collapsed"},
    // No control with the id: nothing happens.
    {"Missing_Nothing", Kind::Missing, MM, wxAny(12.5), WRITE_LENGTH, true, "none"},
};

// Both tables use the prefix Table and share row names such as Text_Percent. They don't collide
// because the fixture name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Table, DocumentSet, ::testing::ValuesIn(kSetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Beyond the tables ------------------------------------------------------------------

class DocumentControls : public ::testing::Test {
protected:
    void TearDown() override { closeAllWindows(); }
    cTrelvic doc;
};

// Both controls are live at once under one id, and their different texts reveal which one was
// used. Reading and writing are both checked, since they have to agree on the same control.
TEST_F(DocumentControls, DuplicateIdGoesToTheEarlierFrame)
{
    ControlFrame first(wxS("first"));
    ControlFrame second(wxS("second"));
    auto* a = static_cast<wxTextCtrl*>(first.add(Kind::Text, kId));
    auto* b = static_cast<wxTextCtrl*>(second.add(Kind::Text, kId));
    // ChangeValue fills the field without sending wxEVT_TEXT, unlike SetValue.
    a->ChangeValue(wxS("1.5"));
    b->ChangeValue(wxS("2.5"));
    EXPECT_EQ(describe(doc.get(kId, READ_REAL, false)), "real 1.5");
    doc.set(kId, wxAny(wxString("written")), WRITE_TEXT, false);
    EXPECT_EQ(a->GetValue(), "written");
    EXPECT_EQ(b->GetValue(), "2.5");
}

// Handlers that listen for text changes depend on the one event a written field sends. An event
// from a spin control or list would run their handlers as if the user had acted.
TEST_F(DocumentControls, WrittenTextIsHeardLikeTypingOtherWritesAreSilent)
{
    ControlFrame frame;
    wxWindow* field = frame.add(Kind::Text, kId);
    wxWindow* spin = frame.add(Kind::UnitSpin, kId + 1);
    wxWindow* choice = frame.add(Kind::Choice, kId + 2);
    int textEvents = 0;
    int otherEvents = 0;
    field->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });
    spin->Bind(wxEVT_SPINCTRLDOUBLE, [&](wxSpinDoubleEvent&) { ++otherEvents; });
    choice->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { ++otherEvents; });
    doc.set(kId, wxAny(1.0), WRITE_LENGTH, false);
    doc.set(kId + 1, wxAny(1.0), WRITE_LENGTH, false);
    // Position 1 exists in the list, so the silence comes from the way of writing and not from a
    // refused index.
    doc.set(kId + 2, wxAny(1), WRITE_INDEX, false);
    // Exactly one: none would leave listeners unaware of the new text, and two would run them
    // twice for one write.
    EXPECT_EQ(textEvents, 1);
    EXPECT_EQ(otherEvents, 0);
}

// 254 is chosen because it survives the shown decimals in each unit: 254.00 mm, 25.400 cm and
// 10.0000 inches. A value such as 100 would show as 3.9370 inches and read back as 99.9998,
// failing the comparison.
TEST_F(DocumentControls, WriteThenReadGivesTheLengthBackInEveryUnit)
{
    ControlFrame frame;
    frame.add(Kind::Text, kId);
    frame.add(Kind::UnitSpin, kId + 1);
    for (int unit : {MM, CM, IN}) {
        doc.setMetricsType(unit);
        for (long id : {kId, kId + 1}) {
            doc.set(id, wxAny(254.0), WRITE_LENGTH, true);
            // As<double>() relies on the result holding a double, which both kinds give for
            // READ_REAL. The message names unit and id, as the loops would otherwise hide which of
            // the six cases failed.
            EXPECT_DOUBLE_EQ(doc.get(id, READ_REAL, true).As<double>(), 254.0) << "unit " << unit << " id " << id;
        }
    }
}

// The text "12.5" looks like a number but is stored as wxString, and a length write expects a
// double.
TEST_F(DocumentControls, ValueOfTheWrongTypeIsAnAssertionAndWritesNothing)
{
    ControlFrame frame;
    auto* field = static_cast<wxTextCtrl*>(frame.add(Kind::Text, kId));
    field->ChangeValue(wxS("kept"));
    // Placed after the set-up and directly before the write, so that the count covers that one
    // call.
    ExpectToolkitAssert expected;
    doc.set(kId, wxAny(wxString("12.5")), WRITE_LENGTH, false);
    EXPECT_EQ(expected.count(), 1);
    // The old text must survive whole: a bad value may not clear the field on its way to the
    // assertion.
    EXPECT_EQ(field->GetValue(), "kept");
}

// Both states are switched off and back on, so a call that works in one direction only is caught.
TEST_F(DocumentControls, EnableAndShowByIdMissingIdIsHarmless)
{
    ControlFrame frame;
    wxWindow* field = frame.add(Kind::Text, kId);
    doc.enable(kId, false);
    doc.show(kId, false);
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_FALSE(field->IsShown());
    doc.enable(kId, true);
    doc.show(kId, true);
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_TRUE(field->IsShown());
    // No expectation follows, because returning normally is the whole result: an id without a
    // control must be passed over.
    doc.enable(kId + 99, false);
    doc.show(kId + 99, false);
}

} // namespace
} // namespace trv::test
