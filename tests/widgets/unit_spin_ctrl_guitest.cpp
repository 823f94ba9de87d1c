// The spin control with a unit: what it shows, what typed text becomes, when
// it tells the dialog about a change, and that it never holds a value it
// does not show or a non-finite one.

#include "tests/support/test_env.h"
#include "tests/widgets/control_kinds.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/unit_spin_ctrl.h"
#include "widgets/whole_spin.h"

#include <wx/spinbutt.h>
#include <wx/button.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace trv::test {
namespace {

class UnitSpin : public ::testing::Test {
protected:
    void SetUp() override
    {
        spin = new tvUnitSpinCtrl(frame.panel, 7001, wxS("mm"), 0.0, 1000.0, 12.5, 0.5, 2);
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& e) {
            changes.push_back(e.GetValue());
            EXPECT_EQ(e.GetId(), 7001);
            EXPECT_EQ(e.GetEventObject(), spin);
        });
    }
    void TearDown() override { closeAllWindows(); }

    void type(const wxString& text) { spin->getTextCtrl()->ChangeValue(text); }
    void key(int code)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        spin->getTextCtrl()->ProcessWindowEvent(e);
    }
    void arrow(bool up)
    {
        wxSpinEvent e(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, spin->getSpinButton()->GetId());
        e.SetEventObject(spin->getSpinButton());
        spin->getSpinButton()->ProcessWindowEvent(e);
    }

    ControlFrame frame;
    tvUnitSpinCtrl* spin = nullptr;
    std::vector<double> changes;
};

TEST_F(UnitSpin, ShowsTheNumberWithItsUnit)
{
    EXPECT_EQ(spin->getText(), "12.50 mm");
    spin->setSuffix(wxS("\""));
    spin->setDigits(4);
    EXPECT_EQ(spin->getText(), "12.5000 \"");
    spin->setSuffix(wxString());
    EXPECT_EQ(spin->getText(), "12.5000");
    EXPECT_TRUE(changes.empty()) << "the program's own changes are not announced";
}

struct TypedRow {
    const char* name;
    const char* typed;
    const char* suffix;
    double expected; // the value after Enter
    const char* shownAfter;
};

void PrintTo(const TypedRow& r, std::ostream* os) { *os << r.name; }

class UnitSpinTyped : public UnitSpin, public ::testing::WithParamInterface<TypedRow> {};

TEST_P(UnitSpinTyped, EnterCommitsWhatWasTyped)
{
    const TypedRow& r = GetParam();
    spin->setSuffix(wxString::FromUTF8(r.suffix));
    type(wxString::FromUTF8(r.typed));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, spin->getTextCtrl()->GetId());
    enter.SetEventObject(spin->getTextCtrl());
    spin->getTextCtrl()->ProcessWindowEvent(enter);
    EXPECT_DOUBLE_EQ(spin->getValue(), r.expected);
    EXPECT_EQ(std::string(spin->getText().utf8_str()), r.shownAfter);
}

const TypedRow kTypedRows[] = {
    {"Comma", "13,5", "mm", 13.5, "13.50 mm"},
    {"PointWithUnit", "13.5 mm", "mm", 13.5, "13.50 mm"},
    {"InchSign", "1.0000 \"", "\"", 1.0, "1.00 \""},
    {"Percent", "150.00 %", "%", 150.0, "150.00 %"},
    {"RoundedToDigits", "12.346", "mm", 12.35, "12.35 mm"},
    {"ClampedToMax", "5000", "mm", 1000.0, "1000.00 mm"},
    {"ClampedToMin", "-3", "mm", 0.0, "0.00 mm"},
    {"CentimetresInAMillimetreField", "10cm", "mm", 100.0, "100.00 mm"},
    {"InchesInAMillimetreField", "3.5 in", "mm", 88.9, "88.90 mm"},
    {"MillimetresInAnInchField", "100mm", "\"", 3.94, "3.94 \""},
    {"NumberThenWordsRestoreTheValue", "12abc", "mm", 12.5, "12.50 mm"},
    {"UnknownUnitRestoresTheValue", "3 ft", "mm", 12.5, "12.50 mm"},
    {"WordsRestoreTheValue", "abc", "mm", 12.5, "12.50 mm"},
    {"EmptyRestoresTheValue", "", "mm", 12.5, "12.50 mm"},
    {"NaNRestoresTheValue", "nan mm", "mm", 12.5, "12.50 mm"},
    {"InfinityRestoresTheValue", "inf", "mm", 12.5, "12.50 mm"},
    {"OverflowRestoresTheValue", "1e999", "mm", 12.5, "12.50 mm"},
};

INSTANTIATE_TEST_SUITE_P(Table, UnitSpinTyped, ::testing::ValuesIn(kTypedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnitSpin, TypedTextWaitsForCommitThenAnnouncesOnce)
{
    type(wxS("20"));
    EXPECT_EQ(spin->getValue(), 12.5) << "typing alone changes nothing yet";
    EXPECT_EQ(spin->getText(), "20");
    EXPECT_TRUE(spin->commitText());
    EXPECT_FALSE(spin->commitText()) << "the same value again is no change";
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], 20.0);
}

TEST_F(UnitSpin, LosingTheFocusCommits)
{
    type(wxS("33,25"));
    wxFocusEvent lost(wxEVT_KILL_FOCUS, spin->getTextCtrl()->GetId());
    spin->getTextCtrl()->ProcessWindowEvent(lost);
    EXPECT_EQ(spin->getValue(), 33.25);
    EXPECT_EQ(changes, std::vector<double>{33.25});
}

TEST_F(UnitSpin, ArrowsAndKeysStepByTheIncrementWithinTheRange)
{
    arrow(true);
    EXPECT_EQ(spin->getValue(), 13.0);
    arrow(false);
    arrow(false);
    EXPECT_EQ(spin->getValue(), 12.0);
    key(WXK_UP);
    EXPECT_EQ(spin->getValue(), 12.5);
    key(WXK_PAGEDOWN);
    EXPECT_EQ(spin->getValue(), 7.5);
    spin->setValue(999.8);
    key(WXK_UP);
    EXPECT_EQ(spin->getValue(), 1000.0);
    key(WXK_UP);
    EXPECT_EQ(spin->getValue(), 1000.0) << "no step past the maximum";
    EXPECT_EQ(changes, (std::vector<double>{13.0, 12.5, 12.0, 12.5, 7.5, 1000.0}));
}

TEST_F(UnitSpin, AStepStartsFromTheTypedNumber)
{
    type(wxS("40,5 mm"));
    arrow(true);
    EXPECT_EQ(spin->getValue(), 41.0);
    EXPECT_EQ(changes, std::vector<double>{41.0});
}

// A field whose dialog refuses a value above the maximum on its commit
// (and says why) holds such a typed value; the arrows and the program's
// own values still stop at the maximum, and below the minimum nothing
// changes.
TEST_F(UnitSpin, HoldsATypedValueAboveTheMaximumWhenAsked)
{
    spin->setHoldsTypedAboveMax(true);
    type(wxS("5000,126"));
    EXPECT_TRUE(spin->commitText());
    EXPECT_EQ(spin->getValue(), 5000.13);
    EXPECT_EQ(spin->getText(), "5000.13 mm");
    arrow(true);
    EXPECT_EQ(spin->getValue(), 1000.0);
    type(wxS("-3"));
    spin->commitText();
    EXPECT_EQ(spin->getValue(), 0.0);
    spin->setValue(2000);
    EXPECT_EQ(spin->getValue(), 1000.0);
    EXPECT_EQ(changes, (std::vector<double>{5000.13, 1000.0, 0.0}));
}

TEST_F(UnitSpin, OtherKeysAreTyping)
{
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = 'A';
    spin->getTextCtrl()->ProcessWindowEvent(e);
    EXPECT_TRUE(e.GetSkipped());
    EXPECT_EQ(spin->getValue(), 12.5);
}

TEST_F(UnitSpin, RefusesWhatItCannotHold)
{
    EXPECT_FALSE(spin->setValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(spin->setValue(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(spin->getValue(), 12.5);
    spin->setRange(5.0, 1.0); // reversed: ignored
    spin->setRange(0.0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(spin->getMax(), 1000.0);
    spin->setIncrement(-1.0);
    spin->setIncrement(0.0);
    EXPECT_EQ(spin->getIncrement(), 0.5);
    spin->setDigits(99);
    EXPECT_EQ(spin->getDigits(), 10);
}

TEST_F(UnitSpin, ANarrowerRangeOrFewerDigitsMoveTheValue)
{
    spin->setRange(0.0, 10.0);
    EXPECT_EQ(spin->getValue(), 10.0);
    EXPECT_EQ(spin->getText(), "10.00 mm");
    spin->setValue(3.14159);
    spin->setDigits(1);
    EXPECT_EQ(spin->getValue(), 3.1);
    EXPECT_EQ(spin->getText(), "3.1 mm");
    EXPECT_TRUE(changes.empty());
}

// Property: whatever value is set, the control holds exactly what it shows,
// so reading the shown text gives the held value back.
TEST_F(UnitSpin, HoldsWhatItShows)
{
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> values(-2000.0, 2000.0);
    spin->setRange(-1500.0, 1500.0);
    for (int digits = 0; digits <= 6; ++digits) {
        spin->setDigits(digits);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(spin->setValue(values(rng)));
            const double held = spin->getValue();
            EXPECT_GE(held, -1500.0);
            EXPECT_LE(held, 1500.0);
            EXPECT_EQ(spin->parseText(spin->getText()), held) << spin->getText();
            EXPECT_EQ(spin->formatValue(held), spin->getText());
        }
    }
}

TEST_F(UnitSpin, TwoStepCreationAndSizing)
{
    auto* late = new tvUnitSpinCtrl;
    ASSERT_TRUE(late->Create(frame.panel, wxID_ANY, wxS("cm"), -10.0, 10.0, 2.0, 0.1, 3));
    EXPECT_EQ(late->getText(), "2.000 cm");
    const wxSize best = late->GetBestSize();
    EXPECT_GT(best.x, late->getSpinButton()->GetBestSize().x);
    late->SetSize(best);
    EXPECT_EQ(late->getTextCtrl()->GetSize().x + late->getSpinButton()->GetSize().x, best.x);
}

TEST_F(UnitSpin, DisablingTheControlDisablesItsParts)
{
    spin->Enable(false);
    EXPECT_FALSE(spin->getTextCtrl()->IsEnabled());
    EXPECT_FALSE(spin->getSpinButton()->IsEnabled());
    spin->Enable(true);
    EXPECT_TRUE(spin->getTextCtrl()->IsEnabled());
}

// The dialogs' number field: made the one way, and its key filter lets only
// the keys of a number and of a unit after it reach the text field.
TEST(SpinCtrlDouble, IsMadeWideEnoughWithTheDialogsNameAndRange)
{
    ControlFrame frame;
    tvSpinCtrlDouble* field = createSpinCtrlDouble(frame.panel, 3520, 1.0, 5000.0, 0.5);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetId(), 3520);
    EXPECT_EQ(field->GetName(), wxS("wxSpinCtrlDouble"));
    // The widest number of the range shows whole beside the arrows (at a
    // fixed 95 x 24 pixels GTK left room for one digit).
    EXPECT_GE(field->getTextCtrl()->GetClientSize().x, field->getTextCtrl()->GetTextExtent(wxS("5000.00")).x);
    EXPECT_EQ(field->getMin(), 1.0);
    EXPECT_EQ(field->getMax(), 5000.0);
    EXPECT_EQ(field->getIncrement(), 0.5);
    EXPECT_EQ(field->getValue(), 1.0) << "0 clamped into the range";
    EXPECT_NE(dynamic_cast<tvUnitSpinCtrl*>(static_cast<wxWindow*>(field)), nullptr);
    closeAllWindows();
}

TEST(SpinCtrlDouble, TheKeyFilterPassesOnlyTheKeysOfANumber)
{
    ControlFrame frame;
    tvSpinCtrlDouble* field = createSpinCtrlDouble(frame.panel, 3526, 0.0, 100.0, 1.0);
    struct Row {
        int code;
        bool ctrl;
        bool passes;
    };
    const Row rows[] = {
        {WXK_TAB, false, true},     {WXK_BACK, false, true},    {WXK_RETURN, false, true},
        {WXK_DELETE, false, true},  {',', false, true},         {'.', false, true},
        {'0', false, true},         {'9', false, true},         {WXK_LEFT, false, true},
        {WXK_RIGHT, false, true},   {WXK_NUMPAD0, false, true}, {WXK_NUMPAD9, false, true},
        {WXK_DECIMAL, false, true}, {WXK_NUMPAD_DECIMAL, false, true}, {WXK_NUMPAD_ENTER, false, true},
        {'-', false, false},        {'%', false, false},        {WXK_UP, false, false},
        // A unit after the number: letters, the blank and the inch sign.
        {'a', false, true},         {'M', false, true},         {' ', false, true},
        {'"', false, true},
        {22 /* Ctrl+V */, false, false}, {WXK_F7, false, false},
        // The field's own editing keys: moving, selecting all, the clipboard
        // and undo.
        {WXK_HOME, false, true},    {WXK_END, false, true},     {WXK_INSERT, false, true},
        {WXK_CONTROL_A, true, true}, {WXK_CONTROL_C, true, true}, {WXK_CONTROL_V, true, true},
        {WXK_CONTROL_X, true, true}, {WXK_CONTROL_Z, true, true}, {'A', true, true},
        {WXK_CONTROL_B, true, false}, {'B', true, false},       {' ', true, false},
    };
    for (const Row& row : rows) {
        wxKeyEvent e(wxEVT_CHAR);
        e.m_keyCode = row.code;
        e.SetControlDown(row.ctrl);
        field->getTextCtrl()->ProcessWindowEvent(e);
        EXPECT_EQ(e.GetSkipped(), row.passes) << "key code " << row.code << (row.ctrl ? " with Ctrl" : "");
    }
    closeAllWindows();
}

// The keys a user edits a number with, typed through the X server: Ctrl+A
// selects the text, Home and End move, Backspace deletes. They were
// swallowed, so a typed number landed inside the old one.
TEST(SpinCtrlDouble, EditingKeysTypedReachTheField)
{
    ControlFrame frame;
    tvSpinCtrlDouble* field = createSpinCtrlDouble(frame.panel, 3527, 0.0, 1000.0, 1.0);
    frame.panel->SetSize(400, 100);
    wxTextCtrl* text = field->getTextCtrl();
    text->ChangeValue(wxS("12.50"));
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        return done();
    };
    frame.frame->Raise();
    text->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == text && frame.frame->IsActive(); }));
    wxUIActionSimulator keys;
    text->SetInsertionPoint(2);
    keys.Char('a', wxMOD_CONTROL);
    ASSERT_TRUE(waitFor([&] {
        long from = 0, to = 0;
        text->GetSelection(&from, &to);
        return from == 0 && to == 5;
    })) << "Ctrl+A selects the whole number";
    keys.Char(WXK_HOME);
    ASSERT_TRUE(waitFor([&] { return text->GetInsertionPoint() == 0 && !text->HasSelection(); }));
    keys.Char('9');
    ASSERT_TRUE(waitFor([&] { return text->GetValue() == wxS("912.50"); }));
    keys.Char(WXK_END);
    ASSERT_TRUE(waitFor([&] { return text->GetInsertionPoint() == 6; }));
    keys.Char(WXK_BACK);
    ASSERT_TRUE(waitFor([&] { return text->GetValue() == wxS("912.5"); }));
    keys.Char('-');
    keys.Char('7');
    ASSERT_TRUE(waitFor([&] { return text->GetValue() == wxS("912.57"); })) << "a minus sign still types nothing";
    closeAllWindows();
}

// A whole-number spin control whose text holds no whole number keeps the
// value it held, as the unit control does. GTK read an emptied field as 0
// raised to the minimum (one copy, or force 0, "not set") without a word,
// and dropped a typed decimal mark: copies "2.5" became 25, "1,5" 15, a
// force of "100.5" the top of its range. Typed through the display, as a
// user empties the field and types.
TEST(WholeSpin, ATextWithoutAWholeNumberKeepsTheValueHeld)
{
    ControlFrame frame;
    auto* spin = new wxSpinCtrl(frame.panel, wxID_ANY, wxString(), wxPoint(10, 10), wxSize(120, -1),
                                wxSP_ARROW_KEYS, 1, 999, 5);
    auto* elsewhere = new wxButton(frame.panel, wxID_ANY, wxS("elsewhere"), wxPoint(10, 80));
    keepValueWithoutNumber(*spin);
    const auto settle = [](int ms) {
        for (int i = 0; i < ms / 5; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    };
    const auto typeIn = [&](const char* typed) {
        spin->SetFocus();
        settle(150);
        wxUIActionSimulator hands;
        for (int i = 0; i < 6; ++i) {
            hands.Char(WXK_END);
            hands.Char(WXK_BACK);
        }
        for (const char* c = typed; *c; ++c)
            hands.Char(*c);
        settle(150);
    };
    for (const char* typed : {"", "-", " ", "2.5", "1,5", "100.5"}) {
        spin->SetValue(5);
        typeIn(typed);
        EXPECT_EQ(spin->GetValue(), 5) << '"' << typed << "\" while typed";
        elsewhere->SetFocus();
        settle(150);
        EXPECT_EQ(spin->GetValue(), 5) << '"' << typed << '"';
        EXPECT_EQ(spin->GetTextValue(), "5") << "shown again";
    }
    typeIn("17");
    EXPECT_EQ(spin->GetValue(), 17) << "a number is read as before";
    closeAllWindows();
}

} // namespace
} // namespace trv::test
