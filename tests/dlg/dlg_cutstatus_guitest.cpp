// The after-page dialog on a driver that writes to a plot file: what each
// closing button sends to the cutter, and where the next job starts.

#include "device/com.h"
#include "device/driver.h"
#include "dlg/dlg_cutstatus.h"
#include "document/document_driver_owner.h"
#include "tests/dlg/dialog_fixture.h"

#include <sstream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_cutstatus;

class CutStatusDialog : public DialogTest {
protected:
    // A cutter "Testa" (PU, PG page feed, optional CO cut-off, ";").
    cTrelvic& startCutter(bool cutOff, const std::string& keys)
    {
        const std::string definition =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>Testa</Manufacturer><Config>"
            "</Config><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down><PageFeed>PG</PageFeed>"
            + std::string(cutOff ? "<Cutoff_Tool>CO</Cutoff_Tool>" : "")
            + "<Terminator>;</Terminator></Commands><Models><Plotter><Name>T-1</Name><MaxWidth>1200</MaxWidth>"
              "<MaxLength>50000</MaxLength></Plotter></Models></Driver>\n";
        EXPECT_TRUE(ZipBuilder().add("testa.xml", definition).write(resDir() / "drivers.pkg"));
        return startDocument("<Manufacturer>Testa</Manufacturer><Model>T-1</Model>" + keys);
    }

    // Opens the dialog over an open driver, runs act on it, destroys it and
    // returns what the cutter received, as its ";"-separated commands.
    std::vector<std::string> run(cTrelvic& doc, const std::function<void(dlg_cutstatus&)>& act)
    {
        cDocumentDriverOwner owner(&doc);
        cDriver driver(&owner);
        driver.loadDriver("Testa", "T-1");
        driver.loadConfig(wxString());
        driver.getCom()->setDeviceType(Com::deviceFile);
        driver.getCom()->setPlotFilePath(wxString::FromUTF8(path("out.plt").string()));
        driver.open();
        {
            dlg_cutstatus dialog(nullptr, dlg_cutstatus::ID_DIALOG, doc._TR(259), wxDefaultPosition,
                                 wxDefaultSize, 100.0, 0.0, wxCAPTION | wxSYSTEM_MENU, &driver, &doc);
            act(dialog);
        }
        driver.close();
        std::vector<std::string> commands;
        std::stringstream stream(readFile(path("out.plt")));
        std::string command;
        while (std::getline(stream, command, ';'))
            if (!command.empty() && command != "\n" && command != "\r\n")
                commands.push_back(command);
        return commands;
    }
};

struct ButtonRow {
    const char* name;
    int button;
    std::vector<std::string> sent; // after the two moves of the opening
};

class CutStatusButtons : public CutStatusDialog, public ::testing::WithParamInterface<ButtonRow> {};

TEST_P(CutStatusButtons, SendTheirMovesAndSetTheNextStart)
{
    const ButtonRow& row = GetParam();
    cTrelvic& doc = startCutter(true, "<RollBackX>30</RollBackX><RollBackY>10</RollBackY>");
    doc.setHeadPosition(tvPoint(5, 50));
    int result = -1;
    const auto sent = run(doc, [&](dlg_cutstatus& d) {
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_START), "50.00 mm");
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_NEXT_TO_JOB), "150.00 mm");
        // The definition turns its output by 90 degrees: the head's y.
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_HEAD), "50.00 mm");
        type(d, dlg_cutstatus::ID_START, "60");
        ModalAnswer hook([&](wxDialog& shownDialog) { click(shownDialog, row.button); });
        result = d.ShowModal();
    });
    ASSERT_GE(sent.size(), 3u);
    // Opening: the text event of the first setting, then the roll-back move;
    // then the typed start.
    // 40 units a millimetre: the roll-back x 30 mm at the head's y 50 mm.
    const std::string rollBack = sent[0];
    EXPECT_EQ(rollBack, "PU1200,2000");
    EXPECT_EQ(sent[1], rollBack);
    EXPECT_EQ(sent[2], "PU1200,2400");
    const std::vector<std::string> closing(sent.begin() + 3, sent.end());
    std::vector<std::string> expected;
    for (const std::string& s : row.sent)
        expected.push_back(s);
    EXPECT_EQ(closing, expected) << "roll-back move " << rollBack << ", typed " << sent[2];
    EXPECT_EQ(result, row.button == dlg_cutstatus::ID_FEED_ONLY ? 0 : 1);
    EXPECT_EQ(doc.getHeadPosition(), tvPoint(0, 60));
}

const ButtonRow kButtons[] = {
    // r = roll-back x - roll-back y = 20 mm; the typed start 60 mm.
    {"HomeAndFeed", dlg_cutstatus::ID_HOME_AND_FEED, {"PU0,0", "PG", "PU0,2400"}},
    {"CutOff", dlg_cutstatus::ID_CUT_OFF, {"PU800,0", "CO", "PU0,2400"}},
    {"Feed", dlg_cutstatus::ID_FEED, {"PU800,0", "PG", "PU0,2400"}},
    {"FeedOnly", dlg_cutstatus::ID_FEED_ONLY, {"PG"}},
};

INSTANTIATE_TEST_SUITE_P(Buttons, CutStatusButtons, ::testing::ValuesIn(kButtons),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeadRow {
    const char* name;
    const char* rotate90;
    const char* head; // what 2403 shows of the head position (5, 50)
    // The driver orders the axes by Rotate90: the opening's move to the
    // roll-back x 30 mm at the head's y 50 mm, then the copy's move.
    const char* opening;
    const char* sentByTheCopy;
};

void PrintTo(const HeadRow& row, std::ostream* os)
{
    *os << row.name;
}

class CutStatusHeadField : public CutStatusDialog, public ::testing::WithParamInterface<HeadRow> {};

TEST_P(CutStatusHeadField, ShowsTheHeadAcrossTheMediaAndItsCopyMovesThere)
{
    const HeadRow& row = GetParam();
    cTrelvic& doc = startCutter(true, std::string("<RollBackX>30</RollBackX><Rotate90>") + row.rotate90
                                          + "</Rotate90>");
    doc.setHeadPosition(tvPoint(5, 50));
    const auto sent = run(doc, [&](dlg_cutstatus& d) {
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_HEAD), row.head);
        click(d, dlg_cutstatus::ID_TAKE_HEAD);
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_START), row.head);
    });
    EXPECT_EQ(sent, (std::vector<std::string>{row.opening, row.opening, row.sentByTheCopy}));
}

const HeadRow kHeads[] = {
    {"Turned", "1", "50.00 mm", "PU1200,2000", "PU1200,2000"},
    {"Upright", "0", "5.00 mm", "PU2000,1200", "PU200,1200"},
};

INSTANTIATE_TEST_SUITE_P(Rotate90, CutStatusHeadField, ::testing::ValuesIn(kHeads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CutStatusDialog, WithoutCutOffOrRollBackAndWithALockedTileSize)
{
    cTrelvic& doc = startCutter(false, "");
    doc.setHeadPosition(tvPoint(0, 25));
    doc.setLockedTilesize(true);
    const auto sent = run(doc, [&](dlg_cutstatus& d) {
        EXPECT_FALSE(d.FindWindow(dlg_cutstatus::ID_CUT_OFF)->IsShown()) << "no Cutoff_Tool command";
        for (const int id : {dlg_cutstatus::ID_TAKE_NEXT_TO_JOB, dlg_cutstatus::ID_TAKE_HEAD,
                             dlg_cutstatus::ID_START})
            EXPECT_FALSE(d.FindWindow(id)->IsEnabled()) << id;
        // The copy buttons still work when pressed through their events.
        click(d, dlg_cutstatus::ID_TAKE_NEXT_TO_JOB);
        EXPECT_EQ(shown(d, dlg_cutstatus::ID_START), "125.00 mm");
        EXPECT_TRUE(d.IsShown() || !d.IsModal()) << "the dialog stays";
    });
    // No roll-back keys: the head waits at x 0; the copy moved it to 125 mm.
    EXPECT_EQ(sent, (std::vector<std::string>{"PU0,1000", "PU0,1000", "PU0,5000"}));
    EXPECT_EQ(doc.getHeadPosition(), tvPoint(0, 125));
}

} // namespace
} // namespace trv::test
