// The camera dialog's settings notebook: the layout from res.pkg, the camera
// keys of config.xml, and what the controls do.

#include "dlg/dlg_zolp_vulcan.h"

#include "help/help_panel.h"
#include "camera/symbol_detector.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "dlg/dlg_values.h"
#include "document/config_file.h"
#include "document/length_text.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "widgets/gui_helper.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace trv::dialogs {

// clang-format off
wxBEGIN_EVENT_TABLE(dlg_zolp_vulcan, wxDialog)
    EVT_CLOSE(dlg_zolp_vulcan::OnClose)
    EVT_BUTTON(wxID_OK, dlg_zolp_vulcan::OnCommand)
    EVT_BUTTON(XRCID("ID_DETECTCENTER"), dlg_zolp_vulcan::OnCommand)
    EVT_BUTTON(XRCID("ID_STARTCUT"), dlg_zolp_vulcan::OnCommand)
    EVT_CHOICE(XRCID("ID_CAMROTATION"), dlg_zolp_vulcan::OnChoice)
    EVT_CHOICE(XRCID("ID_CAMMIRROR"), dlg_zolp_vulcan::OnChoice)
    EVT_CHOICE(XRCID("ID_CAMERA"), dlg_zolp_vulcan::OnChoice)
    EVT_CHECKBOX(XRCID("ID_CAMSWAPXY"), dlg_zolp_vulcan::OnCommand)
    EVT_CHECKBOX(XRCID("ID_INVCAMX"), dlg_zolp_vulcan::OnCommand)
    EVT_CHECKBOX(XRCID("ID_INVCAMY"), dlg_zolp_vulcan::OnCommand)
    EVT_CHECKBOX(XRCID("ID_USESHEET"), dlg_zolp_vulcan::OnCommand)
    EVT_CHECKBOX(XRCID("ID_USEPENCALIBRATION"), dlg_zolp_vulcan::OnCommand)
    EVT_COMMAND_SCROLL(XRCID("ID_CIRCLETOLERANCE"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_BWTHRESHOLD"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_BRIGHTNESS"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_CONTRAST"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_MARKMINRADIUS"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_MARKMAXRADIUS"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_CAMERABRIGHTNESS"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_CUTTERBRIGHTNESS"), dlg_zolp_vulcan::OnScroll)
    EVT_COMMAND_SCROLL(XRCID("ID_VACUUMSUCTION"), dlg_zolp_vulcan::OnScroll)
    EVT_CHECKBOX(XRCID("ID_SHOWTHRESHOLD"), dlg_zolp_vulcan::OnCommand)
    EVT_BUTTON(XRCID("ID_CUTCALIBRATIONCROSS"), dlg_zolp_vulcan::OnCommand)
    EVT_BUTTON(XRCID("ID_CAMERAADDRESS"), dlg_zolp_vulcan::OnCommand)
    EVT_NOTEBOOK_PAGE_CHANGED(XRCID("ID_ZOLPNOTEBOOK"), dlg_zolp_vulcan::OnNotebookPageChanged)
    EVT_TIMER(dlg_zolp_vulcan::ID_JOGTIMER, dlg_zolp_vulcan::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// This text is both what the user sees and the key the code works with: initControls appends it,
// SetStringSelection looks it up and OnChoice compares the event's string with it. It must stay
// the same in every place, so it is not put through _TR like the other entries.
const wxString kIpCam = "IP Cam";
// Longer stored camera addresses are refused (no camera address is that long).
constexpr size_t kMaxAddress = 1024;
// Width (px) of a text that breaks into lines in the settings pane.
constexpr int kMessageWidth = dlg_zolp_vulcan::settingsPaneWidth - 30;

// A stored value read strictly: a whole number in [lo, hi], else the default.
int readInt(xml& store, const wxString& key, int fallback, int lo, int hi)
{
    // The number is parsed as a long and checked against the range before the narrowing cast, so
    // the cast cannot change the value.
    const wxString text = store.getValue(key).Strip(wxString::both);
    long v = 0;
    // ToLong succeeds only if the whole text is a number, so "12px" gives the default. A number
    // out of range is replaced, not clamped: with a range of 0 to 255 and a default of 127, a
    // stored "300" becomes 127, not 255.
    if (text.empty() || !text.ToLong(&v) || v < lo || v > hi)
        return fallback;
    return static_cast<int>(v);
}

// A stored length refused: the field it belongs to, what was stored and
// what is used instead (mm).
struct RefusedLength {
    // The control's XRC name, which fieldName turns into the caption for the message. Only the
    // pointer is kept, so it has to be a string literal or something else that outlives the list.
    const char* field;
    double stored;
    double used;
};

// A stored length (mm) of the field: finite, else the default. One longer
// than limit either way is no length the cutter can take: the default, and
// it goes into refused.
double readLength(xml& store, const wxString& key, const char* field, double fallback, double limit,
                  std::vector<RefusedLength>& refused)
{
    // ToCDouble expects a decimal point whatever the user's locale is, so a config file reads the
    // same under every language. The isfinite test catches texts such as "nan" or "inf" that may
    // parse as numbers. These defaults are taken silently; only a length beyond the limit is
    // reported.
    const wxString text = store.getValue(key).Strip(wxString::both);
    double v = 0;
    if (text.empty() || !text.ToCDouble(&v) || !std::isfinite(v))
        return fallback;
    // The magnitude is compared, since camera offsets may be negative, and the limit itself is
    // still accepted. With a limit of 600, "-600" is used, while "-700" is listed as refused and
    // the default is returned.
    if (std::fabs(v) > limit) {
        refused.push_back({field, v, fallback});
        return fallback;
    }
    return v;
}

// Any whole number other than 0 counts as set, so "1" and "-2" are both true. Text that is no
// number, the word "true" included, gives the default.
bool readFlag(xml& store, const wxString& key, bool fallback)
{
    const wxString text = store.getValue(key).Strip(wxString::both);
    long v = 0;
    if (text.empty() || !text.ToLong(&v))
        return fallback;
    return v != 0;
}

// Opens config.xml and goes to its Config element; an unusable file is kept
// aside (config.xml.bak) and the user told, and an empty store is used.
void openConfig(xml& store)
{
    // The callback shows whatever text the check passes to it, so the message box comes up before
    // the file is opened.
    const wxString path = cConfigFile::getPath();
    const cConfigFile::State state = cConfigFile::check(path, [](const wxString& text) {
        wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    });
    // The order of the tests matters: a file judged neither usable nor missing is never opened. A
    // missing one still goes to open, and a new Config root is made if that fails or leaves no
    // current node. Callers can therefore read and set keys without checking for failure.
    if ((state != cConfigFile::State::Usable && state != cConfigFile::State::Missing) || !store.open(path)
        || !store.getCurrentNode())
        store.setRoot("Config");
    store.getRoot();
    store.traverse("Config");
}

// Finds a control of the dialog by its XRC name. The result is null if there is no such control or
// if it is of another class, for instance when the settings page could not be loaded, so callers
// test it before use.
template <typename T>
T* control(wxWindow* dialog, const char* name)
{
    return dynamic_cast<T*>(dialog->FindWindow(XRCID(name)));
}

} // namespace

// Loads the settings pane, then puts the program's own texts over those of the layout. It returns
// null, after telling the user, if no pane could be made. Only texts and the mirror entries are
// set here; initControls supplies the values later.
wxWindow* dlg_zolp_vulcan::createSettingsPage(wxWindow* parent)
{
    // The part after "#zip:" is wxWidgets' virtual file system notation for an entry inside an
    // archive. It can only be resolved once a zip file system handler has been registered.
    const wxString path = xml::getResDir() + wxFILE_SEP_PATH + "res.pkg#zip:gui/dlg_zolpsetup.xrc";
    wxXmlResource* resources = wxXmlResource::Get();
    resources->InitAllHandlers();
    if (!resources->Load(path))
        wxMessageBox("Failed to load gui", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    // The panel is built before Unload, because LoadPanel needs the resource while the finished
    // window does not. A failed Load does not end the method: the null test below decides whether
    // there is a pane.
    wxPanel* panel = resources->LoadPanel(parent, "ID_SETUPZOLP");
    // Loaded afresh for every dialog: the package may have been replaced.
    resources->Unload(path);
    if (!panel) {
        wxMessageBox("Failed to load pane", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return nullptr;
    }

    // Pages 0, 1 and 2 take texts 504, 505 and 506. The second bound keeps a layout with fewer
    // pages from being indexed past its end.
    if (auto* book = dynamic_cast<wxNotebook*>(panel->FindWindow(XRCID("ID_ZOLPNOTEBOOK")))) {
        for (size_t page = 0; page < 3 && page < book->GetPageCount(); ++page)
            book->SetPageText(page, guiHelper->_TR(504 + static_cast<long>(page)));
    }
    // This helper and the next pass over names the layout does not contain, so a control removed
    // from the layout loses its text without stopping the rest of the pane from loading.
    auto label = [&](const char* name, long text) {
        if (wxWindow* w = panel->FindWindow(XRCID(name)))
            w->SetLabel(guiHelper->_TR(text));
    };
    auto tip = [&](const char* name, long text) {
        if (wxWindow* w = panel->FindWindow(XRCID(name)))
            w->SetToolTip(guiHelper->_TR(text));
    };
    // The slider captions stand where pictures would: they show their texts.
    for (auto [name, text] : {std::pair{"ID_BMP_BRIGHTNESS", 509L}, {"ID_BMP_CONTRAST", 510L},
                              {"ID_BMP_THRESHOLD", 515L}, {"ID_BMP_CIRCLETOLERANCE", 516L},
                              {"ID_BMP_MINRADIUS", 517L}, {"ID_BMP_MAXRADIUS", 518L}})
        if (auto* caption = dynamic_cast<wxStaticText*>(panel->FindWindow(XRCID(name))))
            caption->SetLabel(guiHelper->_TR(text));
    label("ID_CAMERASTATIC", 507);
    tip("ID_BITMAPBUTTON", 508);
    for (const char* name : {"ID_BMP_BRIGHTNESS", "ID_BRIGHTNESS"})
        tip(name, 509);
    for (const char* name : {"ID_BMP_CONTRAST", "ID_CONTRAST"})
        tip(name, 510);
    label("ID_SHOWTHRESHOLD", 514);
    for (const char* name : {"ID_BMP_THRESHOLD", "ID_BWTHRESHOLD"})
        tip(name, 515);
    for (const char* name : {"ID_BMP_CIRCLETOLERANCE", "ID_BMP_CIRCLETOLERANCE2", "ID_CIRCLETOLERANCE"})
        tip(name, 516);
    for (const char* name : {"ID_BMP_MINRADIUS", "ID_MARKMINRADIUS"})
        tip(name, 517);
    for (const char* name : {"ID_BMP_MAXRADIUS", "ID_MARKMAXRADIUS"})
        tip(name, 518);
    label("ID_DETECTCENTER", 519);
    label("ID_STARTCUT", 520);
    if (auto* instructions = dynamic_cast<wxStaticText*>(panel->FindWindow(XRCID("ID_CALIBRATIONMSG")))) {
        // A label set after loading loses the layout's wrapping: wrap it
        // again to the fixed width of the settings pane.
        instructions->SetLabel(guiHelper->_TR(521));
        instructions->Wrap(kMessageWidth);
    }
    label("ID_USEPENCALIBRATION", 522);
    tip("ID_USEPENCALIBRATION", 523);
    label("ID_CUTCALIBRATIONCROSS", 524);
    label("ID_CAMERAOFFSETSTAT", 525);
    label("ID_XOFFSETSTAT", 526);
    label("ID_YOFFSETSTAT", 527);
    label("ID_DISTANCESSTAT", 528);
    label("ID_DISTANCECOPIESSTAT", 529);
    label("ID_DISTANCEQRSTAT", 530);
    label("ID_COPIESSTAT", 531);
    label("ID_XCOPIESSTAT", 532);
    label("ID_YCOPIESSTAT", 533);
    tip("ID_XCOPIES", 534);
    tip("ID_YCOPIES", 535);
    label("ID_OPTIONSSTAT", 536);
    label("ID_SCANFORQR", 537);
    tip("ID_SCANFORQR", 538);
    label("ID_USESHEET", 539);
    tip("ID_USESHEET", 540);
    // The order of these entries carries meaning: the selected index, 0 to 2, is what goes to
    // setMirror and what is stored as ZOLP_CamMirror. Reordering them would change what an already
    // stored setting selects.
    if (auto* mirror = dynamic_cast<wxChoice*>(panel->FindWindow(XRCID("ID_CAMMIRROR")))) {
        mirror->Clear();
        for (long text : {511L, 512L, 513L})
            mirror->Append(guiHelper->_TR(text));
    }
    return panel;
}

// Applies a rotation index to both the picture and the detector's axes. The range test protects
// the table lookup and also stops a choice without a selection, which reports -1. The panel is
// given the index before that test.
void dlg_zolp_vulcan::applyRotation(int rotation)
{
    if (cameraPanel)
        cameraPanel->setRotation(rotation);
    if (!detector || rotation < 0 || rotation > 3)
        return;
    // The columns are swap axes, negate X and negate Y. Row 1 swaps and negates Y, row 3 swaps and
    // negates X, and row 2 negates both without a swap, which makes the rows quarter turns. For
    // example, rotation 3 gives swap true, X negated, Y unchanged.
    static constexpr bool flags[4][3] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    detector->setSwapAxis(flags[rotation][0]);
    detector->setNegativeX(flags[rotation][1]);
    detector->setNegativeY(flags[rotation][2]);
}

// Reads the camera keys from the config once and passes each value on twice, to its control and to
// the detector or panel, because setting a wxWidgets control from code does not run the handlers
// that would otherwise forward it. Nothing is written back here, so a refused value stays in the
// file until a later save.
void dlg_zolp_vulcan::initControls()
{
    xml store;
    openConfig(store);

    auto* camera = control<wxChoice>(this, "ID_CAMERA");
    if (camera) {
        camera->Clear();
        // Local cameras are numbered from 1 for the user but indexed from 0. With cameraCount at 2
        // the entries 0 and 1 are local cameras and entry 2 is the network camera, so that entry's
        // index moves with the number of cameras.
        for (int i = 0; i < cameraCount; ++i)
            camera->Append(wxString::Format("%s %d", document->_TR(38), i + 1));
        camera->Append(kIpCam);
    }
    streamAddress.clear();
    // The upper limit of 1000 is only a coarse check; the index is compared with the real number
    // of entries once the list has been filled.
    int index = readInt(store, "ZOLP_Camera", 0, 0, 1000);
    streamAddress = store.getValue("ZOLP_StreamCamera");
    // The word "CLEAR" counts as no address. An address of exactly kMaxAddress characters still
    // passes, which matches the length askStreamAddress cuts its input to.
    if (streamAddress == "CLEAR" || streamAddress.length() > kMaxAddress)
        streamAddress.clear();
    if (camera) {
        // An index without an entry opens the first entry.
        if (index >= static_cast<int>(camera->GetCount()))
            index = 0;
        camera->SetSelection(index);
        // A stored address outranks the stored index: the choice moves to the network entry
        // whatever ZOLP_Camera says, and the camera is opened by address with index 0.
        if (!streamAddress.empty())
            camera->SetStringSelection(kIpCam);
    }
    if (cameraPanel) {
        cameraPanel->openCamera(streamAddress.empty() ? index : 0, streamAddress);
        if (detector && !detector->isCameraReady()) {
            // The key has the same form that tellIfNotOpened compares, the index as text or the
            // address. Choosing the same camera again while it still fails therefore brings no
            // second message.
            cameraToldFor = streamAddress.empty() ? wxString::Format("%d", index) : streamAddress;
            wxMessageBox(document->_TR(TEXT_CAMERA_NOT_OPENED), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        }
    }

    const int rotation = readInt(store, "ZOLP_CamRotation", 0, 0, 3);
    if (auto* c = control<wxChoice>(this, "ID_CAMROTATION"))
        c->SetSelection(rotation);
    // SetSelection raises no choice event, so OnChoice does not run and the rotation has to be
    // applied here.
    applyRotation(rotation);
    const int mirror = readInt(store, "ZOLP_CamMirror", 0, 0, 2);
    if (auto* c = control<wxChoice>(this, "ID_CAMMIRROR"))
        c->SetSelection(mirror);
    if (cameraPanel)
        cameraPanel->setMirror(mirror);

    auto slider = [&](const char* name, int value) {
        if (auto* s = control<wxSlider>(this, name))
            s->SetValue(value);
    };
    const int brightness = readInt(store, "ZOLP_CamBrightness", 1, -1000, 1000);
    // Contrast is kept in hundredths, in the file as on the slider: the default 64 reaches the
    // detector as 0.64. OnScroll divides in the same way, and both places must agree.
    const int contrast = readInt(store, "ZOLP_CamContrast", 64, 0, 1000);
    const int threshold = readInt(store, "ZOLP_BWThreshold", 127, 0, 255);
    // The full int range is allowed so that any whole number counts, with everything but 0 meaning
    // on.
    const bool showThreshold = readInt(store, "ZOLP_ShowThreshold", 0, INT_MIN, INT_MAX) != 0;
    const int minRadius = readInt(store, "ZOLP_MarkMinRadius", 32, 0, 10000);
    const int maxRadius = readInt(store, "ZOLP_MarkMaxRadius", 200, 0, 10000);
    const int tolerance = readInt(store, "ZOLP_CircleTolerance", 85, 0, 100);
    slider("ID_BRIGHTNESS", brightness);
    slider("ID_CONTRAST", contrast);
    slider("ID_BWTHRESHOLD", threshold);
    if (auto* box = control<wxCheckBox>(this, "ID_SHOWTHRESHOLD"))
        box->SetValue(showThreshold);
    slider("ID_MARKMINRADIUS", minRadius);
    slider("ID_MARKMAXRADIUS", maxRadius);
    slider("ID_CIRCLETOLERANCE", tolerance);
    if (detector) {
        detector->setBrightness(brightness);
        detector->setContrast(contrast / 100.0);
        detector->setThreshold(threshold);
        detector->enableContourScreen(showThreshold);
        detector->setMinRadius(minRadius);
        detector->setMaxRadius(maxRadius);
        detector->setCircleTolerance(tolerance);
    }

    helpPageShown = false;
    // The limit is worked out once, so the stored lengths are all measured against the same media
    // and the messages below can name that value.
    const double limit = lengthLimit();
    std::vector<RefusedLength> refused;
    copiesDistance = readLength(store, "ZOLP_CopiesDistance", "ID_COPIESDISTANCE", 30.0, limit, refused);
    qrCodeDistance = readLength(store, "ZOLP_QRCodeDistance", "ID_QRDISTANCE", 5.0, limit, refused);
    scanQRCode = readFlag(store, "ZOLP_ScanQRCode", true);
    useSheet = readFlag(store, "ZOLP_UseSheet", true);
    usePenCalibration = readFlag(store, "ZOLP_UsePenCalibration", false);
    cameraOffset = tvPoint(readLength(store, "ZOLP_XOffset", "ID_CAMERAOFFSETX", 0, limit, refused),
                           readLength(store, "ZOLP_YOffset", "ID_CAMERAOFFSETY", 0, limit, refused));
    // The fields are filled before the messages about refused lengths appear, so the user already
    // sees the replacement values behind the message boxes.
    writeFields();
    guiHelper->enable(XRCID("ID_XCOPIES"), !useSheet);
    guiHelper->enable(XRCID("ID_YCOPIES"), !useSheet);
    // A stored length the cutter cannot take (a slip typed before, a file
    // edited by hand) is not used, and not without a word.
    for (const RefusedLength& r : refused)
        wxMessageBox(wxString::Format(document->_TR(TEXT_STORED_LENGTH_REFUSED), fieldName(r.field),
                                      lengthText(*document, r.stored), lengthText(*document, limit),
                                      lengthText(*document, r.used)),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
    store.close();
}

double dlg_zolp_vulcan::lengthLimit() const
{
    // The camera rides on the carriage beside the knife, and the copies and
    // their codes lie side by side across the media as well as along it: no
    // offset or distance the cutter can take is longer than the media is
    // wide. Without a usable media size only finite lengths are asked for.
    const tvPoint media = document->getRollSize();
    // The smaller side is taken, so it does not matter which coordinate runs along the media: 600
    // by 5000 and 5000 by 600 both give 600.
    const double width = std::min(media.x, media.y);
    // A width that is zero, negative or not finite gives the largest double. No finite length
    // exceeds that, so the comparisons in readLength and saveConfig need no special case for
    // unknown media.
    return width > 0 && std::isfinite(width) ? width : std::numeric_limits<double>::max();
}

// Builds the name used in messages from the same texts that caption the fields in the pane. An
// offset joins the group caption 525 with 526 for X or 527 for Y. Any name other than the offsets
// and ID_COPIESDISTANCE gets the caption of the QR distance, so a new length field needs its own
// case here.
wxString dlg_zolp_vulcan::fieldName(const char* field) const
{
    const wxString name(field);
    if (name == "ID_CAMERAOFFSETX" || name == "ID_CAMERAOFFSETY")
        return guiHelper->_TR(525) + " " + guiHelper->_TR(name == "ID_CAMERAOFFSETX" ? 526 : 527);
    return guiHelper->_TR(name == "ID_COPIESDISTANCE" ? 529 : 530);
}

// The lengths and flags of the fields into their controls.
void dlg_zolp_vulcan::writeFields()
{
    // The lengths go through showLength rather than straight to the controls, so that what each
    // field shows is remembered along with its exact value. The copy counts are not written here;
    // OnNotebookPageChanged does that itself.
    showLength("ID_CAMERAOFFSETX", cameraOffset.x);
    showLength("ID_CAMERAOFFSETY", cameraOffset.y);
    showLength("ID_COPIESDISTANCE", copiesDistance);
    showLength("ID_QRDISTANCE", qrCodeDistance);
    auto box = [&](const char* name, bool on) {
        if (auto* b = control<wxCheckBox>(this, name))
            b->SetValue(on);
    };
    box("ID_SCANFORQR", scanQRCode);
    box("ID_USESHEET", useSheet);
    box("ID_USEPENCALIBRATION", usePenCalibration);
}

// Writes a length and then reads the field back, because the shown text may be rounded or in
// another unit. The exact millimetres are remembered together with that reading, and saveConfig
// passes its own reading to shownDistances.kept to look for the length behind it. Writing a length
// past this method would leave that pair out of date.
void dlg_zolp_vulcan::showLength(const char* name, double mm)
{
    guiHelper->set(XRCID(name), mm, WRITE_LENGTH, true);
    if (FindWindow(XRCID(name)))
        shownDistances.remember(XRCID(name), mm, guiHelper->get(XRCID(name), READ_REAL, true).As<double>());
}

// Takes the controls into the members and the config file. The file is read again first and only
// the camera keys are replaced, so other settings in it are carried over. A refused length does
// not stop the save: its previous value is stored with the rest, and the result is false so that
// the caller can hold back.
bool dlg_zolp_vulcan::saveConfig()
{
    xml store;
    openConfig(store);
    // A choice with nothing selected stores -1, which lies outside the ranges readInt is given and
    // so turns into the default on the next load.
    auto choice = [&](const char* name) {
        auto* c = control<wxChoice>(this, name);
        return c ? c->GetSelection() : 0;
    };
    auto slider = [&](const char* name) {
        auto* s = control<wxSlider>(this, name);
        return s ? s->GetValue() : 0;
    };
    auto checked = [&](const char* name, bool fallback) {
        auto* b = control<wxCheckBox>(this, name);
        return b ? b->GetValue() : fallback;
    };
    // A typed length the cutter cannot take is refused where it was typed:
    // the field shows the length kept again, and the user is told why.
    const double limit = lengthLimit();
    // Refusals are gathered here and shown in a single message after the file has been saved and
    // closed, instead of one box per field.
    wxString refusals;
    // Returns the length to keep for a field. The checks build on each other: the control must
    // exist, its text must be a number, the number must be finite, and its size must be within the
    // limit. Whenever one fails the fallback is returned, which is the member's current value.
    auto length = [&](const char* name, double fallback) {
        if (!FindWindow(XRCID(name)))
            return fallback;
        if (!isTypedNumber(*document, XRCID(name))) {
            // The typed text is fetched before the next line overwrites the field, since the
            // message has to quote it.
            const wxString typed = guiHelper->get(XRCID(name), READ_TEXT, false).As<wxString>();
            guiHelper->set(XRCID(name), fallback, WRITE_LENGTH, true);
            if (!refusals.empty())
                refusals += "\n\n";
            refusals += notANumberText(*document, typed);
            return fallback;
        }
        // This reading uses the same mode and unit flag as the one in showLength. The two must
        // match, or kept would compare numbers in different units.
        const double v = guiHelper->get(XRCID(name), READ_REAL, true).As<double>();
        if (!std::isfinite(v))
            return fallback;
        const double typed = shownDistances.kept(XRCID(name), v);
        if (std::fabs(typed) <= limit)
            return typed;
        guiHelper->set(XRCID(name), fallback, WRITE_LENGTH, true);
        if (!refusals.empty())
            refusals += "\n\n";
        refusals += wxString::Format(document->_TR(TEXT_TYPED_LENGTH_REFUSED), fieldName(name),
                                     lengthText(*document, typed), lengthText(*document, limit),
                                     lengthText(*document, fallback));
        return fallback;
    };
    store.set("ZOLP_Camera", choice("ID_CAMERA"));
    store.set("ZOLP_StreamCamera", streamAddress);
    store.set("ZOLP_CamRotation", choice("ID_CAMROTATION"));
    store.set("ZOLP_CamMirror", choice("ID_CAMMIRROR"));
    store.set("ZOLP_CamBrightness", slider("ID_BRIGHTNESS"));
    // The raw slider position is stored, in hundredths and without a division, which is the form
    // initControls reads.
    store.set("ZOLP_CamContrast", slider("ID_CONTRAST"));
    store.set("ZOLP_BWThreshold", slider("ID_BWTHRESHOLD"));
    store.set("ZOLP_ShowThreshold", checked("ID_SHOWTHRESHOLD", false) ? 1 : 0);
    store.set("ZOLP_MarkMinRadius", slider("ID_MARKMINRADIUS"));
    store.set("ZOLP_MarkMaxRadius", slider("ID_MARKMAXRADIUS"));
    store.set("ZOLP_CircleTolerance", slider("ID_CIRCLETOLERANCE"));
    // The member is both the fallback and the target: a refused entry assigns the old value back
    // to itself, and the store calls below then write the members rather than the raw fields.
    copiesDistance = length("ID_COPIESDISTANCE", copiesDistance);
    qrCodeDistance = length("ID_QRDISTANCE", qrCodeDistance);
    scanQRCode = checked("ID_SCANFORQR", scanQRCode);
    useSheet = checked("ID_USESHEET", useSheet);
    usePenCalibration = checked("ID_USEPENCALIBRATION", usePenCalibration);
    store.set("ZOLP_CopiesDistance", copiesDistance);
    store.set("ZOLP_QRCodeDistance", qrCodeDistance);
    store.set("ZOLP_ScanQRCode", scanQRCode);
    store.set("ZOLP_UseSheet", useSheet);
    store.set("ZOLP_UsePenCalibration", usePenCalibration);
    cameraOffset = tvPoint(length("ID_CAMERAOFFSETX", cameraOffset.x), length("ID_CAMERAOFFSETY", cameraOffset.y));
    store.set("ZOLP_XOffset", cameraOffset.x);
    store.set("ZOLP_YOffset", cameraOffset.y);
    cConfigFile::save(store, cConfigFile::getPath());
    store.close();
    if (refusals.empty())
        return true;
    // The dialog serves as parent only if its native window exists; otherwise the message box
    // stands on its own.
    wxMessageBox(refusals, wxMessageBoxCaptionStr, wxOK | wxCENTRE, GetHandle() ? this : nullptr);
    return false;
}

// Writes the two offset keys and nothing else, so a finished calibration is kept at once without
// also saving slider or field changes the user has not yet committed.
void dlg_zolp_vulcan::storeCameraOffset()
{
    xml store;
    openConfig(store);
    store.set("ZOLP_XOffset", cameraOffset.x);
    store.set("ZOLP_YOffset", cameraOffset.y);
    cConfigFile::save(store, cConfigFile::getPath());
    store.close();
}

// Reads the copy counts and then saves all settings. A false result has two meanings: with a bad
// count nothing was changed or stored, while with a refused length the new counts are already in
// the members and the file has been written.
bool dlg_zolp_vulcan::readCopies()
{
    // A count that is no whole number is refused with the reason: the run
    // does not start and nothing is saved.
    if (!holdNumbers(*document, {XRCID("ID_XCOPIES"), XRCID("ID_YCOPIES")}, TypedKind::Whole))
        return false;
    copiesX = guiHelper->get(XRCID("ID_XCOPIES"), READ_WHOLE, false).As<long>();
    copiesY = guiHelper->get(XRCID("ID_YCOPIES"), READ_WHOLE, false).As<long>();
    return saveConfig();
}

void dlg_zolp_vulcan::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == XRCID("ID_STARTCUT")) {
        startRegistration();
        return;
    }
    if (id == XRCID("ID_CUTCALIBRATIONCROSS")) {
        // One button both starts and finishes the calibration, and this flag decides which. It is
        // cleared before the call; finishCalibration sets it again if it could not run or the
        // circle was not centred, so the next press tries to finish again instead of cutting a new
        // mark.
        if (calibrating) {
            calibrating = false;
            finishCalibration();
            focusCameraPanel();
            return;
        }
        startCalibration();
    } else if (id == XRCID("ID_USESHEET")) {
        // The member follows the box at once, because writeFields would otherwise put the old
        // state back. The copy fields can be edited only while the sheet is not used, as in
        // initControls.
        useSheet = event.IsChecked();
        guiHelper->enable(XRCID("ID_XCOPIES"), !useSheet);
        guiHelper->enable(XRCID("ID_YCOPIES"), !useSheet);
    } else if (id == XRCID("ID_USEPENCALIBRATION")) {
        usePenCalibration = event.IsChecked();
    } else if (id == XRCID("ID_SHOWTHRESHOLD")) {
        if (detector)
            detector->enableContourScreen(event.IsChecked());
    } else if (id == XRCID("ID_DETECTCENTER")) {
        detectCentre();
    } else if (id == XRCID("ID_CAMERAADDRESS")) {
        // Whatever the choice shows (it raises no event for the entry it
        // already holds): the network camera at the address given, also
        // again, which brings back a camera that dropped. An attempt asked
        // for is always answered.
        liveView = false;
        // Forgetting the last reported choice makes tellIfNotOpened speak again even if the same
        // address fails a second time.
        cameraToldFor.clear();
        // The choice moves to the network entry only after OK; on Cancel it stays on the camera in
        // use. SetStringSelection raises no event, so OnChoice does not ask for the address a
        // second time.
        if (askStreamAddress(streamAddress)) {
            if (auto* camera = control<wxChoice>(this, "ID_CAMERA"))
                camera->SetStringSelection(kIpCam);
        }
        liveView = true;
    }
    focusCameraPanel();
}

void dlg_zolp_vulcan::OnChoice(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == XRCID("ID_CAMROTATION")) {
        const int rotation = event.GetSelection();
        applyRotation(rotation);
        // A rotation is stored immediately, whereas the mirror and camera choices wait for
        // saveConfig. Reading the file afresh means that only this one key changes.
        xml store;
        openConfig(store);
        store.set("ZOLP_CamRotation", rotation);
        cConfigFile::save(store, cConfigFile::getPath());
        store.close();
    } else if (id == XRCID("ID_CAMMIRROR")) {
        if (cameraPanel)
            cameraPanel->setMirror(event.GetSelection());
    } else if (id == XRCID("ID_CAMERA")) {
        // Live view stays off until the new camera has been dealt with and is switched on again on
        // every path through this branch, also when the address dialog is cancelled.
        liveView = false;
        sleep(500);
        if (event.GetString() == kIpCam) {
            askStreamAddress(wxString());
        } else {
            if (cameraPanel) {
                cameraPanel->openCamera(event.GetSelection(), wxString());
                tellIfNotOpened(wxString::Format("%d", event.GetSelection()));
            }
            // The address must go when a local camera is chosen: initControls prefers a stored
            // address to the index and would open the network camera again next time.
            streamAddress.clear();
        }
        liveView = true;
    }
    focusCameraPanel();
}

// Asks for an address and opens that camera. True means the user pressed OK, not that the camera
// opened; tellIfNotOpened reports a failure. The caller may pass streamAddress itself as shown, so
// shown must not be read after the assignment below.
bool dlg_zolp_vulcan::askStreamAddress(const wxString& shown)
{
    wxTextEntryDialog ask(this, "Enter address for camera", "IP Camera Setup", shown, wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK)
        return false;
    // The cut keeps the address within the length initControls accepts; a longer one would be
    // saved and then dropped on the next load.
    streamAddress = ask.GetValue().Left(kMaxAddress);
    if (detector) {
        detector->openCamera(0, streamAddress);
        tellIfNotOpened(streamAddress);
    }
    return true;
}

// Reports a camera that is not ready, once for each choice in a row. Success clears the memory, so
// if the same camera fails again later the user is told again.
void dlg_zolp_vulcan::tellIfNotOpened(const wxString& chosen)
{
    if (!detector)
        return;
    if (detector->isCameraReady()) {
        cameraToldFor.clear();
    } else if (chosen != cameraToldFor) {
        // Told once per choice: the dialog does not nag while it stays.
        cameraToldFor = chosen;
        // The choice is remembered before this box opens, because a modal box keeps handling
        // events and a handler that came back here meanwhile would otherwise open a second one.
        wxMessageBox(document->_TR(TEXT_CAMERA_NOT_OPENED), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
    }
}

// Passes a slider's position to the detector while it is being dragged, so the picture follows.
// Nothing is stored here; saveConfig reads the positions from the sliders themselves.
void dlg_zolp_vulcan::OnScroll(wxScrollEvent& event)
{
    if (!detector)
        return;
    const int id = event.GetId();
    const int v = event.GetPosition();
    if (id == XRCID("ID_BWTHRESHOLD"))
        detector->setThreshold(v);
    else if (id == XRCID("ID_BRIGHTNESS"))
        detector->setBrightness(v);
    else if (id == XRCID("ID_CONTRAST"))
        detector->setContrast(v / 100.0);
    else if (id == XRCID("ID_MARKMINRADIUS"))
        detector->setMinRadius(v);
    else if (id == XRCID("ID_MARKMAXRADIUS"))
        detector->setMaxRadius(v);
    else if (id == XRCID("ID_CIRCLETOLERANCE"))
        detector->setCircleTolerance(v);
    focusCameraPanel();
}

void dlg_zolp_vulcan::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    const wxString base = helpBase();
    auto* help = dynamic_cast<HelpPanel*>(FindWindow(HelpPanel::ID_PANEL));
    const int page = event.GetSelection();
    // The first page counts as no help page, although its own text is still loaded below.
    helpPageShown = page != 0;
    if (help) {
        // The typed values have to be taken in before writeFields and the two count fields below
        // are rewritten from the members, or the user's edits would be lost. The result is not
        // needed: whatever was refused simply shows its last accepted value again.
        readCopies();
        static const char* const pages[] = {"zolp.htm", "zolp_autocalibrate.htm", "zolp_advanced.htm"};
        // The test keeps the index within the three names, also when the event reports -1 for no
        // page.
        if (page >= 0 && page < 3)
            help->loadPage(base + pages[page]);
        writeFields();
        guiHelper->set(XRCID("ID_XCOPIES"), static_cast<int>(copiesX), WRITE_WHOLE, false);
        guiHelper->set(XRCID("ID_YCOPIES"), static_cast<int>(copiesY), WRITE_WHOLE, false);
    }
    focusCameraPanel();
}

} // namespace trv::dialogs
