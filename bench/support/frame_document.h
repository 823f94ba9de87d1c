#pragma once
// For benchmarks of the main program's windows: a document started as the
// program starts it, with its main frame, in the staged home that
// prepareStagedHome makes (its config elements given here), holding a
// design; the frame shown at 1400 x 1000 and the events of its start
// handled. Needs a display (haveDisplay()).
//
//   trv::bench::FrameDocument f("trv-frame-bench", "<Language>English</Language>...",
//                               [] { return trv::bench::generateDesign(10000); });
//   if (!f.ok()) ...   // the document or its frame did not start (said on stderr)

#include "model/list.h"
#include "model/path.h"

#include <functional>
#include <memory>
#include <string>

namespace trv {
class cGui;
class cTrelvic;
} // namespace trv

namespace trv::bench {

class FrameDocument {
public:
    // name: the staged home's name (see prepareStagedHome), also the
    // prefix of the messages on stderr. design is made once the document
    // has started (its paths take their ids from the counter the start
    // resets); its colours, active paths, current layer and image range are
    // then made as after an import.
    FrameDocument(const std::string& name, const std::string& configElements,
                  const std::function<tvList<cPath>()>& design);
    ~FrameDocument();
    FrameDocument(const FrameDocument&) = delete;
    FrameDocument& operator=(const FrameDocument&) = delete;

    bool ok() const { return gui != nullptr; }

    std::unique_ptr<cTrelvic> doc;
    cGui* gui = nullptr; // null when the start failed
};

} // namespace trv::bench
