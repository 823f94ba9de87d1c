#include "bench/support/frame_document.h"

#include "app/gui.h"
#include "bench/support/staged_home.h"
#include "document/trelvic.h"

#include <wx/app.h>

#include <cstdio>

namespace trv::bench {

FrameDocument::FrameDocument(const std::string& name, const std::string& configElements,
                             const std::function<tvList<cPath>()>& design)
{
    prepareStagedHome(name, configElements);
    doc = std::make_unique<cTrelvic>();
    doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    doc->setFrameFactory(&cGui::createMainFrame);
    if (!doc->init(false) || !(gui = doc->getGui())) {
        std::fprintf(stderr, "%s: the document or its frame did not start\n", name.c_str());
        return;
    }
    doc->getImagePaths() = design();
    doc->createColorList();
    doc->updateActivePaths();
    doc->getCurrentLayer();
    doc->updateImageRange(true);
    gui->SetSize(1400, 1000);
    gui->Show();
    wxTheApp->ProcessIdle();
}

FrameDocument::~FrameDocument()
{
    if (gui)
        gui->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace trv::bench
