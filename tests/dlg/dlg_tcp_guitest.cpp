// The network cutter dialog: its fields and what OK takes, and the test
// square against fake cutters on loopback, including targets that cannot be
// reached, which must never be reported as sent.

#include "dlg/dlg_tcp.h"
#include "widgets/worker_wait.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/cancel_hands.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/unreachable_ports.h"

#include <wx/msgdlg.h>

#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_tcp;

// Answers the dialog as ModalAnswer does and takes every message box's text
// as shown, answering it with OK.
class AnswerAndRead : public ModalAnswer {
public:
    using ModalAnswer::ModalAnswer;
    std::vector<wxString> boxes;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes.push_back(box->GetMessage());
            return wxID_OK;
        }
        return ModalAnswer::Enter(dialog);
    }
};

const char kSquare[] = "IN;PU0,0;PD400,0;PD400,400;PD0,400;PD0,0;PU0,0;";

class TcpDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Text 1100 with its three places, so that the test sees what fills them.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml",
                           languageFile("English", "en_GB en_US", "E", 1099,
                                        "<t id=\"1100\">E1100 [%s] [%s] [%s]</t>\n"))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1100));
        startDocument();
    }

    static wxButton* button(wxDialog& d, int id) { return dynamic_cast<wxButton*>(d.FindWindow(id)); }
};

TEST_F(TcpDialog, FieldsTestButtonAndWhatOkTakes)
{
    AnswerAndRead hook([](wxDialog& d) {
        auto& tcp = dynamic_cast<dlg_tcp&>(d);
        EXPECT_EQ(shown(d, dlg_tcp::ID_ADDRESS), "127.0.0.1");
        EXPECT_EQ(shown(d, dlg_tcp::ID_PORT), "9100");
        EXPECT_FALSE(button(d, dlg_tcp::ID_TEST)->IsShown());
        EXPECT_EQ(button(d, dlg_tcp::ID_TEST)->GetLabel(), "E477");
        EXPECT_EQ(button(d, dlg_tcp::ID_OK)->GetLabel(), "E81");
        tcp.useTest(true);
        EXPECT_TRUE(button(d, dlg_tcp::ID_TEST)->IsShown());
        tcp.useTest(false);
        EXPECT_FALSE(button(d, dlg_tcp::ID_TEST)->IsShown());

        tcp.setIP("10.1.2.3");
        tcp.setPort("2000");
        EXPECT_EQ(shown(d, dlg_tcp::ID_ADDRESS), "10.1.2.3");
        type(d, dlg_tcp::ID_ADDRESS, "192.168.7.7");
        type(d, dlg_tcp::ID_PORT, "9101");
        // Typed but not taken yet.
        EXPECT_EQ(tcp.getIP(), "10.1.2.3");
        EXPECT_EQ(tcp.getPort(), "2000");
        click(d, dlg_tcp::ID_OK);
    });
    dlg_tcp dialog(nullptr, wxID_ANY, "E105", wxDefaultPosition, wxDefaultSize, wxCAPTION);
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(dialog.getIP(), "192.168.7.7");
    EXPECT_EQ(dialog.getPort(), "9101");
    EXPECT_TRUE(hook.boxes.empty());
}

TEST_F(TcpDialog, TestSendsTheSquareToTheTypedCutterAndStaysOpen)
{
    FakeTcpCutter first;
    FakeTcpCutter second;
    AnswerAndRead* seen = nullptr;
    AnswerAndRead hook([&](wxDialog& d) {
        auto& tcp = dynamic_cast<dlg_tcp&>(d);
        type(d, dlg_tcp::ID_PORT, wxString::Format("%d", first.port()));
        click(d, dlg_tcp::ID_TEST);
        EXPECT_TRUE(first.waitForHostClose());
        EXPECT_EQ(first.received(), kSquare);
        EXPECT_EQ(first.connections(), 1);
        ASSERT_EQ(seen->boxes.size(), 1u);
        EXPECT_EQ(seen->boxes[0], "E478");
        EXPECT_TRUE(d.IsModal());
        // Taken by the test, before OK.
        EXPECT_EQ(tcp.getPort(), wxString::Format("%d", first.port()));

        type(d, dlg_tcp::ID_PORT, wxString::Format("%d", second.port()));
        click(d, dlg_tcp::ID_TEST);
        EXPECT_TRUE(second.waitForHostClose());
        EXPECT_EQ(second.received(), kSquare);
        EXPECT_EQ(first.received(), kSquare) << "nothing more reached the first cutter";
        ASSERT_EQ(seen->boxes.size(), 2u);
        EXPECT_EQ(seen->boxes[1], "E478");
        click(d, dlg_tcp::ID_OK);
    });
    seen = &hook;
    dlg_tcp dialog(nullptr, wxID_ANY, "E105", wxDefaultPosition, wxDefaultSize, wxCAPTION);
    dialog.useTest(true);
    // The cutter's make changes nothing on the wire.
    dialog.setManufacturer("Roland");
    dialog.setPlotter("GX-24");
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(dialog.getPort(), wxString::Format("%d", second.port()));
}

// Regression: a test that could not connect still said the square was sent.
TEST_F(TcpDialog, UnreachableTargetsAreToldWithAddressPortAndReason)
{
    RefusingPort refusing;
    const std::vector<std::pair<wxString, wxString>> targets = {
        {"127.0.0.1", refusing.port()}, {"", refusing.port()}, {"127.0.0.1", ""},
        {"127.0.0.1", "0"},              {"127.0.0.1", "99999"}, {"127.0.0.1", "-1"},
        {"127.0.0.1", "12ab"},
    };
    for (const auto& [ip, port] : targets) {
        SCOPED_TRACE(("[" + ip + "]:[" + port + "]").ToStdString());
        AnswerAndRead* seen = nullptr;
        AnswerAndRead hook([&](wxDialog& d) {
            click(d, dlg_tcp::ID_TEST);
            EXPECT_TRUE(d.IsModal());
            ASSERT_EQ(seen->boxes.size(), 1u);
            EXPECT_EQ(seen->boxes[0], "E1100 [" + ip + "] [" + port + "] [Error: Can't open port]");
            click(d, dlg_tcp::ID_OK);
        });
        seen = &hook;
        dlg_tcp dialog(nullptr, wxID_ANY, "E105", wxDefaultPosition, wxDefaultSize, wxCAPTION);
        dialog.useTest(true);
        dialog.setIP(ip);
        dialog.setPort(port);
        EXPECT_EQ(dialog.ShowModal(), 1);
        EXPECT_EQ(hook.boxes.size(), 1u);
    }
}

// Regression: a test square to a cutter that did not take the connection
// held the dialog for the connection's whole limit (15 s). The test now
// waits behind a window with Cancel: the operator's click on it ends the
// test at once without a message, and the dialog goes on.
TEST_F(TcpDialog, CancelEndsATestThatWaitsForTheCutter)
{
    FullPort full;
    AnswerAndRead* seen = nullptr;
    bool pressed = false;
    AnswerAndRead hook([&](wxDialog& d) {
        {
            CancelHands hands(false, [] { return true; });
            click(d, dlg_tcp::ID_TEST);
            pressed = hands.pressed();
        }
        EXPECT_TRUE(d.IsModal());
        EXPECT_TRUE(seen->boxes.empty()) << seen->boxes.front();
        // The connect left behind ends once the port refuses.
        full.close();
        cWorkerWait::finishLeftover();
        click(d, dlg_tcp::ID_OK);
    });
    seen = &hook;
    dlg_tcp dialog(nullptr, wxID_ANY, "E105", wxDefaultPosition, wxDefaultSize, wxCAPTION);
    dialog.useTest(true);
    dialog.setPort(full.port());
    // Only Cancel ends this wait in time.
    dialog.setConnectTimeout(600000);
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_TRUE(pressed) << "the test ended before the operator could end it";
}

} // namespace
} // namespace trv::test
