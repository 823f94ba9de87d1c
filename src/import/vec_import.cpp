// The transfer file of the drawing program: read into the document and
// written from it.

#include "import/design_import.h"

#include "document/selection.h"
#include "document/trelvic.h"
#include "import/vec_transfer.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <vector>

namespace trv {

namespace {

// The import command puts a transfer file that does not read aside and
// tells the user itself.
bool isImportCommandsFile(const wxString& path)
{
    // SameAs compares normalised names, so a relative and an absolute spelling of the same file
    // still match; comparing the two strings would not.
    return wxFileName(path).SameAs(wxFileName(cTrelvic::getTransferFilePath()));
}

} // namespace

// The document stays as it was until the transfer has read successfully and holds at least one
// image path; marks or sign modules alone are not enough. Returns a cVecTransfer::ReadResult.
int readTransferDesign(cTrelvic& doc, const wxString& path)
{
    ImportNumbering numbering;
    cVecTransfer transfer;
    int result = transfer.read(path);
    cVecTransfer::Content& content = transfer.getContent();
    if (result == cVecTransfer::ReadOk && content.imagePaths.empty())
        result = cVecTransfer::ReadUnreadable; // nothing to cut: not a design
    if (result != cVecTransfer::ReadOk) {
        // This text stays for ReadCannotOpen. A damaged or oversized file always sets an error
        // text, so ReadUnreadable with an empty one can only come from the check above: the file
        // read well but had no image paths.
        long text = importText::kOpenFailed;
        if (result == cVecTransfer::ReadNotTransfer)
            text = importText::kNotTransfer;
        else if (result == cVecTransfer::ReadUnreadable)
            text = transfer.getError().empty() ? importText::kNoShapes
                                                                           : importText::kTransferDamaged;
        if (isImportCommandsFile(path))
            wxLogWarning("%s was not imported: %s", path, transfer.getError());
        else
            tellNotImported(doc, path, text, transfer.getError());
        return result;
    }

    numbering.replace(doc);
    doc.setRenderMethod(1);
    // The paths are moved, not copied, out of the local transfer object, and they go behind
    // whatever the lists still hold.
    doc.getImagePaths().splice(doc.getImagePaths().end(), content.imagePaths);
    doc.getSignModules().splice(doc.getSignModules().end(), content.signModules);
    cSelection* selection = doc.getSelection();
    const std::size_t marks = content.regmarks.size();
    if (selection)
        selection->getRegmarks().splice(selection->getRegmarks().end(), content.regmarks);
    else if (marks > 0)
        wxLogWarning("%s: %zu registration marks were left out (no mark list).", path, marks);

    doc.finishImport(false);
    // Has to follow finishImport; it finds its paths by a status bit, since the file's flags are
    // gone by now.
    cVecTransfer::finishPaths(doc.getImagePaths());
    if (selection)
        for (std::size_t i = 0; i < selection->getRegmarks().size(); ++i)
            selection->setRegmarkUsedAllLayers(i, true);
    doc.updateImageRange(true);
    doc.applyLayerRotation(false);
    return cVecTransfer::ReadOk;
}

bool writeTransferDesign(cTrelvic& doc, const wxString& path, bool activeOnly)
{
    // Same order as the document's list, because a path record names its colour by position in
    // this table.
    std::vector<CMYK_color> colors;
    colors.reserve(doc.getColorList().size());
    for (const _color& c : doc.getColorList())
        colors.push_back(c.getCMYK());
    static const tvList<cPath> noMarks;
    const cSelection* selection = doc.getSelection();
    const tvList<cPath>& marks = selection ? selection->getRegmarks() : noMarks;

    cVecTransfer transfer;
    // Every point passes through transformPoint, so the file holds the design as shown. The result
    // is true on failure and is turned round for the caller below.
    const bool failed = transfer.write(path, colors, doc.getImagePaths(), marks, activeOnly,
                                       [&doc](const tvPoint& p) { return doc.transformPoint(p, true, true); });
    if (failed)
        wxLogError("%s", transfer.getError());
    return !failed;
}

} // namespace trv
