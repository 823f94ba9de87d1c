#pragma once
// A network camera for tests: listens on 127.0.0.1 at the first free port of
// 50000-50009 (so that its address holds ":5000", as a stream address must) and
// sends "J_S=" + JPEG + "J_E;" frames to whoever connects, one connection at a
// time.
//
//   FakeNetworkCamera camera([](int i) { return picture(i); });   // BGR pictures
//   psd::CameraCapture source; source.open(0, camera.address());
//
// Without a script it sends frames made by the picture maker back to back, as
// fast as the client reads them, or at a steady rate (setFramesPerSecond) as
// a real camera does, whether or not the client reads them. A script replaces that with exact writes:
// each step sends its bytes, then waits for the test's proceed() (gate) or ends
// the connection (close); after the last step the camera stays silent. Frames
// for scripts come from frame(). Closes by the client are counted.
//
// The camera runs one thread of its own; every wait is bounded.

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trv::test {

class FakeNetworkCamera {
public:
    using PictureMaker = std::function<cv::Mat(int index)>;
    struct Step {
        std::string bytes;
        bool gate = false;  // wait for proceed() after sending
        bool close = false; // end the connection after sending
    };

    explicit FakeNetworkCamera(PictureMaker maker = {}, int jpegQuality = 90);
    ~FakeNetworkCamera();
    FakeNetworkCamera(const FakeNetworkCamera&) = delete;
    FakeNetworkCamera& operator=(const FakeNetworkCamera&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string address() const;

    // Replaces the picture maker (BGR pictures; index counts the frames sent).
    void setPictureMaker(PictureMaker maker);
    // Frames a second of the unscripted flow; 0 (the start) for back to back.
    void setFramesPerSecond(double fps);
    // Frames sent so far, over all connections.
    int framesSent() const;
    // Scripted writes for the next connections instead of the frame flow.
    void setScript(std::vector<Step> steps);
    // Lets a gated step go on.
    void proceed();

    int connections() const;
    int clientCloses() const;
    // Waits up to limit until the client has closed `count` connections in all.
    bool waitForClientCloses(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool waitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    static std::string jpeg(const cv::Mat& bgr, int quality = 90);
    static std::string frame(const cv::Mat& bgr, int quality = 90);

private:
    void run();
    // proceeds: the count of proceed() calls when the connection was
    // counted; the script's gates wait for the ones after it.
    void serve(int fd, int proceeds);
    bool sendAll(int fd, const std::string& bytes);
    bool peerClosed(int fd, int waitMs);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    PictureMaker m_maker;
    int m_quality;
    double m_fps = 0;
    int m_sent = 0;
    std::vector<Step> m_script;
    bool m_scripted = false;
    int m_proceeds = 0;
    int m_connections = 0;
    int m_closes = 0;
    bool m_stop = false;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace trv::test
