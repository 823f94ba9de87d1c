#pragma once
// psd::FrameStreamParser: the framing of the camera frame stream. A network
// camera sends JPEG pictures back to back, each as "J_S=" + JPEG + "J_E;";
// bytes outside a frame are ignored. The parser takes the bytes in pieces of
// any size as they arrive and keeps the newest complete frame, however many
// reads it took to arrive.
//
// Markers are matched as "J", "_", then "S" or "E", then "=" (start) or ";"
// (end): the third character does not tell a start from an end. A start
// marker inside a frame leaves "J_S" in the frame and drops its "="; "JJ_S="
// is no marker (the second J starts the count again).
//
// A frame that grows beyond maxFrameBytes (a peer that never ends its frame)
// is dropped, and the parser waits for the next start marker: memory stays
// bounded whatever the peer sends.
//
// Any thread; one object is used by one thread at a time.

#include <cstddef>
#include <vector>

namespace psd {

class FrameStreamParser {
public:
    // The largest frame taken (JPEG bytes); a 4096 x 4096 picture at the
    // highest quality stays well below it.
    static constexpr size_t maxFrameBytes = size_t(16) << 20;

    // Scans n bytes that follow the ones fed before; returns how many frames
    // they completed.
    size_t feed(const unsigned char* data, size_t n);
    // Moves the newest complete frame's JPEG bytes into jpeg; false when no
    // frame was completed since the last take (jpeg is then left alone).
    bool takeFrame(std::vector<unsigned char>& jpeg);
    // Forgets everything: the next bytes start a new connection.
    void reset();
    // Bytes of the frame being collected (0 outside a frame).
    size_t pendingBytes() const { return m_collecting.size(); }

private:
    void endFrame();
    void collect(const unsigned char* data, size_t n);

    std::vector<unsigned char> m_collecting;
    std::vector<unsigned char> m_newest;
    bool m_hasNewest = false;
    bool m_inFrame = false;
    int m_markerCount = 0;
};

} // namespace psd
