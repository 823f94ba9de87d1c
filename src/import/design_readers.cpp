// The importers as the document's open dispatch calls them. Each reader
// fills its own content; only a read that produced a design clears the
// document and moves the content in, so a file that cannot be read leaves
// the open design as it was and the user is told why.

#include "import/design_readers_impl.h"

#include "document/trelvic.h"
#include "import/design_import.h"
#include "import/eps_import.h"

#include <memory>

namespace trv {

namespace {

class ImportReaders final : public DesignReaders {
public:
    bool readPostScript(cTrelvic& doc, const wxString& path, bool showProgress) override
    {
        return importPostScript(doc, path, showProgress);
    }

    bool readPlotFile(cTrelvic& doc, const wxString& path, double unitsPerMM) override
    {
        return readPlotDesign(doc, path, unitsPerMM);
    }

    int readSvg(cTrelvic& doc, const wxString& path) override { return readSvgDesign(doc, path); }

    int readTransfer(cTrelvic& doc, const wxString& path) override { return readTransferDesign(doc, path); }
};

} // namespace

std::unique_ptr<DesignReaders> makeDesignReaders()
{
    return std::make_unique<ImportReaders>();
}

} // namespace trv
