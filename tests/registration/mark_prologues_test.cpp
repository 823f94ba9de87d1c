// The bytes the GCC and Graphtec contour cuts send ahead of the cut, and the
// device-unit conversion they share: tables of settings and expected bytes.
#include "registration/mark_prologues.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

using trv::deviceUnits;
using trv::GccMarkSettings;
using trv::GraphtecMarkSettings;

// Checks, byte for byte, the control strings that gccPrologue and graphtecBlock build from mark
// settings, together with deviceUnits, which turns millimetres into whole device units. Each of
// the three has a table of named rows run through one parameterised test. The gcc and graphtec
// helpers build a baseline settings object, and a row changes just the fields it is about, so the
// expected strings differ from the baseline only where those fields matter. Nothing is sent to a
// device; the functions return strings that are compared directly.
const std::string E = "\x1b";
const std::string X = "\x03";

// --- device units ------------------------------------------------------------------

struct UnitRow {
    // Becomes the test name suffix, so it must be unique within the table and use only letters,
    // digits and underscores, as GoogleTest requires. The same holds for the other two row types.
    const char* name;
    double mm;
    double units;
    long expected;
};

class DeviceUnits : public ::testing::TestWithParam<UnitRow> {};

// The result is cut toward zero, but a product that misses a whole number only by binary rounding
// counts as that number. 25 x 40.16 gives 1004, while 169.99966 x 40 = 6799.9864 must stay 6799,
// so the tolerance has to be far smaller than 0.01 units. Values beyond the range of long
// saturate, and not-a-number gives 0.
TEST_P(DeviceUnits, TruncatesWithoutFloatingPointNoise)
{
    const UnitRow& r = GetParam();
    EXPECT_EQ(deviceUnits(r.mm, r.units), r.expected);
}

const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceUnits,
    ::testing::Values(UnitRow{"whole", 25.0, 40.0, 1000}, UnitRow{"small_fraction_truncated", 0.02, 40.0, 0},
                      UnitRow{"almost_up", 5.01, 40.0, 200},
                      // 25 x 40.16 is 1003.9999999999999 in binary floating point.
                      UnitRow{"calibrated_25", 25.0, 40.16, 1004}, UnitRow{"calibrated_100", 100.0, 40.16, 4016},
                      UnitRow{"negative_toward_zero", -0.02, 40.0, 0}, UnitRow{"negative", -10.0, 40.0, -400},
                      UnitRow{"huge", 1e300, 40.0, LONG_MAX}, UnitRow{"huge_negative", -1e300, 40.0, LONG_MIN},
                      UnitRow{"infinite", inf, 40.0, LONG_MAX}, UnitRow{"not_a_number", std::nan(""), 40.0, 0},
                      UnitRow{"inch_field", 169.99966, 40.0, 6799}),
    [](const auto& info) { return std::string(info.param.name); });

// --- GCC -------------------------------------------------------------------------------

struct GccRow {
    const char* name;
    GccMarkSettings settings;
    // Units per millimetre for each axis. Rows with different factors show which axis a field is
    // scaled by; with equal factors a mix-up would pass unnoticed.
    double xUnits, yUnits;
    std::string expected;
};

class GccPrologue : public ::testing::TestWithParam<GccRow> {};

TEST_P(GccPrologue, Bytes)
{
    const GccRow& r = GetParam();
    EXPECT_EQ(trv::gccPrologue(r.settings, r.xUnits, r.yUnits), r.expected);
}

// Baseline of a 25 mm mark and a 200 x 100 mm design, which gives 1000, 8000 and 4000 at 40 units
// per mm. The segmental and copies parts stay off unless a row switches them on. The change is a
// plain function pointer, so a row's lambda can't capture anything.
GccMarkSettings gcc(void (*change)(GccMarkSettings&) = nullptr)
{
    GccMarkSettings s;
    s.markLength = 25.0;
    s.designSize = trv::tvPoint(200.0, 100.0);
    // The thickness has no field here: no command carries it.
    if (change)
        change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GccPrologue,
    ::testing::Values(
        GccRow{"both_off", gcc(), 40, 40, E + ".D4;0;0;1000:" + E + ".D1;8000;4000:"},
        GccRow{"segmental", gcc([](GccMarkSettings& s) { s.useSegmental = true; }), 40, 40,
               E + ".D4;0;0;1000:" + E + ".D1;8000;4000:" + E + ".D2;8000;4000;12000;12000:"},
        GccRow{"copies", gcc([](GccMarkSettings& s) {
                   s.useCopies = true;
                   s.copiesX = 2;
                   s.copiesY = 3;
                   // 10 mm x 40 gives the 400 that ends the D3 command, after the two copy counts.
                   s.spacing = 10.0;
               }),
               40, 40, E + ".D4;0;0;1000:" + E + ".D1;8000;4000:" + E + ".D3;2;3;400:"},
        GccRow{"both_on_axes_apart", gcc([](GccMarkSettings& s) {
                   s.useSegmental = true;
                   s.stepX = 100.0;
                   s.stepY = 50.0;
                   s.useCopies = true;
                   // The single spacing value is scaled by the X factor: 25 x 40.16 = 1004, where
                   // the Y factor of 20 would give 500. The steps above use their own axes, 100 x
                   // 40.16 = 4016 and 50 x 20 = 1000.
                   s.spacing = 25.0;
               }),
               40.16, 20, E + ".D4;0;0;1004:" + E + ".D1;8032;2000:" + E + ".D2;8032;2000;4016;1000:" + E
                              + ".D3;1;1;1004:"},
        // The design's size as the job's coordinates place it, rounded as
        // the driver rounds them: truncated, a cut spanning 1682 units was
        // announced as 1681. The other lengths keep their truncation.
        GccRow{"design_size_rounded_as_the_cut", gcc([](GccMarkSettings& s) {
                   s.designSize = trv::tvPoint(42.0499, 63.5875);
                   s.useSegmental = true;
                   // Same length as the design width, to set the two conversions side by side:
                   // 42.0499 x 40 = 1681.996 is sent as 1682 for the size but as 1681 for the
                   // step.
                   s.stepX = 42.0499;
               }),
               40, 40, E + ".D4;0;0;1000:" + E + ".D1;1682;2544:" + E + ".D2;1682;2544;1681;12000:"},
        GccRow{"tiny_mark", gcc([](GccMarkSettings& s) { s.markLength = 0.02; }), 40, 40,
               E + ".D4;0;0;0:" + E + ".D1;8000;4000:"},
        // A huge design size is held where the driver holds its
        // coordinates.
        GccRow{"negative_and_huge_sent_as_entered", gcc([](GccMarkSettings& s) {
                   s.markLength = -5.0;
                   // The size stops at 4e18 units, not at LONG_MAX as deviceUnits does for the
                   // same input. Only x changes, so y still gives 4000.
                   s.designSize.x = 1e300;
               }),
               40, 40, E + ".D4;0;0;-200:" + E + ".D1;4000000000000000000;4000:"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Graphtec -------------------------------------------------------------------------

struct GraphtecRow {
    const char* name;
    GraphtecMarkSettings settings;
    double xUnits, yUnits;
    std::string expected;
};

class GraphtecBlock : public ::testing::TestWithParam<GraphtecRow> {};

TEST_P(GraphtecBlock, Bytes)
{
    const GraphtecRow& r = GetParam();
    EXPECT_EQ(trv::graphtecBlock(r.settings, r.xUnits, r.yUnits), r.expected);
}

// Baseline of a 10 mm mark with reading distances of 300 x 200 mm. The readingPoints field is an
// index, not a count: 0 selects TB22, which carries the X distance alone, while 1 and 2 select
// TB23 and TB24, which carry both distances and a trailing comma.
GraphtecMarkSettings graphtec(void (*change)(GraphtecMarkSettings&) = nullptr)
{
    GraphtecMarkSettings s;
    s.orientation = 0;
    s.readingPoints = 0;
    s.markType = 1;
    s.markLength = 10.0;
    s.distanceX = 300.0;
    s.distanceY = 200.0;
    if (change)
        change(s);
    return s;
}

// The commands before the reading command, for baseline settings at 40 units per mm. It must stay
// below X, since constants in one source file are initialised in order of definition.
const std::string head = "TB99" + X + "TB50,0" + X + "TB57,1,1" + X + "TB59,0,0" + X + "TB52,1" + X + "TB51,400" + X
                         + "TB55,1" + X;

INSTANTIATE_TEST_SUITE_P(
    Table, GraphtecBlock,
    ::testing::Values(
        GraphtecRow{"two_points", graphtec(), 40, 40, head + "TB22,12000" + X + X + "TB99" + X},
        GraphtecRow{"three_points", graphtec([](GraphtecMarkSettings& s) { s.readingPoints = 1; }), 40, 40,
                    head + "TB23,12000,8000," + X + X + "TB99" + X},
        GraphtecRow{"four_points", graphtec([](GraphtecMarkSettings& s) { s.readingPoints = 2; }), 40, 40,
                    head + "TB24,12000,8000," + X + X + "TB99" + X},
        // Both reading distances use the X factor.
        GraphtecRow{"reading_y_uses_x_factor", graphtec([](GraphtecMarkSettings& s) { s.readingPoints = 1; }),
                    40.16, 40,
                    "TB99" + X + "TB50,0" + X + "TB57,1,1" + X + "TB59,0,0" + X + "TB52,1" + X + "TB51,401" + X
                        + "TB55,1" + X + "TB23,12048,8032," + X + X + "TB99" + X},
        GraphtecRow{"block_distance_off_ignores_field", graphtec([](GraphtecMarkSettings& s) {
                        // With useBlockDistance left off, the 20 mm must not show up: TB59 stays
                        // 0,0 where it would otherwise be 800,800.
                        s.blockDistance = 20.0;
                        s.columns = 3;
                        s.rows = 2;
                        s.orientation = 1;
                        s.markType = 2;
                    }),
                    40, 40,
                    "TB99" + X + "TB50,1" + X + "TB57,3,2" + X + "TB59,0,0" + X + "TB52,2" + X + "TB51,400" + X
                        + "TB55,1" + X + "TB22,12000" + X + X + "TB99" + X},
        GraphtecRow{"block_distance_on_per_axis", graphtec([](GraphtecMarkSettings& s) {
                        s.useBlockDistance = true;
                        // Unlike the reading distances, this one value is scaled per axis: 20 x 40
                        // = 800 and 20 x 20 = 400.
                        s.blockDistance = 20.0;
                    }),
                    40, 20,
                    "TB99" + X + "TB50,0" + X + "TB57,1,1" + X + "TB59,800,400" + X + "TB52,1" + X + "TB51,400" + X
                        + "TB55,1" + X + "TB22,12000" + X + X + "TB99" + X},
        GraphtecRow{"unknown_reading_index_sends_no_reading", graphtec([](GraphtecMarkSettings& s) {
                        // An index outside 0 to 2 drops the reading command with its terminator,
                        // but the lone terminator and the closing TB99 still follow.
                        s.readingPoints = 7;
                    }),
                    40, 40, head + X + "TB99" + X}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphtecBlockLength, TheExampleIsSeventyBytes)
{
    // The head takes 53 bytes, the TB22 command 11, the lone terminator 1 and the closing TB99 5,
    // counting each terminator as one byte.
    EXPECT_EQ(trv::graphtecBlock(graphtec(), 40, 40).size(), 70u);
}

} // namespace
