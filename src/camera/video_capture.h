#pragma once
// psd::VideoCapture: OpenCV's cv::VideoCapture (the capture devices, video
// files and image sequences) as far as the camera uses it. OpenCV's video
// back ends bring FFmpeg, GStreamer and about two hundred further libraries
// with them; they live in the module "trv_video_capture.so"
// (platform/modules.h), loaded by the first open, so that a program that
// never opens a camera never maps them.
//
// The members are cv::VideoCapture's of the same name; the back-end numbers
// are cv::VideoCaptureAPIs (cv::CAP_V4L2, cv::CAP_FFMPEG, ...). Without the
// module every open fails.
//
// One object is used by one thread at a time.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp> // the back-end numbers only: nothing of it is linked

#include <memory>
#include <string>

namespace psd {

// What the module gives: one cv::VideoCapture behind a plain interface.
class VideoSource {
public:
    virtual ~VideoSource() = default;
    virtual bool open(int index, int api) = 0;
    virtual bool open(const std::string& name, int api) = 0;
    virtual bool isOpened() const = 0;
    virtual bool read(cv::Mat& image) = 0;
    virtual void release() = 0;
};

class VideoCapture {
public:
    VideoCapture();
    ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    bool open(int index, int apiPreference);
    bool open(const std::string& name, int apiPreference);
    bool isOpened() const;
    // The next frame into image; false (image left empty) when none came.
    bool read(cv::Mat& image);
    void release();

private:
    // The module's source, made by the first open; null before, and when
    // the module is missing.
    VideoSource* source();

    std::unique_ptr<VideoSource> m_source;
};

} // namespace psd
