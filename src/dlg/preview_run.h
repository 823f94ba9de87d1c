#pragma once
// trv::dialogs::cPreviewRun: the moves and the media size of one preview run,
// filled on the run's thread and handed to the preview panel (dlg_preview) on
// the main thread; and the figures the panel derives from a preview's moves
// (extent, number of cuts, playback speed and time table), which a run
// measures on its own thread so that the main thread need not walk the moves
// again.
//
// Threads: a run belongs to one thread at a time: the main thread seeds it
// (dlg_preview::seedRun), the run's thread fills and measures it, the main
// thread takes it (dlg_preview::takeRun). The free functions touch nothing
// but their arguments; any thread.
//
// Units: positions and sizes in millimetres.

#include "cut/preview_sink.h"
#include "model/point.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trv::dialogs {

// The extent of a preview's moves, the origin included, and its cuts.
struct PreviewFigures {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    std::int64_t cutCount = 0;

    double length() const { return maxX - minX; }
    double width() const { return maxY - minY; }
};

// What a measured run brings beside its moves: their figures, and the
// playback speed its time table was made for with that table's steps.
struct PreviewMeasures {
    PreviewFigures figures;
    double speed = 0;
    std::int64_t segments = 0;
};

// Asked every so many moves by the long walks: true ends the walk.
using PreviewStop = std::function<bool()>;

// The figures of the moves. False (figures undefined) when stopped.
bool measurePreview(const std::vector<previewPoint>& points, PreviewFigures& figures,
                    const PreviewStop& stopped = {});

// The playback speed for a speed choice (0 normal, 1 slow, 2 fast; another
// choice keeps the current base) and the job's extent: base step ×
// diagonal / 100.
double playbackSpeed(int choice, double current, double imageLength, double imageWidth);

// The playback's steps through the moves at that speed into table: one
// entry (fraction of the segment in x, segment in flags) per step, then the
// closing entry. Returns the number of steps, the closing entry not counted;
// -1 (table undefined) when stopped.
std::int64_t fillTimeTable(const std::vector<previewPoint>& points, double speed, std::vector<tvPoint>& table,
                           const PreviewStop& stopped = {});

// Square root to about 13 significant bits from a table: 0 for 0, not a
// number and infinity unchanged; x must not be negative.
double tableSqrt(double x);

// Room for at least count elements: a large buffer that has to move is
// advised to take huge pages before it is filled. A reservation the system
// refuses is left to the list's own growth.
void reserveLarge(std::vector<previewPoint>& list, std::size_t count);
void reserveLarge(std::vector<tvPoint>& list, std::size_t count);

// Takes back what a list holds beyond four times what it must keep (and
// beyond a few megabytes): a preview of many copies must not leave its
// storage behind once a smaller one follows. A preview that only halves
// (two laps back to one, each run's room an eighth over its guess) keeps
// its storage, so that the next one writes into memory already touched.
void trimLarge(std::vector<previewPoint>& list, std::size_t keep);
void trimLarge(std::vector<tvPoint>& list, std::size_t keep);

// One run's moves (the panel's seeded ones first) and media size; the last
// media size given wins. A run keeps at most kMostMoves moves: the moves
// after them are dropped and the run is shortened (the preview of many
// copies of a design would otherwise need gigabytes; the cut itself is
// not affected).
class cPreviewRun : public cPreviewSink {
public:
    // About 250 MB for the moves and their playback steps.
    static constexpr std::size_t kMostMoves = 2'000'000;

    void addMovePoint(const previewPoint& point) override { add(point); }
    void addCutPoint(const previewPoint& point) override { add(point); }
    void setMediaSize(double width, double length) override
    {
        mediaWidth = width;
        mediaLength = length;
        hasMediaSize = true;
    }

    // Empty again, not shortened; the storage of the points and the time
    // table is kept for the next run.
    void clear();
    // The run reached kMostMoves and dropped the moves after them.
    bool isShortened() const { return shortened; }

    // Measures the points as the panel would, for the speed choice the
    // panel had when it seeded the run: the figures, the speed and the time
    // table. False, and nothing measured, when stopped.
    bool measure(const PreviewStop& stopped = {});

    std::vector<previewPoint> points;
    // Leading points that are the panel's own (dlg_preview::seedRun), and
    // the panel's change count, speed choice and speed at that moment.
    std::size_t seeded = 0;
    std::uint64_t seededAt = 0;
    int speedChoice = 0;
    double speedBefore = 0.5;
    double mediaWidth = 0;
    double mediaLength = 0;
    bool hasMediaSize = false;

    // Set by measure.
    bool measured = false;
    PreviewMeasures measures;
    std::vector<tvPoint> timeTable;

private:
    void add(const previewPoint& point)
    {
        if (points.size() >= kMostMoves) {
            shortened = true;
            return;
        }
        if (points.size() == points.capacity())
            grow();
        points.push_back(point);
    }
    // Twice the room (at most kMostMoves), advised as reserveLarge does (a
    // run longer than its seeding foresaw, or one not seeded).
    void grow();

    bool shortened = false;
};

} // namespace trv::dialogs
