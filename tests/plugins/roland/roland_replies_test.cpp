// The Roland cutters' media-size answers, read without a port.

#include "plugins/roland/roland_media_replies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using trv::roland::MediaSize;

// Hands raw replies straight to the three readers, for network, USB and serial cutters, and
// compares the size in millimetres. The network and serial readers run through tables of cases,
// while the USB reader has one test of its own. An empty `size` in a case means that the reader
// must give no size, and the width and length are compared only where one is expected.
struct BytesCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::pair<double, double>> size;
};

// Builds a network reply whose other bytes are 0xEE, so that reading a wrong position gives a
// wrong size. The last size byte is at index 13, so a reply under 14 bytes gets none of them.
std::vector<std::uint8_t> tcp(std::uint8_t w0, std::uint8_t w1, std::uint8_t w2, std::uint8_t l0, std::uint8_t l1,
                              std::uint8_t l2, std::size_t length = 16)
{
    std::vector<std::uint8_t> r(length, 0xEE);
    if (length >= 14) {
        r[7] = w0, r[8] = w1, r[9] = w2;
        r[11] = l0, r[12] = l1, r[13] = l2;
    }
    return r;
}

class TcpReplies : public ::testing::TestWithParam<BytesCase> {};

TEST_P(TcpReplies, GiveASizeOnlyFromACompleteReply)
{
    const auto& c = GetParam();
    const auto size = trv::roland::tcpReply(c.bytes.data(), c.bytes.size());
    // This has to stop the test on a mismatch, since the lines below read the expected size
    // without asking whether there is one.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
        EXPECT_DOUBLE_EQ(size->width, c.size->first);
        EXPECT_DOUBLE_EQ(size->length, c.size->second);
    }
}

// "Short" has all six size bytes, yet 15 bytes are not the complete 16. "NoWidth" shows that one
// side of zero is enough for no size. "Largest" is 24 bits all set, 16777215, divided by 40.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpReplies,
    ::testing::Values(BytesCase{"TheExample", tcp(0x40, 0x9C, 0x00, 0x80, 0x38, 0x01), std::pair{1000.0, 2000.0}},
                      BytesCase{"Largest", tcp(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
                                std::pair{16777215 / 40.0, 16777215 / 40.0}},
                      BytesCase{"Longer", tcp(0x40, 0x9C, 0x00, 0x80, 0x38, 0x01, 40), std::pair{1000.0, 2000.0}},
                      BytesCase{"Zeros", tcp(0, 0, 0, 0, 0, 0), std::nullopt},
                      BytesCase{"NoWidth", tcp(0, 0, 0, 0x80, 0x38, 0x01), std::nullopt},
                      BytesCase{"Short", tcp(0x40, 0x9C, 0x00, 0x80, 0x38, 0x01, 15), std::nullopt},
                      BytesCase{"Empty", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsbReplies, LittleEndianCountsOf40PerMillimetre)
{
    // The bytes 0x77 at index 3 and 7 belong to neither number; reading four bytes per number
    // would take them in.
    const std::uint8_t answer[8] = {0x40, 0x9C, 0x00, 0x77, 0x80, 0x38, 0x01, 0x77};
    const auto size = trv::roland::usbReply(answer, 8);
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->width, 1000.0);
    EXPECT_DOUBLE_EQ(size->length, 2000.0);
    const std::uint8_t zeros[8] = {};
    EXPECT_FALSE(trv::roland::usbReply(zeros, 8));
    // Index 6 is the last byte with a size in it, but the reader still asks for all eight.
    EXPECT_FALSE(trv::roland::usbReply(answer, 7));
    EXPECT_FALSE(trv::roland::usbReply(nullptr, 8));
}

struct SerialCase {
    const char* name;
    const char* text;
    std::optional<std::pair<double, double>> size;
};

class SerialReplies : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialReplies, ReadTheFourNumbers)
{
    const auto& c = GetParam();
    const auto size = trv::roland::serialReply(wxString::FromUTF8(c.text));
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.text;
    if (size) {
        EXPECT_DOUBLE_EQ(size->width, c.size->first);
        EXPECT_DOUBLE_EQ(size->length, c.size->second);
    }
}

// The size is the difference of two corners: "Offset" gives (24000 + 400) / 40 = 610 and (40000 +
// 200) / 40 = 1005. "NegativeSize" has the corners the other way round and gives none. Fields
// after the fourth are ignored, and a number too long for an integer spoils the answer.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialReplies,
    ::testing::Values(SerialCase{"TheExample", "0,0,24000,40000", std::pair{600.0, 1000.0}},
                      SerialCase{"Blanks", " 0 , 0 ,24000 , 40000 \r", std::pair{600.0, 1000.0}},
                      SerialCase{"Offset", "-400,-200,24000,40000", std::pair{610.0, 1005.0}},
                      SerialCase{"MoreFields", "0,0,24000,40000,7,8", std::pair{600.0, 1000.0}},
                      SerialCase{"TwoNumbers", "24000,40000", std::nullopt},
                      SerialCase{"ThreeNumbers", "0,0,24000", std::nullopt},
                      SerialCase{"Letters", "a,b,c,d", std::nullopt},
                      SerialCase{"NegativeSize", "24000,40000,0,0", std::nullopt},
                      SerialCase{"ThirtyDigits", "0,0,123456789012345678901234567890,40000", std::nullopt},
                      SerialCase{"Empty", "", std::nullopt}, SerialCase{"Commas", ",,,", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
