// The spooler protocol's framing and the job identifier, as both programs use
// them: device lists, poll fields, lengths, and the Twofish counter-mode id.
#include "device/spooler_protocol.h"

#include "model/xml.h"
#include "tests/support/test_env.h"

#include <wx/mstream.h>

#include <climits>
#include <optional>

namespace {

using trv::cJobIdCipher;
using trv::cSpoolerProtocol;

std::vector<wxString> names(std::initializer_list<const char*> list)
{
    std::vector<wxString> out;
    for (const char* s : list)
        out.push_back(wxString::FromUTF8(s));
    return out;
}

// ---------------------------------------------------------------- device lists

struct ListCase {
    const char* name;
    const char* text;
    std::vector<wxString> expected;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class DeviceList : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceList, SplitsAtSemicolons)
{
    EXPECT_EQ(cSpoolerProtocol::parseDeviceList(wxString::FromUTF8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceList,
    ::testing::Values(ListCase{"two_names", "Cutter A;Cutter B;", names({"Cutter A", "Cutter B"})},
                      ListCase{"empty_between_separators_is_an_empty_name", "A;;B;", names({"A", "", "B"})},
                      ListCase{"nothing_gives_no_names", "", names({})},
                      ListCase{"lone_separator_is_one_empty_name", ";", names({""})},
                      ListCase{"last_name_without_separator_is_kept", "A;B", names({"A", "B"})},
                      ListCase{"names_are_utf8", "Schneideplotter \xc3\x9c" "ber;", names({"Schneideplotter \xc3\x9c" "ber"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceListText, EveryNameIsFollowedBySeparatorAndReadsBack)
{
    const std::vector<wxString> list = names({"A", "", "B"});
    EXPECT_EQ(cSpoolerProtocol::deviceListText(list), "A;;B;");
    EXPECT_EQ(cSpoolerProtocol::parseDeviceList(cSpoolerProtocol::deviceListText(list)), list);
}

// ---------------------------------------------------------------- poll fields

struct PollCase {
    const char* name;
    const char* text;
    const char* device;
    const char* plugin;
    const char* command;
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class PollQuery : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollQuery, SplitsIntoDevicePluginAndCommand)
{
    const auto q = cSpoolerProtocol::parsePollQuery(wxString::FromUTF8(GetParam().text));
    EXPECT_EQ(q.device, GetParam().device);
    EXPECT_EQ(q.plugin, GetParam().plugin);
    EXPECT_EQ(q.command, GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PollQuery,
    ::testing::Values(PollCase{"three_fields", "Cutter A#Roland#OH;", "Cutter A", "Roland", "OH;"},
                      PollCase{"empty_plugin_and_command", "A##", "A", "", ""},
                      PollCase{"fourth_field_is_not_used", "A#P#C#D", "A", "P", "C"},
                      PollCase{"device_only", "A", "A", "", ""},
                      PollCase{"nothing", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- framing

TEST(SpoolerFraming, PollRequestCountsUtf8Bytes)
{
    // "Ü" is two bytes: the length counts bytes, not characters.
    const std::string request = cSpoolerProtocol::pollRequest(wxString::FromUTF8("\xc3\x9c"), "R#C");
    EXPECT_EQ(request, std::string("POLL\x06\x00\x00\x00\xc3\x9c#R#C", 14));
}

TEST(SpoolerFraming, LengthsAreLittleEndianTwosComplement)
{
    EXPECT_EQ(cSpoolerProtocol::encodeLength(0x01020304), std::string("\x04\x03\x02\x01", 4));
    const unsigned char minusOne[4] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(cSpoolerProtocol::decodeLength(minusOne), -1);
    const unsigned char big[4] = {0x00, 0x00, 0x10, 0x00};
    EXPECT_EQ(cSpoolerProtocol::decodeLength(big), 1 << 20);
}

struct LengthCase {
    const char* name;
    int32_t length;
    bool acceptable;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ReplyLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ReplyLength, NegativeOrAboveOneMebibyteIsRefused)
{
    EXPECT_EQ(cSpoolerProtocol::isAcceptableLength(GetParam().length), GetParam().acceptable);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplyLength,
                         ::testing::Values(LengthCase{"zero", 0, true}, LengthCase{"one_mebibyte", 1 << 20, true},
                                           LengthCase{"one_byte_more", (1 << 20) + 1, false},
                                           LengthCase{"minus_one", -1, false},
                                           LengthCase{"most_negative", INT32_MIN, false},
                                           LengthCase{"largest", INT32_MAX, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClassifyCase {
    const char* name;
    std::string first;
    cSpoolerProtocol::Request request;
};
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

class RequestKind : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(RequestKind, FirstFourBytesDecide)
{
    EXPECT_EQ(cSpoolerProtocol::classify(GetParam().first.data(), GetParam().first.size()), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RequestKind,
    ::testing::Values(ClassifyCase{"list", "MREQ", cSpoolerProtocol::Request::list},
                      ClassifyCase{"poll", "POLL\x05", cSpoolerProtocol::Request::poll},
                      ClassifyCase{"zip_is_an_upload", "PK\x03\x04", cSpoolerProtocol::Request::upload},
                      ClassifyCase{"lower_case_is_an_upload", "mreq", cSpoolerProtocol::Request::upload},
                      ClassifyCase{"cut_short_is_an_upload", "MRE", cSpoolerProtocol::Request::upload}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- job id

// Twofish with an all-zero 128-bit key enciphers the all-zero block to
// 9F589F5C F6122C32 B6BFEC2F 2AE8C35A (the algorithm's published test
// vector). With a zero counter block that is the key stream, so the id of
// size 0 is its first 8 bytes and size 1 flips the lowest bit of the first.
TEST(JobId, MatchesTheTwofishKnownAnswer)
{
    const cJobIdCipher zero(cJobIdCipher::Block{}, cJobIdCipher::Block{});
    EXPECT_EQ(zero.makeId(0), "9F589F5CF6122C32");
    EXPECT_EQ(zero.makeId(1), "9E589F5CF6122C32");
    EXPECT_EQ(zero.makeId(0x0100), "9F599F5CF6122C32") << "the size goes in least significant byte first";
}

class JobIdSize : public ::testing::TestWithParam<uint64_t> {};

TEST_P(JobIdSize, IsSixteenUpperCaseHexDigitsThatReadBackToTheSize)
{
    const cJobIdCipher cipher;
    const std::string id = cipher.makeId(GetParam());
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    EXPECT_EQ(cipher.readId(id), GetParam());
    EXPECT_EQ(cipher.readId(wxString(id).Lower()), GetParam()) << "lower case reads the same";
}

INSTANTIATE_TEST_SUITE_P(Sizes, JobIdSize,
                         ::testing::Values(uint64_t{0}, uint64_t{1}, uint64_t{1234}, uint64_t{1} << 32,
                                           UINT64_MAX));

TEST(JobId, ReadsAsTheSpoolerReadsIt)
{
    const cJobIdCipher cipher;
    const wxString id = cipher.makeId(1234);
    EXPECT_NE(cipher.readId(cipher.makeId(1235)), 1234u);

    wxString spread;
    for (size_t i = 0; i < id.length(); ++i)
        spread << id[i] << (i % 2 ? "\n" : " ");
    EXPECT_EQ(cipher.readId(spread), 1234u) << "blanks and line breaks between the digits are skipped";

    // The first 4 bytes alone: the missing high bytes count as 0, which is
    // what they were for a size below 2^32.
    EXPECT_EQ(cipher.readId(id.Left(8)), 1234u);
    EXPECT_EQ(cipher.readId(id + "00FF"), 1234u) << "bytes beyond the eighth are ignored";
}

TEST(JobId, EmptyOrOverlongIdIsRefused)
{
    const cJobIdCipher cipher;
    EXPECT_EQ(cipher.readId(wxString()), std::nullopt);
    const wxString id = cipher.makeId(7);
    EXPECT_EQ(cipher.readId(id + wxString(cJobIdCipher::kMaxIdLength - id.length(), ' ')), 7u);
    EXPECT_EQ(cipher.readId(id + wxString(cJobIdCipher::kMaxIdLength + 1 - id.length(), ' ')), std::nullopt);
}

TEST(JobId, DependsOnKeyAndCounterBlock)
{
    cJobIdCipher::Block other{};
    other[15] = 1;
    const cJobIdCipher standard;
    EXPECT_NE(cJobIdCipher(other, standard.counter()).makeId(1234), standard.makeId(1234));
    EXPECT_NE(cJobIdCipher(standard.key(), other).makeId(1234), standard.makeId(1234));
}

// ---------------------------------------------------------------- settings

trv::xml* openSettings(trv::xml& store, const std::string& config)
{
    wxMemoryInputStream in(config.data(), config.size());
    if (!store.open(&in))
        return nullptr;
    store.getRoot();
    store.traverse("Config");
    return &store;
}

TEST(JobIdSettings, MissingSettingsGiveTheSharedDefaults)
{
    trv::xml store;
    ASSERT_TRUE(openSettings(store, "<Config><Language>English</Language></Config>"));
    wxString problem;
    const cJobIdCipher cipher = cJobIdCipher::fromSettings(store, &problem);
    EXPECT_EQ(cipher.makeId(99), cJobIdCipher().makeId(99));
    EXPECT_TRUE(problem.empty());
    cJobIdCipher::Block key{};
    ASSERT_TRUE(cJobIdCipher::parseBlock(cJobIdCipher::kDefaultKeyHex, key));
    EXPECT_EQ(cipher.key(), key);
}

TEST(JobIdSettings, ConfiguredKeyAndCounterAreUsed)
{
    trv::xml store;
    ASSERT_TRUE(openSettings(store, "<Config><JobIdKey>00000000000000000000000000000000</JobIdKey>"
                                    "<JobIdCounter> 00000000000000000000000000000000 </JobIdCounter></Config>"));
    const cJobIdCipher cipher = cJobIdCipher::fromSettings(store);
    EXPECT_EQ(cipher.makeId(0), "9F589F5CF6122C32");
}

struct BadSettingCase {
    const char* name;
    const char* value;
};
void PrintTo(const BadSettingCase& c, std::ostream* os) { *os << c.name; }

class BadJobIdSetting : public ::testing::TestWithParam<BadSettingCase> {};

TEST_P(BadJobIdSetting, FallsBackToTheDefaultAndSaysSo)
{
    trv::xml store;
    ASSERT_TRUE(openSettings(store, std::string("<Config><JobIdKey>") + GetParam().value + "</JobIdKey></Config>"));
    wxString problem;
    const cJobIdCipher cipher = cJobIdCipher::fromSettings(store, &problem);
    EXPECT_EQ(cipher.makeId(5), cJobIdCipher().makeId(5));
    EXPECT_TRUE(problem.Contains("JobIdKey")) << problem;
}

INSTANTIATE_TEST_SUITE_P(Table, BadJobIdSetting,
                         ::testing::Values(BadSettingCase{"too_short", "00112233"},
                                           BadSettingCase{"too_long", "00112233445566778899AABBCCDDEEFF00"},
                                           BadSettingCase{"not_hex", "0011223344556677889QAABBCCDDEEFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
