// The camera's frame sources: the network camera's frame stream against a fake
// camera on loopback (its framing, over reads of any size), and capture
// devices named by a video file or an image sequence.
#include "camera/camera_capture.h"
#include "camera/frame_stream_parser.h"
#include "tests/support/camera_fake_stream.h"
#include "tests/support/camera_sheet.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <thread>

namespace {

using psd::CameraCapture;
using trv::test::FakeNetworkCamera;

// A picture whose left half is one colour and right half another (BGR).
cv::Mat twoColours(cv::Scalar left, cv::Scalar right, cv::Size size = {64, 48})
{
    cv::Mat m(size, CV_8UC3, right);
    m(cv::Rect(0, 0, size.width / 2, size.height)).setTo(left);
    return m;
}

const cv::Scalar red(0, 0, 255), blue(255, 0, 0), green(0, 255, 0);

// The RGB pixel at (x, y).
cv::Vec3b rgbAt(const cv::Mat& m, int x, int y)
{
    return m.at<cv::Vec3b>(y, x);
}

// Whether the frame shows the two-colour picture (left, right given in RGB).
::testing::AssertionResult shows(const cv::Mat& frame, cv::Vec3b left, cv::Vec3b right)
{
    if (frame.cols < 8 || frame.type() != CV_8UC3)
        return ::testing::AssertionFailure() << "frame " << frame.cols << "x" << frame.rows;
    auto close = [](cv::Vec3b a, cv::Vec3b b) {
        return std::abs(a[0] - b[0]) < 12 && std::abs(a[1] - b[1]) < 12 && std::abs(a[2] - b[2]) < 12;
    };
    const cv::Vec3b l = rgbAt(frame, 4, frame.rows / 2), r = rgbAt(frame, frame.cols - 5, frame.rows / 2);
    if (close(l, left) && close(r, right))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left " << l << " right " << r;
}

const cv::Vec3b rgbRed(255, 0, 0), rgbBlue(0, 0, 255), rgbGreen(0, 255, 0);

std::string frameOf(cv::Scalar left, cv::Scalar right)
{
    return FakeNetworkCamera::frame(twoColours(left, right));
}

// Waits (bounded) until the source hands out a new picture.
::testing::AssertionResult newPicture(CameraCapture& source, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        source.getFrame();
        if (source.isNewFrame())
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionFailure() << "no new picture";
}

// A noisy picture: its JPEG is as large as a real camera's.
cv::Mat noisy(cv::Size size, cv::Scalar colour, unsigned seed)
{
    cv::Mat m(size, CV_8UC3, colour), noise(size, CV_8UC3);
    cv::RNG(seed).fill(noise, cv::RNG::NORMAL, 0, 12);
    m += noise;
    return m;
}

class StreamSource : public ::testing::Test {
protected:
    // Opens the source on the scripted camera (each connection runs the
    // script from its start; the camera waits at each gate).
    void openScripted(std::vector<FakeNetworkCamera::Step> steps)
    {
        camera.setScript(std::move(steps));
        ASSERT_TRUE(source.open(0, camera.address()));
        ASSERT_TRUE(camera.waitForConnections(1));
    }
    FakeNetworkCamera camera;
    CameraCapture source;
};

TEST_F(StreamSource, EachFrameArrivesAsRgbWithTheTimeItCame)
{
    openScripted({{frameOf(red, blue), true}, {frameOf(green, red), true}});
    ASSERT_TRUE(newPicture(source));
    EXPECT_TRUE(shows(source.frame(), rgbRed, rgbBlue));
    EXPECT_EQ(source.frame().size(), cv::Size(64, 48)); // the frame takes the picture's size
    const auto asked = CameraCapture::Clock::now();
    camera.proceed();
    ASSERT_TRUE(newPicture(source));
    EXPECT_TRUE(shows(source.frame(), rgbGreen, rgbRed));
    EXPECT_GE(source.frameTime(), asked);
    // Nothing more came: the picture stays and is not new.
    source.getFrame();
    EXPECT_FALSE(source.isNewFrame());
    EXPECT_TRUE(shows(source.frame(), rgbGreen, rgbRed));
}

// A picture of 1920 x 1080 (a few hundred KB) comes in pieces over many reads:
// it used to be decoded only when all of it lay within one read of 82,400
// bytes, so such a camera never gave a picture.
TEST_F(StreamSource, AFrameInManyPiecesArrivesWhole)
{
    const std::string big = FakeNetworkCamera::frame(noisy({1920, 1080}, green, 3));
    ASSERT_GT(big.size(), 200000u);
    const size_t third = big.size() / 3;
    openScripted({{big.substr(0, third), true}, {big.substr(third, third), true}, {big.substr(2 * third), true}});
    camera.proceed();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(source.hasNewFrame()); // two thirds are no picture
    camera.proceed();
    ASSERT_TRUE(newPicture(source));
    EXPECT_EQ(source.frame().size(), cv::Size(1920, 1080));
}

// Thirty frames queued at once (a camera faster than the window asks): the
// newest is handed out at once. One used to be read per call, oldest first,
// so the picture fell further and further behind the head.
TEST_F(StreamSource, FramesThatQueuedUpGiveTheNewest)
{
    std::string burst;
    for (int i = 0; i < 29; ++i)
        burst += frameOf(i % 2 ? red : blue, green);
    burst += frameOf(green, green);
    openScripted({{burst, true}});
    int handedOut = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shows(source.frame(), rgbGreen, rgbGreen) && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(newPicture(source));
        ++handedOut;
    }
    EXPECT_TRUE(shows(source.frame(), rgbGreen, rgbGreen));
    EXPECT_LE(handedOut, 3);
}

TEST_F(StreamSource, BytesBetweenFramesAndACameraThatDropsAndComesBack)
{
    const std::string f = frameOf(blue, red);
    openScripted({{"noise J_x J_S junk;" + f + "tail", true}, {f.substr(0, 100), false, true}});
    ASSERT_TRUE(newPicture(source));
    EXPECT_TRUE(shows(source.frame(), rgbBlue, rgbRed));
    EXPECT_TRUE(source.isConnected());
    camera.proceed();
    // The camera ends the connection in the middle of a frame.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source.isConnected() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(source.isConnected());
    source.getFrame();
    EXPECT_FALSE(source.isNewFrame());
    EXPECT_TRUE(shows(source.frame(), rgbBlue, rgbRed));
    // Opened again at the same address, it sends again.
    ASSERT_TRUE(source.open(0, camera.address()));
    ASSERT_TRUE(camera.waitForConnections(2));
    EXPECT_TRUE(source.isConnected());
    ASSERT_TRUE(newPicture(source));
}

// A camera of two frames a second: asking for a picture never waits for it
// (a read used to hold the window up to a second).
TEST_F(StreamSource, AskingNeverWaitsForTheCamera)
{
    camera.setPictureMaker([](int i) { return twoColours(i % 2 ? red : blue, green); });
    camera.setFramesPerSecond(2);
    ASSERT_TRUE(source.open(0, camera.address()));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
        source.getFrame();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(newPicture(source));
}

TEST_F(StreamSource, SwitchingSourcesClosesOnlyTheStream)
{
    ASSERT_TRUE(source.open(0, camera.address()));
    ASSERT_TRUE(camera.waitForConnections(1));
    // Device by an address that names nothing: the stream is closed all the same.
    EXPECT_FALSE(source.open(0, "no-such-file.avi"));
    EXPECT_TRUE(camera.waitForClientCloses(1));
    EXPECT_FALSE(source.isStream());

    {
        CameraCapture second;
        ASSERT_TRUE(second.open(0, camera.address()));
        ASSERT_TRUE(camera.waitForConnections(2));
    }
    EXPECT_TRUE(camera.waitForClientCloses(2)); // the destructor closed it
}

TEST(StreamAddress, ChoosesTheSourceFromTheAddress)
{
    FakeNetworkCamera camera;
    CameraCapture source;
    // Host and port come from the address: this one reaches the fake.
    ASSERT_TRUE(source.open(0, camera.address()));
    EXPECT_TRUE(source.isStream());
    EXPECT_TRUE(source.isConnected());
    EXPECT_TRUE(camera.waitForConnections(1));

    struct Row {
        const char* address;
        bool stream;
    };
    // "5000" has no colon and goes to the capture device by address (and names
    // no file); "cam:50001/x" is a stream to the port "50001/x", which fails.
    for (Row row : {Row{"5000", false}, Row{"clips/x.avi", false}, Row{"cam:50001/x", true}}) {
        EXPECT_FALSE(source.open(0, row.address)) << row.address;
        EXPECT_EQ(source.isStream(), row.stream) << row.address;
        EXPECT_FALSE(source.isConnected()) << row.address;
    }
    // Nothing listens on port 50010 (the fakes use 50000-50009): open says so.
    EXPECT_FALSE(source.open(0, "127.0.0.1:50010"));
    EXPECT_EQ(CameraCapture::create(0, "127.0.0.1:50010"), nullptr);
    source.getFrame();
    EXPECT_FALSE(source.isNewFrame());
}

class DeviceSource : public trv::test::TempDirTest {};

TEST_F(DeviceSource, VideoFileAndImageSequenceGiveTheirFramesInOrder)
{
    const std::vector<cv::Scalar> colours = {red, blue, green};
    const std::vector<cv::Vec3b> rgb = {rgbRed, rgbBlue, rgbGreen};
    {
        cv::VideoWriter writer(path("clip.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, {64, 48});
        ASSERT_TRUE(writer.isOpened());
        for (const cv::Scalar& c : colours)
            writer.write(twoColours(c, cv::Scalar(255, 255, 255)));
    }
    std::vector<cv::Mat> pictures;
    for (const cv::Scalar& c : colours)
        pictures.push_back(twoColours(c, cv::Scalar(255, 255, 255)));
    const std::string sequence = trv::test::writeImageSequence(path("frames").string(), pictures);
    for (const std::string& address : {path("clip.avi").string(), sequence}) {
        CameraCapture source;
        ASSERT_TRUE(source.open(7, address)) << address;
        for (size_t i = 0; i < colours.size(); ++i) {
            EXPECT_TRUE(shows(*source.getFrame(), rgb[i], cv::Vec3b(255, 255, 255))) << address << " frame " << i;
            EXPECT_TRUE(source.isNewFrame());
        }
        // Past the end: nothing new, the last picture unconverted.
        const cv::Mat last = source.frame().clone();
        source.getFrame();
        EXPECT_FALSE(source.isNewFrame()) << address;
        EXPECT_EQ(cv::norm(last, source.frame(), cv::NORM_INF), 0) << address;
    }
}

TEST(StreamScan, MarkerRules)
{
    CameraCapture source;
    auto scan = [&](const std::string& bytes) {
        return source.scanStreamBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    const std::string jpeg = FakeNetworkCamera::jpeg(twoColours(red, blue));
    const std::string other = FakeNetworkCamera::jpeg(twoColours(green, green));
    // J, _, E, = starts a frame; J, _, S, ; ends one.
    EXPECT_TRUE(scan("J_E=" + jpeg + "J_S;"));
    EXPECT_TRUE(shows(source.frame(), rgbRed, rgbBlue));
    // J, J, _, S, = is no start: the frame's bytes are never collected.
    EXPECT_FALSE(scan("JJ_S=" + other + "J_E;"));
    EXPECT_TRUE(shows(source.frame(), rgbRed, rgbBlue));
    // A start marker inside a frame leaves "J_S" in the data and drops the '=':
    // appended after the picture's end, the decoder ignores them.
    EXPECT_TRUE(scan("J_S=" + other + "J_S=J_E;"));
    EXPECT_TRUE(shows(source.frame(), rgbGreen, rgbGreen));
    // ... and placed before the picture, they make it undecodable.
    EXPECT_FALSE(scan("J_S=J_S=" + jpeg + "J_E;"));
    EXPECT_TRUE(shows(source.frame(), rgbGreen, rgbGreen));
}

TEST(StreamScan, BadFramesKeepThePictureAndTheFrameTakesTheDecodedSize)
{
    CameraCapture source;
    auto scan = [&](const std::string& bytes) {
        return source.scanStreamBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    // A picture larger than the frame: the frame takes its size (it used to be
    // copied past the frame's end).
    ASSERT_TRUE(scan(FakeNetworkCamera::frame(twoColours(red, blue, {800, 600}))));
    EXPECT_EQ(source.frame().size(), cv::Size(800, 600));
    const cv::Mat kept = source.frame().clone();

    std::string huge = FakeNetworkCamera::jpeg(twoColours(red, blue));
    // Rewrite the frame header's size to 60000 × 60000.
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (static_cast<unsigned char>(huge[i]) == 0xFF && static_cast<unsigned char>(huge[i + 1]) == 0xC0) {
            huge[i + 5] = huge[i + 7] = static_cast<char>(60000 >> 8);
            huge[i + 6] = huge[i + 8] = static_cast<char>(60000 & 0xFF);
            break;
        }
    const std::string jpeg = FakeNetworkCamera::jpeg(twoColours(green, green));
    std::string random(5000, '\0');
    cv::RNG rng(7);
    for (char& c : random)
        c = static_cast<char>(rng.uniform(0, 256));
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"random", random},
        {"markers only", "J_S=J_E;J_S=J_E;"},
        {"empty frame", "J_S=J_E;"},
        {"truncated jpeg", "J_S=" + jpeg.substr(0, jpeg.size() / 3) + "J_E;"},
        {"no jpeg", "J_S=" + std::string(3000, 'x') + "J_E;"},
        {"png", "J_S=" + std::string("\x89PNG\r\n\x1a\n") + "J_E;"},
        {"60000 square", "J_S=" + huge + "J_E;"},
        {"start without end", "J_S=" + jpeg},
    };
    for (const auto& [name, bytes] : rows) {
        EXPECT_FALSE(scan(bytes)) << name;
        EXPECT_EQ(cv::norm(kept, source.frame(), cv::NORM_INF), 0) << name;
    }
    // Pictures beyond 4096 px are dropped unread; 4096 itself is taken.
    int w = 0, h = 0;
    ASSERT_TRUE(psd::jpegHeaderSize(reinterpret_cast<const unsigned char*>(huge.data()), huge.size(), w, h));
    EXPECT_EQ(w, 60000);
    EXPECT_FALSE(scan(FakeNetworkCamera::frame(cv::Mat(4097, 8, CV_8UC3, red))));
    EXPECT_TRUE(scan(FakeNetworkCamera::frame(cv::Mat(4096, 8, CV_8UC3, red))));
}

TEST(StreamScan, PiecesOfAnySizeAndAPeerThatNeverEndsAFrame)
{
    const std::string jpeg = FakeNetworkCamera::jpeg(twoColours(red, blue));
    const std::string framed = "J_S=" + jpeg + "J_E;";
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    psd::FrameStreamParser parser;
    std::vector<unsigned char> taken;
    // One byte at a time: the frame is found whole.
    size_t ended = 0;
    for (size_t i = 0; i < framed.size(); ++i)
        ended += parser.feed(bytes(framed) + i, 1);
    EXPECT_EQ(ended, 1u);
    ASSERT_TRUE(parser.takeFrame(taken));
    EXPECT_EQ(std::string(taken.begin(), taken.end()), jpeg);
    EXPECT_FALSE(parser.takeFrame(taken));

    // A frame that never ends holds at most the limit, then is dropped; the
    // next frame is taken as usual.
    parser.feed(bytes(std::string("J_S=")), 4);
    const std::string chunk(1 << 20, 'x');
    size_t most = 0;
    for (size_t fed = 0; fed <= psd::FrameStreamParser::maxFrameBytes; fed += chunk.size()) {
        parser.feed(bytes(chunk), chunk.size());
        most = std::max(most, parser.pendingBytes());
    }
    EXPECT_LE(most, psd::FrameStreamParser::maxFrameBytes + 3);
    EXPECT_EQ(parser.pendingBytes(), 0u);
    EXPECT_FALSE(parser.takeFrame(taken));
    parser.feed(bytes(framed), framed.size());
    ASSERT_TRUE(parser.takeFrame(taken));
    EXPECT_EQ(taken.size(), jpeg.size());
}

} // namespace
