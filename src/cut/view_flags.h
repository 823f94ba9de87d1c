#pragma once
// The output orientation of a cutting job: the main frame's view flags.
// The main frame's own flags reach a job through the document; a run without
// a window (tools, tests) hands the job an object of its own.

namespace trv {

class cViewFlags {
public:
    virtual ~cViewFlags() = default;
    // The design is shown (and cut) turned by 90 degrees.
    virtual bool isViewUpward() const = 0;
    // The cutter's axes are swapped (x along the roll).
    virtual bool isRotate90() const = 0;
};

} // namespace trv
