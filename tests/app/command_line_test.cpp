// The command line and the command strings: which arguments are parsed at
// all, what each switch sets, and what a broken line leaves behind.

#include "app/command_line.h"
#include "tests/support/test_env.h"

#include <cmath>
#include <string>
#include <vector>

namespace trv::test {
namespace {

// Puts a program path in front, because parse takes the first element as the program and not as an
// argument: a line of the program name alone yields no file name.
std::vector<wxString> argsOf(std::initializer_list<const char*> list)
{
    std::vector<wxString> v{wxS("/usr/bin/Trelvic2")};
    for (const char* a : list)
        v.push_back(wxString::FromUTF8(a));
    return v;
}

struct LineCase {
    // Rows are filled by position, so the six bools must stay in the order of the table's columns;
    // two of them swapped would still compile.
    const char* name;
    std::vector<const char*> args;
    cCommandLine::Outcome outcome;
    const char* file;
    bool cut, weedingFrame, stopAfterCut, quit, import, sketch;
    double width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase; without it a failure shows the struct as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, Parses)
{
    const LineCase& c = GetParam();
    std::vector<wxString> args{wxS("Trelvic2")};
    for (const char* a : c.args)
        args.push_back(wxString::FromUTF8(a));
    cCommandLine line;
    // The outcome does not end the check: the fields are compared for rejected and unparsed lines
    // too, so each row also fixes what such a line leaves behind.
    EXPECT_EQ(line.parse(args), c.outcome);
    EXPECT_EQ(line.file, wxString::FromUTF8(c.file));
    EXPECT_EQ(line.cut, c.cut);
    EXPECT_EQ(line.weedingFrame, c.weedingFrame);
    EXPECT_EQ(line.stopAfterCut, c.stopAfterCut);
    EXPECT_EQ(line.quit, c.quit);
    EXPECT_EQ(line.import, c.import);
    EXPECT_EQ(line.sketchExport, c.sketch);
    EXPECT_EQ(line.width, c.width);
    EXPECT_EQ(line.height, c.height);
}

using O = cCommandLine::Outcome;
// A line without any "/" is NotParsed, so "-FILE" alone passes quietly, while a lone "/tmp/a.eps"
// has the slash but no switch and is Rejected. One bad argument voids the whole line: with "-h
// -CUT -FILE /tmp/a.eps" neither the cut nor the file is taken over.
const LineCase kLines[] = {
    // name, args, outcome, file, cut, wf, stop, quit, import, tsk, width, height
    {"NoArguments", {}, O::NotParsed, "", false, false, false, false, false, false, 0, 0},
    {"PlainWordsAreJoinedIntoOneName", {"my", "design.eps"}, O::NotParsed, "my design.eps", false, false, false,
     false, false, false, 0, 0},
    {"FileOption", {"-FILE", "/tmp/a.eps"}, O::Parsed, "/tmp/a.eps", false, false, false, false, false, false, 0,
     0},
    {"LonePathIsAnErrorAndOpensNothing", {"/tmp/a.eps"}, O::Rejected, "", false, false, false, false, false, false,
     0, 0},
    {"HelpWithoutSlashIsNoFileName", {"-h"}, O::NotParsed, "", false, false, false, false, false, false, 0, 0},
    {"HelpWithPathKeepsDefaults", {"-h", "-CUT", "-FILE", "/tmp/a.eps"}, O::Rejected, "", false, false, false,
     false, false, false, 0, 0},
    {"DesktopLaunchWithoutFile", {"-FILE"}, O::NotParsed, "", false, false, false, false, false, false, 0, 0},
    {"EverySwitch",
     {"-FILE", "/srv/sign.eps", "-WIDTH", "100.5", "-HEIGHT", "50", "-CUT", "-WEEDINGFRAME", "-STOPAFTERCUT", "-I",
      "-Q", "-TSK", "-GF"},
     O::Parsed, "/srv/sign.eps", true, true, true, true, true, true, 100.5, 50},
    {"GFAloneChangesNothing", {"-GF", "-FILE", "/x"}, O::Parsed, "/x", false, false, false, false, false, false, 0,
     0},
    {"UnknownSwitch", {"-CUTNOW", "-FILE", "/x"}, O::Rejected, "", false, false, false, false, false, false, 0, 0},
    {"NotANumber", {"-WIDTH", "wide", "-FILE", "/x"}, O::Rejected, "", false, false, false, false, false, false, 0,
     0},
    {"NaNWidth", {"-WIDTH", "nan", "-HEIGHT", "5", "-FILE", "/x"}, O::Rejected, "", false, false, false, false,
     false, false, 0, 0},
    {"InfiniteDistance", {"-WEEDDISTANCE", "inf", "-FILE", "/x"}, O::Rejected, "", false, false, false, false,
     false, false, 0, 0},
    {"FileNameWithBlanksAndShellCharacters", {"-FILE", "/tmp/a b;$(touch x)`id`.eps"}, O::Parsed,
     "/tmp/a b;$(touch x)`id`.eps", false, false, false, false, false, false, 0, 0},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineWeedDistance, DefaultIsTwoMillimetresWhateverTheUnit)
{
    // Regression: the default 2.0 used to be read as a display-unit value, so
    // inch display gave the weeding frame 50.8 mm of distance.
    cCommandLine line;
    // No -WEEDDISTANCE is given, so weedDistanceMM has to leave the passed conversion out;
    // converted, the default would come back as 20 with the factor 10.
    line.parse(argsOf({"-CUT", "-WEEDINGFRAME", "-FILE", "/tmp/a.eps"}));
    EXPECT_EQ(line.weedDistanceMM([](double v) { return v * 25.4; }), 2.0);
    EXPECT_EQ(line.weedDistanceMM([](double v) { return v * 10.0; }), 2.0);
}

TEST(CommandLineWeedDistance, GivenDistanceIsInTheDisplayUnit)
{
    cCommandLine line;
    // A distance from the line does go through the conversion: 5 * 10.0 = 50 mm.
    line.parse(argsOf({"-WEEDDISTANCE", "5", "-FILE", "/tmp/a.eps"}));
    EXPECT_EQ(line.weedDistanceMM([](double v) { return v * 10.0; }), 50.0); // centimetres
}

TEST(CommandLineParse, NumbersUseAPointInAnyLocale)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    cCommandLine line;
    // Under a decimal comma, strtod would stop at the point and read 100.25 as 100. Both numbers
    // have a fraction so that such a loss shows.
    EXPECT_EQ(line.parse(argsOf({"-WIDTH", "100.25", "-HEIGHT", "7.5", "-FILE", "/x"})), O::Parsed);
    EXPECT_EQ(line.width, 100.25);
    EXPECT_EQ(line.height, 7.5);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the caller's locale is restored";
}

TEST(CommandLineParse, CommandStringReplacesTheArguments)
{
    cCommandLine line;
    // The second parameter is split at its blanks and takes the place of the whole vector, so
    // "ignored" must leave no trace.
    EXPECT_EQ(line.parse(argsOf({"ignored"}), wxS("-FILE /srv/b.eps -CUT")), O::Parsed);
    EXPECT_EQ(line.file, "/srv/b.eps");
    EXPECT_TRUE(line.cut);
    // A command string without "/" is not parsed; the arguments are not joined either.
    line.file = "kept";
    // The same object is used again: cut is still true from the first parse, so the check below
    // shows that a line that is not parsed resets it as well.
    EXPECT_EQ(line.parse(argsOf({"a", "b"}), wxS("-CUT")), O::NotParsed);
    EXPECT_FALSE(line.cut);
}

TEST(CommandLineParse, SwitchesResetAtEveryParseButTheFileStays)
{
    cCommandLine line;
    line.parse(argsOf({"-CUT", "-WIDTH", "3", "-WEEDDISTANCE", "9", "-FILE", "/a"}));
    // Were cut not set here, finding it false after the second parse would prove nothing.
    ASSERT_TRUE(line.cut);
    EXPECT_EQ(line.parse(argsOf({"/only/a/path"})), O::Rejected);
    EXPECT_FALSE(line.cut);
    EXPECT_EQ(line.width, 0.0);
    EXPECT_FALSE(line.weedDistanceGiven);
    // After a rejected line the file is still the one of an earlier parse, so only the outcome
    // tells whether this line was accepted.
    EXPECT_EQ(line.file, "/a");
}

// --- Command strings ---------------------------------------------------------

struct StringCase {
    const char* name;
    const char* command;
    // True as soon as the string holds one "|"; without a bar the whole string is the file name.
    bool hasFields;
    const char* file;
    long quit, import, cut;
    // The expected values follow the order of the fields in the string: file, quit, import, cut,
    // width, height, weed distance, weeding frame, stop.
    double width, height, weed;
    long weedingFrame, stop;
};

void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.command;
}

class CommandString : public ::testing::TestWithParam<StringCase> {};

TEST_P(CommandString, Splits)
{
    const StringCase& c = GetParam();
    const cCommandString s = cCommandString::parse(wxString::FromUTF8(c.command));
    EXPECT_EQ(s.hasFields, c.hasFields);
    EXPECT_EQ(s.file, wxString::FromUTF8(c.file));
    EXPECT_EQ(s.quit, c.quit);
    EXPECT_EQ(s.import, c.import);
    EXPECT_EQ(s.cut, c.cut);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.weedDistance, c.weed);
    EXPECT_EQ(s.weedingFrame, c.weedingFrame);
    EXPECT_EQ(s.stopAfterCut, c.stop);
}

// A bad field costs only itself. In "/tmp/a.eps|x||1|1e|" the x and the empty field leave quit and
// import at 0, the 1 still sets cut, "1e" is dropped whole and not read as 1, and the missing weed
// distance stays 2.0.
const StringCase kStrings[] = {
    {"NoBarIsAFile", "/tmp/a.eps", false, "/tmp/a.eps", 0, 0, 0, 0, 0, 2.0, 0, 0},
    {"OpenShowQuit", "/tmp/a.eps|1|0|0|0|0|2|0|0", true, "/tmp/a.eps", 1, 0, 0, 0, 0, 2.0, 0, 0},
    {"ResizeAndCut", "/tmp/a.eps|0|0|1|100|50|3|1|1", true, "/tmp/a.eps", 0, 0, 1, 100, 50, 3, 1, 1},
    {"MissingEmptyAndBadFieldsKeepDefaults", "/tmp/a.eps|x||1|1e|", true, "/tmp/a.eps", 0, 0, 1, 0, 0, 2.0, 0, 0},
    {"DecimalPoint", "|0|1|0|12.5|7.25|0.5", true, "", 0, 1, 0, 12.5, 7.25, 0.5, 0, 0},
    {"ExtraFieldsIgnored", "/a|0|0|0|0|0|2|0|1|9|9", true, "/a", 0, 0, 0, 0, 0, 2.0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandString, ::testing::ValuesIn(kStrings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandStringParse, CommaLocaleStillReadsAPoint)
{
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no locale with a decimal comma";
    // The string ends after the height; the fractions would be lost if the numbers were read by
    // the rules of the comma locale.
    const cCommandString s = cCommandString::parse(wxS("/a|0|0|0|1.5|2.5"));
    EXPECT_EQ(s.width, 1.5);
    EXPECT_EQ(s.height, 2.5);
}

} // namespace
} // namespace trv::test
