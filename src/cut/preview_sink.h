#pragma once
// trv::cPreviewSink: where a cutting job's preview run delivers its head
// moves. The cut dialog's preview panel implements it; tests record.
//
// Threads: the job calls it on the thread of the run (the cut dialog's
// preview worker for the dialog's previews), one call per head move in move
// order. An implementation that draws keeps the points and paints them on
// the main thread once the run has ended.
//
// Ownership: the job borrows the sink; it must outlive the job's runs.

#include "cut/preview_point.h"

namespace trv {

class cPreviewSink {
public:
    virtual ~cPreviewSink() = default;

    // A move with the tool up (point flags previewPoint::kPreviewMove).
    virtual void addMovePoint(const previewPoint& point) = 0;
    // A cut (point flags previewPoint::kPreviewCut).
    virtual void addCutPoint(const previewPoint& point) = 0;
    // The media the preview draws: width across the roll and length along
    // it, in mm.
    virtual void setMediaSize(double width, double length) = 0;
};

} // namespace trv
