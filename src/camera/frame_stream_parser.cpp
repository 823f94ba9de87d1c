#include "camera/frame_stream_parser.h"

#include <cstring>

namespace psd {

size_t FrameStreamParser::feed(const unsigned char* data, size_t n)
{
    size_t frames = 0;
    size_t i = 0;
    while (i < n) {
        if (m_markerCount == 0) {
            // No marker under way: everything up to the next 'J' is plain bytes.
            const void* j = std::memchr(data + i, 'J', n - i);
            const size_t end = j ? static_cast<size_t>(static_cast<const unsigned char*>(j) - data) : n;
            if (m_inFrame)
                collect(data + i, end - i);
            i = end;
            if (i == n)
                break;
        }
        const unsigned char c = data[i++];
        if (c == 'J' && m_markerCount == 0) {
            m_markerCount = 1;
        } else if (c == '_' && m_markerCount == 1) {
            m_markerCount = 2;
        } else if ((c == 'S' || c == 'E') && m_markerCount == 2) {
            m_markerCount = 3;
        } else if (c == '=' && m_markerCount == 3) {
            // A start inside a frame keeps what was collected (its "J_S"
            // included); the '=' is never part of a picture.
            m_markerCount = 0;
            if (!m_inFrame)
                m_collecting.clear();
            m_inFrame = true;
            continue;
        } else if (c == ';' && m_markerCount == 3) {
            m_markerCount = 0;
            if (m_inFrame) {
                endFrame();
                ++frames;
            } else {
                m_collecting.clear();
            }
            continue;
        } else {
            m_markerCount = 0;
        }
        if (m_inFrame)
            collect(&c, 1);
    }
    return frames;
}

void FrameStreamParser::collect(const unsigned char* data, size_t n)
{
    // The end marker's first three characters are collected before the frame
    // is known to end: they may pass the limit by that much.
    if (m_collecting.size() + n > maxFrameBytes + 3) {
        std::vector<unsigned char>().swap(m_collecting);
        m_inFrame = false;
        m_markerCount = 0;
        return;
    }
    m_collecting.insert(m_collecting.end(), data, data + n);
}

void FrameStreamParser::endFrame()
{
    // The end marker's "J_E" (or "J_S") was collected with the picture.
    m_collecting.resize(m_collecting.size() >= 3 ? m_collecting.size() - 3 : 0);
    m_newest.swap(m_collecting);
    m_collecting.clear();
    m_hasNewest = true;
    m_inFrame = false;
}

bool FrameStreamParser::takeFrame(std::vector<unsigned char>& jpeg)
{
    if (!m_hasNewest)
        return false;
    jpeg.swap(m_newest);
    m_newest.clear();
    m_hasNewest = false;
    return true;
}

void FrameStreamParser::reset()
{
    m_collecting.clear();
    m_newest.clear();
    m_hasNewest = false;
    m_inFrame = false;
    m_markerCount = 0;
}

} // namespace psd
