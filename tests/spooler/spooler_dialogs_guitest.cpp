// The spooler's setup dialog and the TCP/IP dialog, answered through the
// toolkit's modal-dialog hook as a user would.
#include "spooler/dlg_setupspooler.h"
#include "spooler/trelvic_spooler.h"

#include "tests/app/dialog_script.h"
#include "tests/spooler/spooler_fixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

namespace {

using spooler::dlg_setupspooler;
using spooler::dlg_tcp;
using trv::test::DialogScript;

void press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.ProcessWindowEvent(click);
}

// The texts and pictures come from the staged tree's res.pkg.
class SpoolerDialogsTest : public trv::test::SpoolerTest {
protected:
    void SetUp() override
    {
        SpoolerTest::SetUp();
        m_oldPrefix = wxStandardPaths::Get().GetInstallPrefix();
        m_oldName = wxTheApp->GetAppName();
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(trv::test::stageDir().string()));
        wxTheApp->SetAppName("Trelvic2"); // as the spooler's application sets it
    }
    void TearDown() override
    {
        wxTheApp->SetAppName(m_oldName);
        wxStandardPaths::Get().SetInstallPrefix(m_oldPrefix);
        SpoolerTest::TearDown();
    }
    wxString configFile() const { return wxString::FromUTF8(configPath().string()); }
    wxString m_oldPrefix;
    wxString m_oldName;
};

TEST_F(SpoolerDialogsTest, SpoolerSetupShowsDefaultsAndWritesItsKeysOnOk)
{
    {
        dlg_setupspooler dialog(nullptr, wxID_ANY, "Setup spooler", wxDefaultPosition, wxDefaultSize,
                                wxDEFAULT_DIALOG_STYLE, configFile());
        wxPropertyGrid* grid = dialog.getGrid();
        EXPECT_EQ(grid->GetPropertyValueAsLong("Listen on port:"), 3500);
        EXPECT_EQ(grid->GetPropertyValueAsLong("Buffersize:"), 2048);
        EXPECT_EQ(grid->GetPropertyValueAsLong("Delete finished jobs older than x days:"), 0);
        EXPECT_EQ(grid->GetPropertyValueAsString("Barcode server folder:"), "");
        DialogScript script;
        script.act = [](wxDialog& d) { press(d, dlg_setupspooler::ID_OK); };
        EXPECT_EQ(dialog.ShowModal(), 1);
    }
    spooler::spoolerSettings keys;
    ASSERT_TRUE(spooler::cSpoolerConfig(configFile()).readSpooler(keys));
    EXPECT_EQ(keys.listenPort, "3500");
    EXPECT_EQ(keys.bufferSize, 2048);
    EXPECT_EQ(keys.daysUntilDelete, 0);
    const std::string written = readFile(configPath());
    for (const char* key : {"<listenport>3500</listenport>", "<buffersize>2048</buffersize>",
                            "<daysuntildelete>0</daysuntildelete>", "<barcodefolder"})
        EXPECT_NE(written.find(key), std::string::npos) << key;

    // Cancel leaves the file as it was, whatever was typed.
    dlg_setupspooler dialog(nullptr, wxID_ANY, "Setup spooler", wxDefaultPosition, wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE, configFile());
    dialog.getGrid()->SetPropertyValue("Buffersize:", 512L);
    DialogScript script;
    script.act = [](wxDialog& d) { press(d, dlg_setupspooler::ID_CANCEL); };
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(readFile(configPath()), written);
}

TEST_F(SpoolerDialogsTest, ConfigureSpoolerMovesTheJobServerAtOnce)
{
    writeConfig("<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n", "");
    auto* window = new spooler::TrelvicSpooler(nullptr, m_context, [](const wxString&) {});
    const int port = trv::test::refusedPort();
    {
        DialogScript script;
        script.act = [&](wxDialog& d) {
            static_cast<dlg_setupspooler&>(d).getGrid()->SetPropertyValue("Listen on port:", static_cast<long>(port));
            press(d, dlg_setupspooler::ID_OK);
        };
        wxCommandEvent command(wxEVT_MENU, spooler::ID_CONFIGURE_SPOOLER);
        window->ProcessWindowEvent(command);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].title, "Setup spooler");
    }
    ASSERT_TRUE(window->getCore().getServer()->isListening());
    EXPECT_EQ(window->getCore().getServer()->getPort(), port);
    EXPECT_TRUE(window->GetTitle().EndsWith(wxString::Format(" : %d", port))) << window->GetTitle();
    window->Destroy();
    wxTheApp->ProcessIdle();
}

TEST_F(SpoolerDialogsTest, TcpDialogHandsBackWhatWasTyped)
{
    dlg_tcp dialog(nullptr, wxID_ANY, "TCP/IP");
    EXPECT_EQ(dialog.getIP(), "127.0.0.1");
    EXPECT_EQ(dialog.getPort(), "9100");
    EXPECT_EQ(dialog.FindWindow(dlg_tcp::ID_TAKE)->GetLabel(), "OK");
    dialog.setIP("10.0.0.5");
    dialog.setPort("9100");
    {
        DialogScript script;
        script.act = [](wxDialog& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_ADDRESS))->ChangeValue(" 192.168.1.9 ");
            static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_PORT))->ChangeValue("abc");
            press(d, dlg_tcp::ID_TAKE);
        };
        EXPECT_EQ(dialog.ShowModal(), 1);
    }
    EXPECT_EQ(dialog.getIP(), " 192.168.1.9 "); // as typed, blanks included
    EXPECT_EQ(dialog.getPort(), "abc");

    // Closed another way: what it was given.
    dialog.setIP("10.0.0.7");
    dialog.setPort("9101");
    DialogScript script;
    script.act = [](wxDialog& d) {
        static_cast<wxTextCtrl*>(d.FindWindow(dlg_tcp::ID_ADDRESS))->ChangeValue("typed");
        d.EndModal(wxID_CANCEL);
    };
    dialog.ShowModal();
    EXPECT_EQ(dialog.getIP(), "10.0.0.7");
    EXPECT_EQ(dialog.getPort(), "9101");
}

} // namespace
