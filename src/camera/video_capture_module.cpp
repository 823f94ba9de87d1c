// The module "trv_video_capture.so" (video_capture.h): OpenCV's video
// capture behind the one entry trvVideoSource.
#include "camera/video_capture.h"

namespace psd {
namespace {

class Source final : public VideoSource {
public:
    bool open(int index, int api) override { return m_capture.open(index, api); }
    bool open(const std::string& name, int api) override { return m_capture.open(name, api); }
    bool isOpened() const override { return m_capture.isOpened(); }
    bool read(cv::Mat& image) override { return m_capture.read(image); }
    void release() override { m_capture.release(); }

private:
    cv::VideoCapture m_capture;
};

} // namespace
} // namespace psd

// A new source, owned by the caller.
extern "C" __attribute__((visibility("default"))) psd::VideoSource* trvVideoSource()
{
    return new psd::Source;
}
