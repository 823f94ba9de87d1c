// The camera dialog's camera-offset calibration: the cutter cuts (or draws)
// a 5 mm circle at a known head position, the operator jogs the camera over
// it, and the head position at which the camera centres on the circle gives
// the offset of the camera from the knife (ZOLP_XOffset, ZOLP_YOffset, mm).
//
// Everything runs on the main thread inside the button handler or the key
// filter, through the dialog's open driver and without a cutting job.

#include "dlg/dlg_zolp_vulcan.h"

#include "camera/symbol_detector.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "widgets/gui_helper.h"
#include "widgets/window_values.h"

#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include <array>

namespace trv::dialogs {

namespace {

// The mark's geometry in units of 1/40 mm, whatever the cutter's resolution.
constexpr double kMarkUnitsPerMm = 40.0;

struct MarkPoint {
    int x, y;
};

// Circle centre C (head coordinates) against which the offset is taken.
constexpr double kCircleX = 3636 / kMarkUnitsPerMm; // 90.9
constexpr double kCircleY = 6318 / kMarkUnitsPerMm; // 157.95
// Where the head parks for the operator after each mark (mm).
constexpr double kKnifeParkX = kCircleX, kKnifeParkY = kCircleY;
constexpr double kPenParkX = 92.5, kPenParkY = 157.5;
// Where the head waits while the operator weeds the cut circle (mm).
constexpr double kWeedX = 146, kWeedY = 153;

// Vertices 0 to 16 of the 32-gon from its lowest point counter-clockwise
// to its highest; the rest mirrors them about x = 3636.
constexpr std::array<MarkPoint, 17> kHalfCircle = {{{3636, 6218},
                                                    {3656, 6220},
                                                    {3675, 6226},
                                                    {3692, 6235},
                                                    {3707, 6247},
                                                    {3719, 6262},
                                                    {3728, 6279},
                                                    {3734, 6298},
                                                    {3736, 6318},
                                                    {3734, 6338},
                                                    {3728, 6357},
                                                    {3719, 6374},
                                                    {3707, 6388},
                                                    {3692, 6401},
                                                    {3675, 6410},
                                                    {3656, 6416},
                                                    {3636, 6418}}};

// The closed circle: 33 vertices, the last back on the first.
std::array<MarkPoint, 33> circle()
{
    std::array<MarkPoint, 33> points{};
    for (size_t k = 0; k < kHalfCircle.size(); ++k)
        points[k] = kHalfCircle[k];
    for (size_t j = 1; j <= 16; ++j)
        points[16 + j] = {7272 - kHalfCircle[16 - j].x, kHalfCircle[16 - j].y};
    return points;
}

// The square the operator weeds away around the cut circle, closed.
constexpr std::array<MarkPoint, 5> kWeedSquare = {{{3466, 6145}, {3809, 6145}, {3809, 6488}, {3466, 6488}, {3466, 6145}}};

// The pen's fill of the disc: 17 vertical chords, then 17 horizontal ones,
// 0.3 mm apart in alternating directions, each drawn from first to second.
constexpr std::array<std::array<MarkPoint, 2>, 34> kPenFill = {{
    {{{3540, 6290}, {3540, 6346}}}, {{{3552, 6372}, {3552, 6264}}}, {{{3564, 6249}, {3564, 6387}}},
    {{{3576, 6398}, {3576, 6238}}}, {{{3588, 6230}, {3588, 6405}}}, {{{3600, 6411}, {3600, 6225}}},
    {{{3612, 6221}, {3612, 6415}}}, {{{3624, 6417}, {3624, 6219}}}, {{{3636, 6218}, {3636, 6418}}},
    {{{3648, 6417}, {3648, 6219}}}, {{{3660, 6221}, {3660, 6415}}}, {{{3672, 6411}, {3672, 6225}}},
    {{{3684, 6230}, {3684, 6405}}}, {{{3696, 6398}, {3696, 6238}}}, {{{3708, 6249}, {3708, 6387}}},
    {{{3720, 6372}, {3720, 6264}}}, {{{3732, 6290}, {3732, 6345}}}, {{{3608, 6414}, {3664, 6414}}},
    {{{3690, 6402}, {3582, 6402}}}, {{{3567, 6390}, {3705, 6390}}}, {{{3716, 6378}, {3556, 6378}}},
    {{{3548, 6366}, {3724, 6366}}}, {{{3729, 6354}, {3543, 6354}}}, {{{3539, 6342}, {3733, 6342}}},
    {{{3735, 6330}, {3537, 6330}}}, {{{3536, 6318}, {3736, 6318}}}, {{{3735, 6306}, {3537, 6306}}},
    {{{3539, 6294}, {3733, 6294}}}, {{{3729, 6282}, {3543, 6282}}}, {{{3548, 6270}, {3723, 6270}}},
    {{{3716, 6258}, {3556, 6258}}}, {{{3567, 6246}, {3705, 6246}}}, {{{3690, 6234}, {3582, 6234}}},
    {{{3608, 6222}, {3664, 6222}}},
}};

void toolUp(cDriver& driver, const MarkPoint& p)
{
    driver.toolUpTo(p.x / kMarkUnitsPerMm, p.y / kMarkUnitsPerMm);
}

void toolDown(cDriver& driver, const MarkPoint& p)
{
    driver.toolDownTo(p.x / kMarkUnitsPerMm, p.y / kMarkUnitsPerMm);
}

// A tool-up move to the first point, then cuts through the others.
template <typename Points>
void polyline(cDriver& driver, const Points& points)
{
    toolUp(driver, points.front());
    for (size_t i = 1; i < points.size(); ++i)
        toolDown(driver, points[i]);
}

// The calibration's messages have no parent: they stand for themselves
// above the dialog.
void tell(cGuiHelper& texts, long id)
{
    wxMessageBox(texts._TR(id), wxMessageBoxCaptionStr, wxOK);
}

} // namespace

void dlg_zolp_vulcan::startCalibration()
{
    BusyGuard guard(busy);
    if (!guard.held() || !driver)
        return;
    if (cameraPanel) {
        cameraPanel->setKeyboardJogging(false);
        cameraPanel->showCalibratingIcon(true);
    }
    calibrating = true;
    guiHelper->set(XRCID("ID_CUTCALIBRATIONCROSS"), guiHelper->_TR(TEXT_FINISH_CALIBRATION), WRITE_TEXT, false);

    headPosition = tvPoint(0, 0);
    driver->initialise();
    driver->moveTo(0, 0);
    const bool pen = usePenCalibration;
    if (pen)
        drawCalibrationMark();
    else
        cutCalibrationMark();
    if (driver->isHaiwojiaContourcut()) {
        driver->moveTo(0, 0);
        driver->pageFeed();
        driver->initialise();
    }
    const tvPoint park = pen ? tvPoint(kPenParkX, kPenParkY) : tvPoint(kKnifeParkX, kKnifeParkY);
    const tvPoint from = driver->getLastMovePoint();
    driver->moveTo(park.x, park.y);
    headMoveSent(from, park);
    headPosition = park;
    tell(*guiHelper, 547);

    if (cameraPanel)
        cameraPanel->setKeyboardJogging(true);
    if (detector)
        detector->enableDetection(true);
    focusCameraPanel();
}

void dlg_zolp_vulcan::finishCalibration()
{
    BusyGuard guard(busy);
    if (!guard.held() || !driver) {
        // The button cleared the flag before calling: nothing was finished.
        calibrating = true;
        return;
    }
    calibrating = false;
    if (cameraPanel)
        cameraPanel->showCalibratingIcon(false);
    guiHelper->set(XRCID("ID_CUTCALIBRATIONCROSS"), guiHelper->_TR(TEXT_START_CALIBRATION), WRITE_TEXT, false);

    // An Escape pressed earlier is no reason to stop this centring; one
    // pressed during it is.
    cancelled = false;
    if (detector)
        detector->enableDetection(true);
    int result = 0;
    // Not settling on the circle is told below, with what it means here.
    centreOnMark(headPosition, result, false);
    if (detector)
        detector->enableDetection(true);

    if (result != 2) {
        // Storing the offset of wherever the head stands would put every
        // later camera cut beside the print: keep the old one, say so, and
        // let the operator jog and press Enter again.
        calibrating = true;
        if (cameraPanel) {
            cameraPanel->showCalibratingIcon(true);
            cameraPanel->setKeyboardJogging(true);
        }
        if (detector)
            detector->enableDetection(true);
        guiHelper->set(XRCID("ID_CUTCALIBRATIONCROSS"), guiHelper->_TR(TEXT_FINISH_CALIBRATION), WRITE_TEXT, false);
        tell(*guiHelper, TEXT_CIRCLE_NOT_CENTRED);
        focusCameraPanel();
        return;
    }

    // A coordinate of exactly 0 is a head that was never placed.
    if (headPosition.x != 0 && headPosition.y != 0)
        cameraOffset = tvPoint(kCircleX - headPosition.x, kCircleY - headPosition.y);
    storeCameraOffset();
    showLength("ID_CAMERAOFFSETX", cameraOffset.x);
    showLength("ID_CAMERAOFFSETY", cameraOffset.y);

    driver->moveTo(0, 0);
    driver->pageFeed();
    headPosition = tvPoint(0, 0);
    tell(*guiHelper, 549);
    focusCameraPanel();
}

void dlg_zolp_vulcan::cutCalibrationMark()
{
    if (!driver)
        return;
    driver->initialise();
    const auto round = circle();
    polyline(*driver, round);
    polyline(*driver, kWeedSquare);
    driver->moveTo(kWeedX, kWeedY);
    if (driver->isHaiwojiaContourcut()) {
        driver->pageFeed();
        tell(*guiHelper, 550);
        driver->initialise();
        driver->moveTo(-kWeedX, -kWeedY);
        driver->pageFeed();
        driver->initialise();
    } else {
        tell(*guiHelper, 550);
    }
}

void dlg_zolp_vulcan::drawCalibrationMark()
{
    if (!driver)
        return;
    driver->initialise();
    for (const auto& chord : kPenFill) {
        toolUp(*driver, chord[0]);
        toolDown(*driver, chord[1]);
    }
    polyline(*driver, circle());
}

} // namespace trv::dialogs
