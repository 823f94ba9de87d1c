#pragma once
// What the document asks of the drawing canvas (src/workarea implements it;
// see document_frame.h for why these are interfaces). Main thread only.

namespace trv {

// What the document asks of the drawing canvas.
class DocumentCanvas {
public:
    virtual ~DocumentCanvas() = default;
    // While false the canvas paints nothing.
    virtual void enableRefresh(bool enable) = 0;
};

} // namespace trv
