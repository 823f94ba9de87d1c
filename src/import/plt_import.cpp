// The HP-GL and DMPL import into the document, with its progress report.

#include "import/design_import.h"

#include "document/progress_sink.h"
#include "document/trelvic.h"
#include "import/plt_parser.h"
#include "model/node_memory.h"
#include "widgets/progress.h"

#include <wx/log.h>

#include <memory>

namespace trv {

// Parses the whole file first and changes the document's render method and path list only once at
// least one path exists. True therefore also covers a drawing that was cut short.
bool readPlotDesign(cTrelvic& doc, const wxString& path, double unitsPerMM, ProgressSink* progress)
{
    ImportNumbering numbering;
    // The paths' nodes come from one arena (node_memory.h).
    const NodeArena nodes;
    cPLTParser parser;
    parser.setResolution(unitsPerMM);

    std::unique_ptr<cProgress> own;
    // With neither a caller's sink nor a GUI, progress stays null and the parse runs unreported.
    if (!progress && doc.getGui()) {
        own = std::make_unique<cProgress>(nullptr);
        progress = own.get();
    }
    // No percentage equals -1, so even a first report of 0 is shown.
    int shown = -1;
    if (progress) {
        progress->start(wxS("Parse plt-data"), wxString(), 100);
        parser.setProgressSink([progress, &shown](std::uint64_t done, std::uint64_t total) {
            // Integer division rounds down: 65536 of 1000000 bytes gives 6. A zero total counts as
            // 100 instead of dividing by zero.
            const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
            if (percent != shown) {
                progress->update(percent);
                shown = percent;
            }
        });
    }
    // The result is ignored because false also means cut short, where the paths read so far are
    // kept; the outcome tells the cases apart.
    parser.parse(path);
    if (progress)
        progress->end();

    const cPLTParser::Outcome outcome = parser.getOutcome();
    if (parser.getPaths().empty()) {
        long text = importText::kNoShapes;
        switch (outcome) {
        case cPLTParser::Outcome::CannotOpen: text = importText::kOpenFailed; break;
        case cPLTParser::Outcome::TooLarge: text = importText::kTooLarge; break;
        case cPLTParser::Outcome::NotPlotFile: text = importText::kNotPlotFile; break;
        // Read and CutShort without paths keep the no-shapes text.
        default: break;
        }
        tellNotImported(doc, path, text, parser.getError());
        return false;
    }
    numbering.replace(doc);
    doc.setRenderMethod(1);
    doc.getImagePaths().splice(doc.getImagePaths().end(), parser.getPaths());
    if (outcome == cPLTParser::Outcome::CutShort) {
        wxLogWarning("%s: %s", path, parser.getError());
        doc.notifyUser(doc._TR(importText::kCutShort) + wxS("\n") + path);
    }
    return true;
}

} // namespace trv
