// The main frame's menu bar: six menus with translated labels, the recent
// files of config.xml and the contour-cut entries of the configured cutter.
// Built from scratch at every call, so a change of language, cutter or recent
// files shows after the next call.

#include "app/gui.h"

#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/menu.h>

#include <memory>

namespace trv {

namespace {

// The cutter models that read registration marks with their brand's own
// commands; each row's names are tested independently, so a model that
// matches two rows gets two entries.
struct ModelEntry {
    int id;
    const char* brand;
    const char* models[6]; // unused slots are null
};

const ModelEntry kModelEntries[] = {
    {ID_ROLAND_CONTOUR_CUT, "Roland ", {"GS-24", "GX-24", "CX-12", "CX-24"}},
    {ID_ROLAND_CONTOUR_CUT, "Roland ", {"GX-300", "GX-400", "GX-500"}},
    {ID_ROLAND_CONTOUR_CUT, "Roland ", {"GR-420", "GR-540", "GR-640"}},
    {ID_GCC_CONTOUR_CUT, "GCC ", {"GCC"}},
    {ID_GRAPHTEC_CONTOUR_CUT, "Graphtec ", {"CE3000", "FC7000", "CE5000", "FC8000", "CE6000", "FC5100"}},
    {ID_SUMMA_OPOS, "Summa OPOS ", {"Summa"}},
    {ID_SKYCUT_CONTOUR_CUT, "SkyCut ", {"Skycut"}},
};

// The driver definition flags of cutters that read corner marks.
struct FlagEntry {
    int id;
    const char* brand;
    bool (cDriver::*flag)() const;
};

const FlagEntry kFlagEntries[] = {
    {ID_CORNER_MARK_CONTOUR_CUT, "Saga ARMS ", &cDriver::isSagaContourcut},
    {ID_CORNER_MARK_CONTOUR_CUT, "Kaxing ", &cDriver::isKaxingContourcut},
    {ID_VICSIGN_CONTOUR_CUT, "VicSign ", &cDriver::isHaiwojiaContourcut},
    {ID_CORNER_MARK_CONTOUR_CUT, "Teneth ", &cDriver::isTenethContourcut},
    {ID_CORNER_MARK_CONTOUR_CUT, "Liyu ", &cDriver::isLiyuContourcut},
    {ID_CORNER_MARK_CONTOUR_CUT, "KINGRABBIT ", &cDriver::isHengXingContourcut},
};

constexpr long kContourCutText = 295;

} // namespace

bool cGui::isPlotterModel(const wxString& text) const
{
    return plotterName.Lower().Contains(text.Lower());
}

void cGui::createMenuBar()
{
    cTrelvic& doc = *document;

    // The frame never goes without a bar while the old one is taken down.
    auto* placeholder = new wxMenuBar;
    auto* placeholderMenu = new wxMenu;
    placeholderMenu->Append(ID_OPEN, wxS("t"));
    placeholder->Append(placeholderMenu, wxS("1"));
    SetMenuBar(placeholder);
    // SetMenuBar detaches the old bar without deleting it. The rebuild may
    // run inside a command of that very bar (a recent file opened from the
    // File menu renews the list), so the bar goes once the event is done.
    if (menuBar)
        wxTheApp->ScheduleForDestruction(menuBar);
    menuBar = nullptr;
    viewMenu = nullptr;

    // (The application menu's About entry exists only on macOS; here 5014
    // is an ordinary entry of the Help menu.)
    menuBar = new wxMenuBar;

    auto* file = new wxMenu;
    file->Append(ID_OPEN, doc._TR(14) + wxS("\tCtrl+O"));
    file->Append(ID_SAVE_AS, doc._TR(15) + wxS("\tCtrl+S"));
    file->Append(ID_CUT_DESIGN, doc._TR(16) + wxS("\tCtrl+P"));
    file->AppendSeparator();
    file->Append(ID_QUIT, doc._TR(17));
    {
        xml store;
        if (store.open(doc.getConfigPath())) {
            store.traverse(wxS("Config"));
            for (int i = 0; i < 5; ++i) {
                wxString path;
                store.get(wxString::Format(wxS("RecFile%d"), i + 1), path);
                // The separator belongs to the first entry alone.
                if (i == 0 && !path.empty())
                    file->AppendSeparator();
                // A file name may hold "&", which the menu would take for a
                // mnemonic marker.
                if (!path.empty())
                    file->Append(ID_RECENT_FILE1 + i,
                                 wxString::Format(wxS("%d %s"), i + 1, wxControl::EscapeMnemonics(path)));
            }
        }
        store.close();
    }
    menuBar->Append(file, doc._TR(55));

    auto* clear = new wxMenu;
    clear->Append(ID_CLEAR_WEEDLINES, doc._TR(20) + wxS("\tF6"));
    clear->Append(ID_CLEAR_REGMARKS, doc._TR(21) + wxS("\tF7"));
    clear->Append(ID_CLEAR_TILES, doc._TR(22));
    menuBar->Append(clear, doc._TR(56));

    auto* cut = new wxMenu;
    cut->Append(ID_CUT, doc._TR(23));
    cut->Append(ID_CUT_INNER_FIRST, doc._TR(30));
    cut->Append(ID_CENTER_CUT, doc._TR(437));
    cut->Append(ID_CONTOUR_CUT, doc._TR(415));
    cut->Append(ID_LASER_OFFSET, doc._TR(59));
    const wxString contourCut = doc._TR(kContourCutText);
    for (const ModelEntry& entry : kModelEntries) {
        bool matches = false;
        for (const char* model : entry.models)
            matches = matches || (model && isPlotterModel(wxString::FromUTF8(model)));
        if (matches)
            cut->Append(entry.id, wxString::FromUTF8(entry.brand) + contourCut);
    }
    {
        cDocumentDriverOwner owner(document);
        auto driver = std::make_unique<cDriver>(&owner);
        driver->loadDriver(manufacturer, plotterName);
        for (const FlagEntry& entry : kFlagEntries)
            if (((*driver).*entry.flag)())
                cut->Append(entry.id, wxString::FromUTF8(entry.brand) + contourCut);
    }
    cut->Append(ID_CONTOUR_CUT_HELP, doc._TR(27));
    menuBar->Append(cut, doc._TR(57));

    // On macOS the system moves the Preferences entry into the application
    // menu; here it stays in the Settings menu, under its translated name.
    auto* settings = new wxMenu;
    settings->Append(ID_SETTINGS, doc._TR(31) + wxS("\tF11"));
    settings->Append(wxID_PREFERENCES, doc._TR(251));
    settings->Append(ID_SIGN_SIZE, doc._TR(1));
    settings->Append(ID_TILE_DIALOG, doc._TR(8));
    settings->Append(ID_SELECT_CUTTER, doc._TR(11));
    settings->Append(ID_BLADE_OFFSET_WIZARD, doc._TR(457));
    menuBar->Append(settings, doc._TR(58));

    viewMenu = new wxMenu;
    menuBar->Append(viewMenu, doc._TR(26));
    viewMenu->Append(ID_OBJECT_MANAGER, doc._TR(298));
    viewMenu->AppendCheckItem(ID_VIEW_WIREFRAME, doc._TR(24));
    viewMenu->AppendCheckItem(ID_VIEW_INNERPATHS, doc._TR(458));
    viewMenu->AppendCheckItem(ID_VIEW_TILE_OVERLAP, doc._TR(28));
    viewMenu->AppendCheckItem(ID_VIEW_UPWARD, doc._TR(25));
    viewMenu->AppendCheckItem(ID_VIEW_INLINE_HELP, doc._TR(429));
    syncViewMenu();

    auto* help = new wxMenu;
    menuBar->Append(help, doc._TR(60));
    help->Append(ID_HELP, doc._TR(39) + wxS("\tF1"));
    help->AppendSeparator();
    help->Append(ID_HOME_PAGE, doc._TR(325));
    help->Append(ID_SUPPORT_PORTAL, doc._TR(326));
    help->Append(ID_CHECK_FOR_UPDATES, doc._TR(428));
    // On macOS the About entry sits in the application menu; here it ends
    // the Help menu, where a Linux user looks for it.
    help->Append(wxID_ABOUT, doc._TR(54));

    SetMenuBar(menuBar);
    delete placeholder;
}

void cGui::syncViewMenu()
{
    if (!viewMenu)
        return;
    viewMenu->Check(ID_VIEW_INNERPATHS, showInnerpaths);
    viewMenu->Check(ID_VIEW_WIREFRAME, showWireframe);
    viewMenu->Check(ID_VIEW_TILE_OVERLAP, showTileOverlap);
    viewMenu->Check(ID_VIEW_UPWARD, viewUpward);
    viewMenu->Check(ID_VIEW_INLINE_HELP, showInlineHelp);
}

} // namespace trv
