#include "dlg/dlg_contourcut.h"

#include "cut/cut.h"
#include "cut/start_check.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_jog.h"
#include "document/document_frame.h"
#include "document/path_zones.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/tool_mode.h"
#include "platform/power.h"
#include "registration/contourcut.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trv::dialogs {

namespace {

constexpr long kTextPortError = 33;
constexpr long kTextNoMarks = 68;
constexpr long kTextCut = 78;
constexpr long kTextStepTitle = 408;
constexpr long kTextNext = 414;
constexpr long kTextUnusableFrame = 1185;

// Marks larger than this both ways are centre marks (mm, exclusive).
constexpr double kCentreMarkLimit = 2.0;
// The corner marks' search size and the width of their edge strips (mm).
constexpr double kCornerMarkSize = 0.6;

constexpr long kJogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxTAB_TRAVERSAL;

// One jog step: the digit its title puts in place of "1", the instruction,
// the pictures for centre and corner marks and the OK label.
struct JogStep {
    const char* titleDigit; // null: the title keeps its "1"
    long instruction;
    const char* centrePicture;
    const char* cornerPicture;
    long okLabel;
};

constexpr JogStep kSteps[3] = {
    {nullptr, 410, "contourcut/center_right.png", "contourcut/lshape_right.png", kTextNext},
    {"2", 411, "contourcut/center_left.png", "contourcut/lshape_left.png", kTextNext},
    {"3", 417, "contourcut/center_upper.png", "contourcut/lshape_upper.png", kTextCut},
};

bool usableScale(double v)
{
    return std::isfinite(v) && v > 0.0;
}

} // namespace

dlg_contourcut::dlg_contourcut(cTrelvic* doc) : document(doc)
{
    document->rotatePathsForOutput();
    if (!prepareMarks()) {
        document->notifyUser(document->_TR(kTextNoMarks));
        cancelled = true;
        return;
    }
    cutJob = std::make_unique<cCut>(document);
    driver = cutJob->getDriver();
    // A design of marks alone (or of switched-off colours) leaves nothing
    // to cut: refused before the cutter hears anything, not after the
    // operator has jogged onto three marks. The job has told the user why.
    cutJob->setZOLP(RegistrationMode::simpleContourCut());
    if (!mayStartJobIn(*cutJob, {document->getImageRange()})) {
        cutJob.reset();
        driver = nullptr;
        cancelled = true;
        return;
    }
    // Whether the cutter answers at all, before the operator starts jogging.
    // Cancel of the wait for a network cutter ends the run untold.
    DocumentFrame* frame = document->getFrame();
    if (!connectCutter(frame ? frame->getWindow() : nullptr, document, *driver)) {
        cutJob.reset();
        driver = nullptr;
        cancelled = true;
        return;
    }
    driver->open();
    driver->initialise();
    driver->moveTo(0.0, 0.0);
    // It answers once it has taken the move: the close waits for that.
    driver->close();
    if (driver->isError()) {
        if (!driver->isRefused()) // a refusal has been told by the driver
            document->notifyUser(document->_TR(kTextPortError));
        cutJob.reset();
        driver = nullptr;
        cancelled = true;
        return;
    }
}

dlg_contourcut::~dlg_contourcut()
{
    document->restorePathsRotation();
    // Exactly what this object took out: paths the user had switched off
    // stay off, for this job and the next.
    takenOut.restore();
    document->setToolModeA(document->getToolModeA() & ~TOOL_FREE_TILES);
    clearFreeTiles();
    cutJob.reset();
}

void dlg_contourcut::clearFreeTiles()
{
    if (cTiles* tiles = document->getCurrentLayer()->getTiles())
        tiles->getFreeTiles().clear();
}

void dlg_contourcut::useDesignAsTile(const tvRange& image)
{
    if (cTiles* tiles = document->getCurrentLayer()->getTiles()) {
        tiles->getFreeTiles().clear();
        tiles->getFreeTiles().push_back(image);
    }
}

// --- Marks -------------------------------------------------------------------------------

bool dlg_contourcut::prepareMarks()
{
    document->setToolModeA(document->getToolModeA() | TOOL_FREE_TILES);
    clearFreeTiles();
    document->setFitArea(cTrelvic::hasPathStatus(document->getImagePaths(), PathPrintedRegmark));

    markSize = 0.0;
    const tvRange image = document->getImageRange();
    // Both corners on the design's minimum: a range lies on its edge lines
    // when it starts on the design's left or lower edge.
    const tvRange lowerLeft(image.min, image.min);
    double maxWidth = 0.0;
    double maxHeight = 0.0;
    const auto measure = [&](const cPath& p) {
        if (p.getNodes().empty())
            return;
        const tvRange r = document->getPathRange(p);
        if (!lowerLeft.ptOnRange(r.min))
            return;
        // std::max keeps the first argument against NaN.
        maxWidth = std::max(maxWidth, tvRange::round(r.max.x - r.min.x, 2));
        maxHeight = std::max(maxHeight, tvRange::round(r.max.y - r.min.y, 2));
    };
    for (const cPath& p : document->getImagePaths())
        if (!p.isStatus(PathPrintedRegmark))
            measure(p);
    cSelection* selection = document->getSelection();
    if (selection)
        for (const cPath& m : selection->getRegmarks())
            measure(m);

    markSize = std::max(maxWidth, maxHeight);
    if (maxWidth > kCentreMarkLimit && maxHeight > kCentreMarkLimit) {
        markType = 1;
    } else {
        markType = 0;
        markSize = kCornerMarkSize;
    }

    // The search sets the exclusion bit on every mark it takes; the record
    // takes over the bits it newly set, so that they go again exactly.
    int found = 0;
    if (selection) {
        std::vector<cPath*> clear;
        for (cPath& p : document->getImagePaths())
            if (!p.isStatus(PathAuxiliary))
                clear.push_back(&p);
        for (cPath& m : selection->getRegmarks())
            if (!m.isStatus(PathAuxiliary))
                clear.push_back(&m);
        selection->detectRegmarks(true, &found, markSize);
        for (cPath* p : clear)
            if (p->isStatus(PathAuxiliary)) {
                p->getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
                takenOut.mark(*p);
            }
    }
    if (found < 1)
        return false;

    const double s = markSize;
    const tvRange& I = image;
    if (markType == 1) {
        // The four corner squares.
        collectPathsInRanges(*document, true,
                             {tvRange(I.min, tvPoint(I.min.x + s, I.min.y + s)),
                              tvRange(tvPoint(I.max.x - s, I.min.y), tvPoint(I.max.x, I.min.y + s)),
                              tvRange(tvPoint(I.max.x - s, I.max.y - s), I.max),
                              tvRange(tvPoint(I.min.x, I.max.y - s), tvPoint(I.min.x + s, I.max.y))},
                             &takenOut);
    } else {
        // The four edge strips: bottom, top, left, right.
        collectPathsInRanges(*document, true,
                             {tvRange(I.min, tvPoint(I.max.x, I.min.y + s)),
                              tvRange(tvPoint(I.min.x, I.max.y - s), I.max),
                              tvRange(I.min, tvPoint(I.min.x + s, I.max.y)),
                              tvRange(tvPoint(I.max.x - s, I.min.y), I.max)},
                             &takenOut);
    }
    return true;
}

// --- The run -------------------------------------------------------------------------------

void dlg_contourcut::run()
{
    if (cancelled)
        return;
    platform::PowerBlocker awake(wxS("Trelvic is sending data to machine."));
    // Cancel of the wait for a network cutter ends the run untold.
    DocumentFrame* frame = document->getFrame();
    if (!connectCutter(frame ? frame->getWindow() : nullptr, document, *driver))
        return;
    driver->open();
    cutJob->loadConfig();
    const tvRange image = document->getImageRange();
    useDesignAsTile(image);
    driver->initialise();
    const double width = std::fabs(image.max.x - image.min.x);
    const double height = std::fabs(image.max.y - image.min.y);
    driver->enableLaser(1);

    tvPoint marks[3];
    if (!jogMarks(width, height, marks)) {
        endCancelled();
        return;
    }
    cutRegistered(marks, image, width);
}

bool dlg_contourcut::jogMarks(double width, double height, tvPoint marks[3])
{
    const bool centre = markType == 1;
    const double s = centre ? markSize : 0.0;
    wxString title = document->_TR(kTextStepTitle);
    title.Replace("2", "3");
    DocumentFrame* frame = document->getFrame();
    // The caller deletes a jog dialog (its close box only ends the modal
    // run): once, when the sequence ends, before the driver can go.
    auto jog = std::make_unique<dlg_jog>(frame ? frame->getWindow() : nullptr, wxID_ANY, title,
                                         frame ? frame->getDialogPosition() : wxDefaultPosition, wxDefaultSize,
                                         kJogStyle, document, driver);
    int stepMode = 0;
    for (int i = 0; i < 3; ++i) {
        const JogStep& step = kSteps[i];
        wxString stepTitle = title;
        if (step.titleDigit)
            stepTitle.Replace("1", step.titleDigit);
        jog->SetTitle(stepTitle);
        if (i == 1)
            jog->setPosition(marks[0].x, marks[0].y + height - s);
        else if (i == 2)
            jog->setPosition(marks[1].x + width - s, marks[1].y);
        wxString info = document->_TR(step.instruction);
        if (!centre)
            info.Replace("center", "corner");
        jog->setInfoText(info);
        jog->setHelpPage(centre ? wxS("simplecontourcut_centermark.htm") : wxS("simplecontourcut_lshapemark.htm"));
        jog->setImage(centre ? step.centrePicture : step.cornerPicture);
        jog->setStepmode(i == 0 ? 0 : stepMode);
        jog->setOkLabel(document->_TR(step.okLabel));
        const int result = jog->ShowModal();
        marks[i] = jog->getPosition();
        stepMode = jog->getStepmode();
        // 1 is OK; Cancel, Escape and the close box give 0, and nothing
        // else may start a cut either.
        if (result != 1)
            return false;
    }
    return true;
}

void dlg_contourcut::cutRegistered(const tvPoint marks[3], const tvRange& image, double width)
{
    if (markType == 0)
        markSize = 0.0;
    const double s = markSize;
    const contourcut geometry(s, marks[0], marks[1], marks[2], image);
    const tvPoint measured = geometry.getSize();
    const tvPoint unscaled = document->getUnscaledImageSize(false);
    const tvPoint scale(std::fabs(measured.x / unscaled.x), std::fabs(measured.y / unscaled.y));
    const double angle = geometry.getRotationAngle();
    // Marks jogged onto one spot give no frame (OK pressed again without
    // moving), nor does a size or scale of zero or infinity: such a cut
    // would spoil the print.
    const bool apart = contourcut::distance(marks[0], marks[1]) > 0.0 && contourcut::distance(marks[1], marks[2]) > 0.0;
    if (!apart || !usableScale(scale.x) || !usableScale(scale.y) || !std::isfinite(angle)) {
        endCancelled();
        document->notifyUser(document->_TR(kTextUnusableFrame));
        return;
    }
    useDesignAsTile(image);
    cutJob->setOrigin(marks[0].x - s / 2 + driver->getLaserXOffset(), marks[0].y - s / 2 + driver->getLaserYOffset());
    cutJob->setContourCutRotationOrigin(geometry.getCenterPoint());
    cutJob->setContourCutAngle(angle);
    cutJob->setContourCutScale(scale);
    cutJob->setZOLP(RegistrationMode::simpleContourCut());
    cutJob->setNumCopies(1);
    cutJob->setWeedFrame(false);
    cutJob->setWeedFrameDistance(0.0);
    cutJob->setSortPaths(true);
    cutJob->setSortXY(true);
    // A stopped or failed cut has told why and closed the port.
    if (!cutJob->cutWithProgress())
        return;

    driver->moveTo(marks[0].x + width, marks[0].y);
    // The pointer would otherwise shine on until the next job.
    driver->enableLaser(0);
    driver->pageFeed();
    cutJob->closeHeldPort();
}

void dlg_contourcut::endCancelled()
{
    driver->moveTo(0.0, 0.0);
    driver->enableLaser(0);
    driver->pageFeed();
    driver->close();
}

} // namespace trv::dialogs
