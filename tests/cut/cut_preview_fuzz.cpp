// Fuzz target: an SVG design opened as the program opens it, then a preview
// and a measuring run of a cut with a generic HP-GL cutter's settings (the
// whole cut routine without output). Every preview point and the measured
// length are finite, and each input ends within its time bound.
#include "cut/cut.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "import/design_readers_impl.h"
#include "tests/support/fuzz_init.h"

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/stdpaths.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Far beyond what a design of a few kilobytes needs, even instrumented.
constexpr auto kTimeBound = std::chrono::seconds(20);

// Nobody answers: every question is a No, every message goes unread.
class NoQuestion : public trv::cUserQuestion {
public:
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString&, const wxString&) override {}
};

// A per-user data folder for the run with a generic HP-GL cutter on a
// 610 mm roll, and the staged tree for res.pkg and drivers.pkg.
struct Setup {
    fs::path home;
    NoQuestion question;
    std::unique_ptr<trv::cTrelvic> doc;

    Setup()
    {
        trv::fuzz::initToolkit();
        home = fs::temp_directory_path() / ("trv-cut-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(home / ".Trelvic2");
        ::setenv("HOME", home.c_str(), 1);
        std::ofstream(home / ".Trelvic2" / "config.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>"
               "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
               "<RollSizeX>5000</RollSizeX><RollSizeY>610</RollSizeY>"
               "<SegmSizeX>1000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
               "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
               "<DeviceType>10</DeviceType><KnifeCompValue>0.25</KnifeCompValue><PathOverlap>1</PathOverlap>"
               "<SortPaths>1</SortPaths></Config>\n";
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        const char* stage = std::getenv("TRV_STAGE_DIR");
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(stage && *stage ? stage : TRV_STAGE_DIR));
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        trv::cDocumentDriverOwner::setDefaultUserQuestion(&question);
        doc = std::make_unique<trv::cTrelvic>();
        doc->setMessageSink([](const wxString&) {});
        doc->setDesignReaders(trv::makeDesignReaders());
        if (!doc->init(false))
            std::abort();
    }
    ~Setup()
    {
        doc.reset();
        trv::cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

bool finite(const trv::tvPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const fs::path file = setup.home / "design.svg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    trv::cTrelvic& doc = *setup.doc;
    if (!doc.openFile(wxString::FromUTF8(file.c_str()), false) || doc.getImagePaths().empty())
        return 0;

    const auto start = std::chrono::steady_clock::now();
    doc.rotatePathsForOutput(false, false);
    {
        trv::cCut job(&doc);
        job.setImageScale(doc.getImageScale());
        job.setOrigin(0, 0);
        job.createPreview(nullptr, true);
        for (const trv::previewPoint& p : job.getPreviewPaths())
            if (!finite(p.point))
                std::abort();
        const double length = job.calculateLength();
        if (!std::isfinite(length))
            std::abort();
    }
    doc.restorePathsRotation();
    if (std::chrono::steady_clock::now() - start > kTimeBound)
        std::abort();
    return 0;
}
