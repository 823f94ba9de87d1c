#include "camera/video_capture.h"

#include "platform/modules.h"

namespace psd {

VideoCapture::VideoCapture() = default;
VideoCapture::~VideoCapture() = default;

VideoSource* VideoCapture::source()
{
    if (!m_source) {
        using Entry = VideoSource* (*)();
        if (auto entry = reinterpret_cast<Entry>(trv::platform::moduleEntry("trv_video_capture.so", "trvVideoSource")))
            m_source.reset(entry());
    }
    return m_source.get();
}

bool VideoCapture::open(int index, int apiPreference)
{
    VideoSource* s = source();
    return s && s->open(index, apiPreference);
}

bool VideoCapture::open(const std::string& name, int apiPreference)
{
    VideoSource* s = source();
    return s && s->open(name, apiPreference);
}

bool VideoCapture::isOpened() const
{
    return m_source && m_source->isOpened();
}

bool VideoCapture::read(cv::Mat& image)
{
    if (!m_source) {
        image.release();
        return false;
    }
    return m_source->read(image);
}

void VideoCapture::release()
{
    if (m_source)
        m_source->release();
}

} // namespace psd
