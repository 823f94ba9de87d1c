// The camera dialog's copies, sheets and QR-code jobs. A printed roll holds a
// grid of copies a fixed gap apart, each with its own marks: after each copy
// the head finds the next one (the rows of a copy column first, then the next
// column), reads the QR code printed beside its first mark, loads the design
// the code names and cuts it there. Sheet mode stops after one copy.
//
// A QR text only ever names a plain file in one of three folders (the open
// document's, the fixed open folder or the Import folder): a text with a
// path in it names no file, and the operator chooses one instead.

#include "dlg/dlg_zolp_vulcan.h"

#include "camera/symbol_detector.h"
#include "dlg/camera_panel.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace trv::dialogs {

namespace {

constexpr int kFirstScanRounds = 6;
constexpr int kCopyScanRounds = 8;
constexpr double kScanStep = 1.5;   // mm, added to the step after each round
constexpr int kReadsPerPosition = 2;
constexpr int kScanSettleMs = 250;
constexpr int kCopySettleMs = 1500; // before the next copy's first mark is centred
constexpr size_t kMaxNameBytes = 255;

// The extensions a QR text without one is tried with, in this order.
const char* const kDesignExtensions[] = {"ai", "eps", "pdf", "tvpro2", "svg"};

tvPoint plus(const tvPoint& a, const tvPoint& b)
{
    return tvPoint(a.x + b.x, a.y + b.y);
}

} // namespace

// --- the copy step ----------------------------------------------------------------------

bool dlg_zolp_vulcan::nextCopy()
{
    if (useSheet)
        return false;
    processAndYield();
    const double& d = markDiameter; // a loaded design brings its own
    auto width = [&] { return printedExtent().x; };
    auto height = [&] { return printedExtent().y; };
    // Reaches a copy's first mark and centres the camera on it; false when
    // the run is to stop (then before any move).
    auto centreOnCopy = [&](const tvPoint& target) {
        if (stopRequested())
            return false;
        headPosition = target;
        moveAndDetect(headPosition);
        sleep(kCopySettleMs);
        processAndYield();
        int result = 0;
        centreOnMark(headPosition, result);
        return !cancelled;
    };

    bool columnDone = true;
    if (nextRowFound) {
        if (copyIndexY == 0)
            savedMark4 = mark4;
        if (copiesY != 0 && static_cast<long>(copyIndexY) == copiesY - 1) {
            copyIndexY = 0;
            mark4 = savedMark4;
        } else {
            columnDone = false;
        }
    } else if (copyIndexY != 0) {
        copyIndexY = 0;
        mark4 = savedMark4;
    }

    // A refused copy counts as reached: the run stops at it and a resume
    // goes on from there.
    auto refusedAt = [&](unsigned int& index) {
        if (copyRefused)
            ++index;
        return false;
    };
    if (!columnDone) {
        if (scanQRCode) {
            headPosition = codePosition(false);
            if (gotoNextMark(false, headPosition) == 1 || !readCopyCode(false))
                return refusedAt(copyIndexY);
        }
        if (!centreOnCopy(plus(copyOrigin, predictOffset(0, height() - d + copiesDistance + d))))
            return false;
        ++copyIndexY;
        return true;
    }

    if (copiesX != 0 && static_cast<long>(copyIndexX) == copiesX - 1)
        return false;
    copyOrigin = columnFirstMark;
    headPosition = plus(copyOrigin, predictPoint(width() - d + copiesDistance + d, 0));
    if (gotoNextMark(false, headPosition) != 2)
        return false;
    // The column step keeps the width of the design before a QR code loads another.
    const double columnWidth = width();
    if (scanQRCode) {
        moveAndDetect(codePosition(true));
        if (!readCopyCode(true))
            return refusedAt(copyIndexX);
    }
    if (!centreOnCopy(plus(copyOrigin, predictPoint(columnWidth - d + copiesDistance + d, 0))))
        return false;
    ++copyIndexX;
    return true;
}

tvPoint dlg_zolp_vulcan::printedExtent() const
{
    const tvPoint size = document->getUnscaledImageSize(true);
    return tvPoint(std::fabs(size.x), std::fabs(size.y));
}

tvPoint dlg_zolp_vulcan::codePosition(bool acrossColumns) const
{
    const double d = markDiameter;
    const tvPoint extent = printedExtent();
    const double beyond = copiesDistance + d + qrCodeDistance - d / 2;
    if (acrossColumns)
        return plus(copyOrigin, predictPoint(extent.x - d + beyond, d / 2));
    return plus(copyOrigin, predictPoint(d / 2, extent.y - d + beyond));
}

bool dlg_zolp_vulcan::readCopyCode(bool acrossColumns)
{
    // First along the direction the copies follow in, then across it.
    bool loaded = scanCopyQRCode(!acrossColumns, acrossColumns);
    if (!loaded && !cancelled) {
        moveAndDetect(codePosition(acrossColumns));
        loaded = scanCopyQRCode(acrossColumns, acrossColumns);
    }
    if (cancelled)
        return false;
    if (!loaded)
        return true;
    // Refused before the head goes to the copy's marks: nothing of it is
    // cut, and the run must not end as if every copy had been.
    if (!loadedDesignCuts()) {
        copyRefused = true;
        return false;
    }
    if (detector)
        detector->setSymbolRadius(markDiameter / 2);
    return true;
}

void dlg_zolp_vulcan::processAndYield()
{
    if (detector)
        detector->processFrame();
    if (GetHandle())
        wxSafeYield(this);
}

// --- reading QR codes -------------------------------------------------------------------

bool dlg_zolp_vulcan::scanFirstQRCode(bool alongY, const tvPoint& start)
{
    if (!scanQRCode)
        return false;
    tvPoint offset;
    // The step grows by 1.5 mm each round: 0, 1.5, 4.5, 9, 15 and 22.5 mm out.
    double step = 0;
    const std::vector<std::string> texts = readCodes(kFirstScanRounds, 3, 50, [&] {
        (alongY ? offset.y : offset.x) += step;
        step += kScanStep;
        return plus(start, offset);
    });
    return loadFirstOf(texts);
}

bool dlg_zolp_vulcan::scanCopyQRCode(bool alongY, bool acrossColumns)
{
    if (!scanQRCode)
        return false;
    const double d = markDiameter;
    double step = 0;
    // From the next copy's code position, 0 to 10.5 mm out.
    const std::vector<std::string> texts = readCodes(kCopyScanRounds, 2, kScanSettleMs, [&] {
        const tvPoint extent = printedExtent();
        const double beyond = copiesDistance + d + qrCodeDistance - d / 2;
        tvPoint base = acrossColumns ? tvPoint(extent.x - d + beyond, d / 2) : tvPoint(d / 2, extent.y - d + beyond);
        (alongY ? base.y : base.x) += step;
        step += kScanStep;
        return plus(copyOrigin, predictPoint(base.x, base.y));
    });
    return loadFirstOf(texts);
}

std::vector<std::string> dlg_zolp_vulcan::readCodes(int rounds, size_t enough, int missMs,
                                                    const std::function<tvPoint()>& nextTarget)
{
    std::vector<std::string> texts;
    if (detector)
        detector->enableDetection(false);
    if (cameraPanel)
        cameraPanel->setQRIcon(true);
    for (int round = 0; round < rounds && !cancelled; ++round) {
        const tvPoint target = nextTarget();
        moveHead(target.x, target.y);
        sleep(kScanSettleMs);
        if (GetHandle())
            wxSafeYield(this);
        for (int read = 0; read < kReadsPerPosition && detector; ++read) {
            // The code is read from a frame sent after the head stopped here.
            std::string text = processFreshFrame() ? detector->scanBarcode() : std::string();
            if (!text.empty()) {
                texts.push_back(std::move(text));
                if (texts.size() >= enough)
                    break;
            } else {
                sleep(missMs);
            }
        }
    }
    if (cameraPanel)
        cameraPanel->setQRIcon(false);
    // The same code read at neighbouring positions counts once.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

bool dlg_zolp_vulcan::loadFirstOf(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts) {
        // A scan that Escape ended loads nothing.
        if (cancelled)
            return false;
        if (loadDesignByCode(text))
            return true;
    }
    return false;
}

// --- the design a code names ------------------------------------------------------------

bool dlg_zolp_vulcan::isPlainFileName(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > kMaxNameBytes || bytes.find("..") != std::string::npos)
        return false;
    for (unsigned char c : bytes)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    // Bytes that are not UTF-8 name no file either.
    return !wxString::FromUTF8(bytes.data(), bytes.size()).empty();
}

bool dlg_zolp_vulcan::loadDesignByCode(const std::string& text)
{
    const wxString name = wxString::FromUTF8(text.data(), text.size());
    const bool hasExtension = wxFileName(name).HasExt();
    if (isPlainFileName(text)) {
        if (!hasExtension) {
            for (const char* extension : kDesignExtensions)
                if (openDesignFile(name + "." + extension))
                    return true;
        } else if (openDesignFile(name)) {
            return true;
        }
    }
    // The operator chooses the file: not after an Escape typed while the
    // code was read (the choice's own Cancel means no design, as before).
    if (stopRequested())
        return false;
    const wxString chosen = document->openFileDialog(wxString(), cTrelvic::getOpenFilter(), 0);
    if (chosen.empty()) {
        if (hasExtension)
            cancelled = true;
        return false;
    }
    return openDesign(chosen);
}

bool dlg_zolp_vulcan::openDesignFile(const wxString& name)
{
    if (!wxFileName(name).HasExt())
        return false;
    std::vector<wxString> folders;
    if (!document->getFileName().empty())
        folders.push_back(wxFileName(document->getFileName()).GetPath());
    const wxString fixed = document->getConstantOpenFilePath();
    if (!fixed.empty()) {
        folders.push_back(fixed);
    } else {
        const wxString sep = wxFileName::GetPathSeparator();
        const wxString user = xml::getUserDir();
        const wxString own = user + sep + "trelvic" + sep + "Import";
        folders.push_back(wxFileName::DirExists(own) ? own : user + sep + "Import");
    }
    for (const wxString& folder : folders) {
        const wxString path = folder + wxFileName::GetPathSeparator() + name;
        // The first file there wins; one that cannot be read is no design.
        if (wxFileName::FileExists(path))
            return openDesign(path);
    }
    return false;
}

bool dlg_zolp_vulcan::openDesign(const wxString& path)
{
    document->restorePathsRotation();
    // The paths this dialog took out of the cut go with the design.
    markedPaths.restore();
    if (document->openFile(path, false))
        return true;
    // The reader kept the design that was open: it is set up again as it was.
    setup();
    return false;
}

} // namespace trv::dialogs
