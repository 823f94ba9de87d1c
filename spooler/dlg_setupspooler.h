#pragma once
// spooler::dlg_setupspooler: the spooler-wide keys of config.xml in a property
// grid — the job server's port, the piece size of a send, the age at which
// finished jobs go, the barcode server's folder. ShowModal gives 1 after OK
// (the keys then written) and 0 after Cancel.
//
// spooler::dlg_tcp: a network cutter's address and port. ShowModal gives 1
// after its button; getIP/getPort then hand back the typed texts, and what
// they were given when it was closed otherwise.
//
// Main thread only.

#include <wx/dialog.h>

class wxPropertyGrid;
class wxSizer;
class wxTextCtrl;

namespace trv {
class cGuiHelper;
}

namespace spooler {

// The spooler dialogs' OK (5100, the default button) and Cancel (5101)
// buttons of parent, in a new sizer the caller adds.
wxSizer* createOkCancel(wxWindow* parent);

class dlg_setupspooler : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(dlg_setupspooler);

public:
    enum { ID_OK = 5100, ID_CANCEL = 5101 };

    dlg_setupspooler() = default;
    // configPath: the settings file (empty: the spooler's own).
    dlg_setupspooler(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                     const wxString& configPath = wxString());
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                const wxString& configPath = wxString());

    wxPropertyGrid* getGrid() const { return m_grid; }

private:
    void CreateControls();
    void loadConfig();
    void applyControls();
    void saveConfig();
    void OnButton(wxCommandEvent& event);

    wxPropertyGrid* m_grid = nullptr;
    int m_listenPort = 3500;
    int m_daysUntilDelete = 0;
    long m_bufferSize = 2048;
    wxString m_barcodeFolder;
    wxString m_configPath;
};

class dlg_tcp : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(dlg_tcp);

public:
    enum { ID_ADDRESS = 4100, ID_PORT = 4101, ID_TAKE = 4103, ID_LABEL = 5105 };

    dlg_tcp() = default;
    dlg_tcp(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxCAPTION);
    ~dlg_tcp() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxCAPTION);

    void setIP(const wxString& address);
    void setPort(const wxString& port);
    const wxString& getIP() const { return m_address; }
    const wxString& getPort() const { return m_port; }

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);

    wxString m_address;
    wxString m_port;
    trv::cGuiHelper* m_texts = nullptr;
    wxTextCtrl* m_addressText = nullptr;
    wxTextCtrl* m_portText = nullptr;
};

} // namespace spooler
