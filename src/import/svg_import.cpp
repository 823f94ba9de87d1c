// The SVG import into the document, and what the three imports of
// design_import.h share.

#include "import/design_import.h"

#include "document/trelvic.h"
#include "import/svg_parser.h"
#include "model/node_memory.h"

#include <wx/log.h>

namespace trv {

ImportNumbering::ImportNumbering() : m_openCounter(cPath::getCounter())
{
    cPath::resetCounter();
}

ImportNumbering::~ImportNumbering()
{
    if (m_replaced)
        return;
    // Nothing was taken: the open design goes on numbering where it was.
    while (cPath::getCounter() < m_openCounter)
        cPath::increaseCounter();
}

void ImportNumbering::replace(cTrelvic& doc)
{
    const std::uint64_t read = cPath::getCounter();
    doc.clearDocument(); // sets the counter back to 1
    while (cPath::getCounter() < read)
        cPath::increaseCounter();
    m_replaced = true;
}

void tellNotImported(cTrelvic& doc, const wxString& path, long textId, const wxString& why)
{
    wxLogWarning("%s was not imported: %s", path, why.empty() ? wxString(doc._TR(textId)) : why);
    doc.notifyUser(doc._TR(textId) + wxS("\n") + path);
}

int readSvgDesign(cTrelvic& doc, const wxString& path)
{
    ImportNumbering numbering;
    // The paths' nodes come from one arena (node_memory.h).
    const NodeArena nodes;
    cSVGParser parser;
    parser.import(path);
    if (parser.getOutcome() != cSVGParser::Outcome::Read || parser.getPaths().empty()) {
        long text = importText::kNoShapes;
        switch (parser.getOutcome()) {
        case cSVGParser::Outcome::CannotOpen: text = importText::kOpenFailed; break;
        case cSVGParser::Outcome::TooLarge: text = importText::kTooLarge; break;
        default: break;
        }
        // A drawing whose every shape was degenerate replaces nothing: the
        // open design stays and the user learns that there was nothing to cut.
        tellNotImported(doc, path, text, parser.getMessage());
        return 0;
    }
    numbering.replace(doc);
    doc.setRenderMethod(1);
    doc.getImagePaths().splice(doc.getImagePaths().end(), parser.getPaths());
    if (parser.hasEndedEarly()) {
        wxLogWarning("%s ends before its drawing is complete.", path);
        doc.setDesignIncomplete(true);
        doc.setOpenNotice(importText::kEndsEarly); // told once the design is shown
    } else if (parser.isTruncated()) {
        wxLogWarning("%s: %s", path, parser.getMessage());
        doc.setDesignIncomplete(true);
        doc.notifyUser(doc._TR(importText::kCutShort) + wxS("\n") + path);
    }
    return 1;
}

} // namespace trv
