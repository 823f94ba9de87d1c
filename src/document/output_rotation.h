#pragma once
// The layer's rotation baked into the coordinates for the length of a cut
// (cTrelvic::rotatePathsForOutput), and turned back when the bracket ends or
// restore is called, whichever way the cutting command leaves.

#include "document/trelvic.h"

namespace trv {

class cOutputRotation {
public:
    // With the main frame's view flags.
    explicit cOutputRotation(cTrelvic& doc) : m_doc(&doc) { doc.rotatePathsForOutput(); }
    // With the view flags of a caller without a main frame.
    cOutputRotation(cTrelvic& doc, bool viewUpward, bool rotate90) : m_doc(&doc)
    {
        doc.rotatePathsForOutput(viewUpward, rotate90);
    }
    ~cOutputRotation() { restore(); }
    cOutputRotation(const cOutputRotation&) = delete;
    cOutputRotation& operator=(const cOutputRotation&) = delete;

    // Turns back now; the end of the bracket then does nothing.
    void restore()
    {
        if (m_doc)
            m_doc->restorePathsRotation();
        m_doc = nullptr;
    }

private:
    cTrelvic* m_doc;
};

} // namespace trv
