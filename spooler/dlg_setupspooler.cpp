/*
 * Two modal dialogs that keep their values in members and move them to and from the controls at
 * fixed moments. The settings dialog reads the file into its members, builds the grid from them
 * once, and on OK goes the other way: grid to members, members to file. The address dialog touches
 * no file; its caller sets the texts after creation and reads them back after ShowModal. Both use
 * button ids of their own, so each binds its own handler to end the modal loop.
 */
#include "spooler/dlg_setupspooler.h"

#include "spooler/spooler_config.h"
#include "widgets/gui_helper.h"

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace spooler {

namespace {
// With wxPG_LABEL as its name, a property is known to the grid by its label. applyControls looks
// the values up by these same constants, so adding and looking up must go on sharing them.
const char* const kPortLabel = "Listen on port:";
const char* const kBufferLabel = "Buffersize:";
const char* const kDaysLabel = "Delete finished jobs older than x days:";
const char* const kFolderLabel = "Barcode server folder:";
} // namespace

wxSizer* createOkCancel(wxWindow* parent)
{
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(parent, dlg_setupspooler::ID_OK, "OK");
    ok->SetDefault();
    // The sizer's AddButton sorts buttons by the standard wx ids, which these two do not have, so
    // each role is given by hand before Realize arranges them.
    buttons->SetAffirmativeButton(ok);
    buttons->SetCancelButton(new wxButton(parent, dlg_setupspooler::ID_CANCEL, "Cancel"));
    buttons->Realize();
    return buttons;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlg_setupspooler, wxDialog);
wxIMPLEMENT_DYNAMIC_CLASS(dlg_tcp, wxDialog);

// ------------------------------------------------------------------ spooler setup

dlg_setupspooler::dlg_setupspooler(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& configPath)
{
    Create(parent, id, title, pos, size, style, configPath);
}

// The order matters: CreateControls copies the members into the grid once, so the path, the
// defaults and loadConfig must come before it.
bool dlg_setupspooler::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                              const wxSize& size, long style, const wxString& configPath)
{
    m_configPath = configPath.empty() ? getConfigPath() : configPath;
    // loadConfig overwrites these only with what it could read; when readSpooler gives false, all
    // four stay as set here.
    m_listenPort = 3500;
    m_daysUntilDelete = 0;
    m_bufferSize = 2048;
    m_barcodeFolder.clear();
    loadConfig();
    // Keeps the command events of the dialog's controls from travelling on to the parent window's
    // handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Bind(wxEVT_BUTTON, &dlg_setupspooler::OnButton, this, ID_OK);
    Bind(wxEVT_BUTTON, &dlg_setupspooler::OnButton, this, ID_CANCEL);
    return true;
}

void dlg_setupspooler::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    m_grid = new wxPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxSize(640, 480),
                                wxPG_AUTO_SORT | wxPG_SPLITTER_AUTO_CENTER);
    m_grid->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    sizer->Add(m_grid, 0, wxGROW);
    // Append puts an entry under the category added last, so the folder has to follow "Summa".
    // Within a category wxPG_AUTO_SORT decides the order shown, not the order of these calls.
    m_grid->Append(new wxPropertyCategory("Main"));
    m_grid->Append(new wxIntProperty(kPortLabel, wxPG_LABEL, m_listenPort));
    m_grid->Append(new wxIntProperty(kBufferLabel, wxPG_LABEL, m_bufferSize));
    m_grid->Append(new wxIntProperty(kDaysLabel, wxPG_LABEL, m_daysUntilDelete));
    m_grid->Append(new wxPropertyCategory("Summa"));
    m_grid->Append(new wxDirProperty(kFolderLabel, wxPG_LABEL, m_barcodeFolder));

    sizer->Add(createOkCancel(this), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void dlg_setupspooler::loadConfig()
{
    spoolerSettings keys;
    if (!cSpoolerConfig(m_configPath).readSpooler(keys))
        return;
    long port = 0;
    // The port is stored as text: " 4000 " gives 4000, while "40x" or an empty text keeps the port
    // set before.
    if (keys.listenPort.Strip(wxString::both).ToLong(&port))
        m_listenPort = static_cast<int>(port);
    m_bufferSize = keys.bufferSize;
    m_daysUntilDelete = keys.daysUntilDelete;
    m_barcodeFolder = keys.barcodeFolder;
}

void dlg_setupspooler::applyControls()
{
    // A value still open in the cell editor may not have reached its property yet; without this
    // the last edit could be missed by the reads below.
    m_grid->CommitChangesFromEditor();
    m_listenPort = static_cast<int>(m_grid->GetPropertyValueAsLong(kPortLabel));
    m_bufferSize = m_grid->GetPropertyValueAsLong(kBufferLabel);
    m_daysUntilDelete = static_cast<int>(m_grid->GetPropertyValueAsLong(kDaysLabel));
    m_barcodeFolder = m_grid->GetPropertyValueAsString(kFolderLabel);
    saveConfig();
}

void dlg_setupspooler::saveConfig()
{
    // The other keys of the file (window geometry, server keys, devices) stay.
    const cSpoolerConfig config(m_configPath);
    // Filled from the file now, not from what loadConfig saw, so that a change made to the other
    // keys while the dialog was open is not undone.
    spoolerSettings keys;
    config.readSpooler(keys);
    keys.listenPort = wxString::Format("%d", m_listenPort);
    keys.bufferSize = m_bufferSize;
    keys.daysUntilDelete = m_daysUntilDelete;
    keys.barcodeFolder = m_barcodeFolder;
    config.saveSpooler(keys);
}

// Serves both buttons; with an id other than ID_OK the edits in the grid are dropped with the
// dialog.
void dlg_setupspooler::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == ID_OK) {
        applyControls();
        EndModal(1);
    } else {
        EndModal(0);
    }
}

// ------------------------------------------------------------------ TCP/IP

dlg_tcp::dlg_tcp(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style)
    : m_texts(new trv::cGuiHelper)
{
    Create(parent, id, title, pos, size, style);
}

dlg_tcp::~dlg_tcp()
{
    // Owned by the dialog; still null, which delete accepts, when a default-constructed one was
    // never created.
    delete m_texts;
}

bool dlg_tcp::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
{
    // The default constructor makes no texts, and CreateControls takes its captions from them.
    if (!m_texts)
        m_texts = new trv::cGuiHelper;
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    // Centred after the sizer has set the final size, so the pos passed in does not last.
    Centre(wxBOTH);
    // These write into the text fields, so they must follow CreateControls; a caller's own values
    // have to be set after Create, or they are replaced here.
    setIP("127.0.0.1");
    setPort("9100");
    Bind(wxEVT_BUTTON, &dlg_tcp::OnButton, this, ID_TAKE);
    return true;
}

void dlg_tcp::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxGetTranslation(" "));
    sizer->Add(box, 0, wxALL, 3);
    // Controls laid out inside a static box are made its children, as wxWidgets advises, not the
    // dialog's.
    wxWindow* parent = box->GetStaticBox();
    box->Add(new wxStaticText(parent, ID_LABEL, m_texts->_TR(107)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_addressText = new wxTextCtrl(parent, ID_ADDRESS, wxString(), wxDefaultPosition, wxSize(200, -1));
    box->Add(m_addressText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    box->Add(new wxStaticText(parent, ID_LABEL, m_texts->_TR(108)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_portText = new wxTextCtrl(parent, ID_PORT, wxString(), wxDefaultPosition, wxSize(100, -1));
    box->Add(m_portText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto* take = new wxButton(this, ID_TAKE, m_texts->_TR(81));
    take->SetDefault();
    sizer->Add(take, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
}

void dlg_tcp::setIP(const wxString& address)
{
    m_address = address;
    // ChangeValue, unlike SetValue, sends no text event.
    m_addressText->ChangeValue(address);
}

void dlg_tcp::setPort(const wxString& port)
{
    m_port = port;
    m_portText->ChangeValue(port);
}

void dlg_tcp::OnButton(wxCommandEvent&)
{
    // Taken exactly as typed, blanks included; an empty field gives an empty string.
    m_address = m_addressText->GetValue();
    m_port = m_portText->GetValue();
    EndModal(1);
}

} // namespace spooler
