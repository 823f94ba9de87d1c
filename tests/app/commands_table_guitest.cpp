// The main frame's command table: every (event, id) of the table reaches its
// handler, ids outside it reach none, the commands not built yet say so, and
// every way of ending the frame runs the one quit path.

#include "tests/app/frame_fixture.h"

#include <wx/aui/auibar.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace trv::test {
namespace {

// The frame's static table, for the routing checks.
struct TableProbe : cGui {
    // The table is a protected static member of the frame class, so only a derived class can hand
    // it out. No object of this type is needed.
    static const wxEventTable& table() { return sm_eventTable; }
};

// The handler the frame's own table binds to (type, id); null for none.
wxEventFunction boundHandler(wxEventType type, int id)
{
    // An entry with a null m_fn ends the table. Only the frame's own entries are walked, not those
    // of its base classes, and the first match wins, so the order of entries counts.
    for (const wxEventTableEntry* e = TableProbe::table().entries; e->m_fn; ++e) {
        if (e->m_eventType != type)
            continue;
        // An entry covers any id, one id, or a range with both ends included. m_lastId is wxID_ANY
        // for an entry that is no range, hence the test before the comparison.
        const bool matches = e->m_id == wxID_ANY || e->m_id == id
                             || (e->m_lastId != wxID_ANY && e->m_id <= id && id <= e->m_lastId);
        if (matches)
            return e->m_fn->GetEvtMethod();
    }
    return nullptr;
}

// Expands to two initialisers, the member function cast to the common handler type and its name as
// text, so one use fills the last two fields of a CommandRow. The first argument is the wx cast
// macro that fits the handler's event class.
#define HANDLER(type, fn) type(cGui::fn), #fn

struct CommandRow {
    wxEventType type;
    int id;
    // The general wx type lets handlers of different event classes stand in one list; the pointer
    // is only compared here, never called.
    wxObjectEventFunction handler;
    const char* handlerName;
};

std::vector<CommandRow> commandRows()
{
    // The event type is part of the key: 1582 and 1583 appear twice, since typing in the field and
    // pressing Enter there go to different handlers.
    std::vector<CommandRow> rows = {
        // Side panel.
        {wxEVT_RADIOBUTTON, 1593, HANDLER(wxCommandEventHandler, OnTileMode)},
        {wxEVT_RADIOBUTTON, 1594, HANDLER(wxCommandEventHandler, OnTileMode)},
        {wxEVT_CHECKBOX, 1595, HANDLER(wxCommandEventHandler, OnTileMode)},
        {wxEVT_RADIOBUTTON, 1584, HANDLER(wxCommandEventHandler, OnSizeMode)},
        {wxEVT_RADIOBUTTON, 1585, HANDLER(wxCommandEventHandler, OnSizeMode)},
        {wxEVT_CHECKBOX, 1586, HANDLER(wxCommandEventHandler, OnSizeMode)},
        {wxEVT_TEXT_ENTER, 1591, HANDLER(wxCommandEventHandler, OnTileFieldEnter)},
        {wxEVT_TEXT_ENTER, 1592, HANDLER(wxCommandEventHandler, OnTileFieldEnter)},
        {wxEVT_TEXT_ENTER, 1599, HANDLER(wxCommandEventHandler, OnMediaSizeEnter)},
        {wxEVT_TEXT_ENTER, 1598, HANDLER(wxCommandEventHandler, OnMediaSizeEnter)},
        {wxEVT_TEXT_ENTER, 1582, HANDLER(wxCommandEventHandler, OnDesignSizeEnter)},
        {wxEVT_TEXT_ENTER, 1583, HANDLER(wxCommandEventHandler, OnDesignSizeEnter)},
        {wxEVT_TEXT, 1582, HANDLER(wxCommandEventHandler, OnDesignSizeText)},
        {wxEVT_TEXT, 1583, HANDLER(wxCommandEventHandler, OnDesignSizeText)},
        {wxEVT_BUTTON, 1610, HANDLER(wxCommandEventHandler, OnToggleUnit)},
        {wxEVT_BUTTON, 1580, HANDLER(wxCommandEventHandler, OnScaleDialog)},
        {wxEVT_BUTTON, 1587, HANDLER(wxCommandEventHandler, OnImportButton)},
        {wxEVT_BUTTON, 1589, HANDLER(wxCommandEventHandler, OnTileDialog)},
        {wxEVT_BUTTON, 1596, HANDLER(wxCommandEventHandler, OnTileButton)},
        {wxEVT_BUTTON, 1597, HANDLER(wxCommandEventHandler, OnSelectCutter)},
        {wxEVT_BUTTON, 1601, HANDLER(wxCommandEventHandler, OnReadMediaSize)},
    };
    // Type and id are 0 here and are filled in by the loop below. For the group bar and colour
    // tools only two ids each are listed, such as 12500 and 12531; their outer neighbours are
    // checked in IdsOutsideTheTableReachNoHandler.
    const std::pair<int, CommandRow> menu[] = {
        {1401, {0, 0, HANDLER(wxCommandEventHandler, OnRecentFile1)}},
        {1402, {0, 0, HANDLER(wxCommandEventHandler, OnRecentFile2)}},
        {1403, {0, 0, HANDLER(wxCommandEventHandler, OnRecentFile3)}},
        {1404, {0, 0, HANDLER(wxCommandEventHandler, OnRecentFile4)}},
        {1405, {0, 0, HANDLER(wxCommandEventHandler, OnRecentFile5)}},
        {1406, {0, 0, HANDLER(wxCommandEventHandler, OnMenuWireframe)}},
        {1407, {0, 0, HANDLER(wxCommandEventHandler, OnMenuInnerpaths)}},
        {1408, {0, 0, HANDLER(wxCommandEventHandler, OnMenuViewUpward)}},
        {1409, {0, 0, HANDLER(wxCommandEventHandler, OnMenuTileOverlap)}},
        {1415, {0, 0, HANDLER(wxCommandEventHandler, OnClearWeedlines)}},
        {1416, {0, 0, HANDLER(wxCommandEventHandler, OnClearRegmarks)}},
        {1417, {0, 0, HANDLER(wxCommandEventHandler, OnClearTiles)}},
        {1420, {0, 0, HANDLER(wxCommandEventHandler, OnCut)}},
        {1421, {0, 0, HANDLER(wxCommandEventHandler, OnCutInnerFirst)}},
        {1423, {0, 0, HANDLER(wxCommandEventHandler, OnContourCut)}},
        {1424, {0, 0, HANDLER(wxCommandEventHandler, OnCenterCut)}},
        {1425, {0, 0, HANDLER(wxCommandEventHandler, OnLaserOffset)}},
        {1426, {0, 0, HANDLER(wxCommandEventHandler, OnRolandContourCut)}},
        {1427, {0, 0, HANDLER(wxCommandEventHandler, OnGraphtecContourCut)}},
        {1428, {0, 0, HANDLER(wxCommandEventHandler, OnGccContourCut)}},
        {1429, {0, 0, HANDLER(wxCommandEventHandler, OnSummaOpos)}},
        {1430, {0, 0, HANDLER(wxCommandEventHandler, OnCornerMarkContourCut)}},
        {1431, {0, 0, HANDLER(wxCommandEventHandler, OnSkyCutContourCut)}},
        {1432, {0, 0, HANDLER(wxCommandEventHandler, OnVicSignContourCut)}},
        {1433, {0, 0, HANDLER(wxCommandEventHandler, OnContourCutHelp)}},
        {1454, {0, 0, HANDLER(wxCommandEventHandler, OnAbout)}},
        {1456, {0, 0, HANDLER(wxCommandEventHandler, OnCheckForUpdates)}},
        {1460, {0, 0, HANDLER(wxCommandEventHandler, OnBladeOffsetWizard)}},
        {1462, {0, 0, HANDLER(wxCommandEventHandler, OnOpenHomePage)}},
        {1463, {0, 0, HANDLER(wxCommandEventHandler, OnOpenSupportPortal)}},
        {1465, {0, 0, HANDLER(wxCommandEventHandler, OnObjectManager)}},
        {1466, {0, 0, HANDLER(wxCommandEventHandler, OnCameraContourCut)}},
        {1468, {0, 0, HANDLER(wxCommandEventHandler, OnEditTranslation)}},
        {1469, {0, 0, HANDLER(wxCommandEventHandler, OnMenuInlineHelp)}},
        {1537, {0, 0, HANDLER(wxCommandEventHandler, OnColorScroll)}},
        {1538, {0, 0, HANDLER(wxCommandEventHandler, OnColorScroll)}},
        {1548, {0, 0, HANDLER(wxCommandEventHandler, OnPrint)}},
        {1549, {0, 0, HANDLER(wxCommandEventHandler, OnJobInfo)}},
        {1550, {0, 0, HANDLER(wxCommandEventHandler, OnSettings)}},
        {1551, {0, 0, HANDLER(wxCommandEventHandler, OnHelp)}},
        {1553, {0, 0, HANDLER(wxCommandEventHandler, OnCutDesign)}},
        {1564, {0, 0, HANDLER(wxCommandEventHandler, OnCommonTools)}},
        {1565, {0, 0, HANDLER(wxCommandEventHandler, OnTilingTools)}},
        {1566, {0, 0, HANDLER(wxCommandEventHandler, OnZoomTools)}},
        {1567, {0, 0, HANDLER(wxCommandEventHandler, OnMeasureTools)}},
        {1568, {0, 0, HANDLER(wxCommandEventHandler, OnWeedTools)}},
        {1569, {0, 0, HANDLER(wxCommandEventHandler, OnRegmarkTools)}},
        {1570, {0, 0, HANDLER(wxCommandEventHandler, OnObjectTools)}},
        {1571, {0, 0, HANDLER(wxCommandEventHandler, OnStartSketch)}},
        {1572, {0, 0, HANDLER(wxCommandEventHandler, OnSendToSketch)}},
        {1579, {0, 0, HANDLER(wxCommandEventHandler, OnScaleDialog)}},
        {1607, {0, 0, HANDLER(wxCommandEventHandler, OnToggleSnap)}},
        {1608, {0, 0, HANDLER(wxCommandEventHandler, OnToggleFill)}},
        {1609, {0, 0, HANDLER(wxCommandEventHandler, OnSelectAllColors)}},
        {1612, {0, 0, HANDLER(wxCommandEventHandler, OnSignSize)}},
        {1613, {0, 0, HANDLER(wxCommandEventHandler, OnTileDialog)}},
        {1614, {0, 0, HANDLER(wxCommandEventHandler, OnSelectCutter)}},
        {wxID_ABOUT, {0, 0, HANDLER(wxCommandEventHandler, OnAbout)}},
        {wxID_PREFERENCES, {0, 0, HANDLER(wxCommandEventHandler, OnSettings)}},
        {12500, {0, 0, HANDLER(wxCommandEventHandler, OnGroupBarTool)}},
        {12531, {0, 0, HANDLER(wxCommandEventHandler, OnGroupBarTool)}},
        {13800, {0, 0, HANDLER(wxCommandEventHandler, OnColorTool)}},
        {14055, {0, 0, HANDLER(wxCommandEventHandler, OnColorTool)}},
    };
    // The key of the pair becomes the row's id and wxEVT_MENU its type; the zeros in the nested
    // row are not copied.
    for (const auto& [id, row] : menu)
        rows.push_back({wxEVT_MENU, id, row.handler, row.handlerName});
    // Each colour id gets its own row, the last one included, so a gap inside the range would show
    // as well.
    for (int id = ID_COLOR_FIRST; id <= ID_COLOR_LAST; ++id)
        rows.push_back({wxEVT_AUITOOLBAR_RIGHT_CLICK, id, HANDLER(wxAuiToolBarEventHandler, OnColorRightClick)});
    return rows;
}

class CommandTable : public FrameTest {
protected:
    // A command event as a menu, button or tool sends it.
    static std::unique_ptr<wxCommandEvent> commandEvent(wxEventType type, int id)
    {
        // wx passes the event to the handler by an unchecked cast, so a toolbar handler needs a
        // real wxAuiToolBarEvent. It derives from wxCommandEvent, so both kinds fit the return
        // type.
        if (type == wxEVT_AUITOOLBAR_RIGHT_CLICK)
            return std::make_unique<wxAuiToolBarEvent>(type, id);
        return std::make_unique<wxCommandEvent>(type, id);
    }
};

// Every row reaches its handler. The commands that open their own dialogs,
// windows or ports are tested with those (their own test files); the ones
// still to come say once that they are not available yet.
TEST_F(CommandTable, EveryCommandReachesItsHandler)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    for (const CommandRow& row : commandRows()) {
        // Member function pointers print as bytes at best, so the trace is what names the row that
        // failed.
        SCOPED_TRACE(testing::Message() << row.handlerName << " for id " << row.id);
        // This compares the binding without running the handler, so it can be done for commands
        // that would open a modal dialog and block the test.
        EXPECT_TRUE(boundHandler(row.type, row.id) == row.handler);
        // Only these rows are also sent as events, because their handlers do nothing but show one
        // message.
        const bool standIn = row.id == ID_SELECT_CUTTER || row.id == ID_SELECT_CUTTER_BUTTON
                             || row.type == wxEVT_AUITOOLBAR_RIGHT_CLICK;
        if (!standIn)
            continue;
        // Cleared for each row, so that the count below is of this event's messages alone.
        messages.clear();
        auto event = commandEvent(row.type, row.id);
        event->SetEventObject(gui);
        // True means that a handler took the event and did not skip it.
        EXPECT_TRUE(gui->ProcessWindowEvent(*event));
        EXPECT_EQ(messages.size(), 1u);
    }
}

TEST_F(CommandTable, FrameEventsReachTheirHandlers)
{
    // The three ways a window or session is closed share OnClose, so a change to that handler
    // affects all of them.
    const std::pair<wxEventType, wxEventFunction> rows[] = {
        {wxEVT_CLOSE_WINDOW, wxCloseEventHandler(cGui::OnClose)},
        {wxEVT_END_SESSION, wxCloseEventHandler(cGui::OnClose)},
        {wxEVT_QUERY_END_SESSION, wxCloseEventHandler(cGui::OnClose)},
        {wxEVT_SIZE, wxSizeEventHandler(cGui::OnSize)},
        {wxEVT_MAXIMIZE, wxMaximizeEventHandler(cGui::OnMaximize)},
        {wxEVT_KEY_DOWN, wxKeyEventHandler(cGui::OnKeyDown)},
        {wxEVT_KEY_UP, wxKeyEventHandler(cGui::OnKeyUp)},
        {wxEVT_MENU, wxCommandEventHandler(cGui::OnQuit)},
    };
    for (const auto& [type, handler] : rows) {
        // The quit command is bound to its own id, so its row cannot be looked up with an
        // arbitrary one.
        const int id = type == wxEVT_MENU ? ID_QUIT : 4711; // any id for the frame's own events
        EXPECT_TRUE(boundHandler(type, id) == handler) << type;
    }
    // The toolkit's standard exit id leads to the same handler as the program's own quit id.
    EXPECT_TRUE(boundHandler(wxEVT_MENU, wxID_EXIT) == wxCommandEventHandler(cGui::OnQuit));
}

TEST_F(CommandTable, IdsOutsideTheTableReachNoHandler)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // Two kinds of miss: ids next to a range or in a gap, such as 12499 and 12532 around 12500 to
    // 12531, and known ids with the wrong event type, such as 1580, which is bound for a button
    // but not for a menu.
    const std::pair<wxEventType, int> rows[] = {
        {wxEVT_MENU, 12532},  {wxEVT_MENU, 12499}, {wxEVT_MENU, 14056}, {wxEVT_MENU, 1410},
        {wxEVT_MENU, 1580},   {wxEVT_BUTTON, 1550}, {wxEVT_TEXT, 1591},  {wxEVT_AUITOOLBAR_RIGHT_CLICK, 14056},
        {wxEVT_AUITOOLBAR_RIGHT_CLICK, 1607},
    };
    for (const auto& [type, id] : rows) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        EXPECT_EQ(boundHandler(type, id), nullptr);
        auto event = commandEvent(type, id);
        event->SetEventObject(gui);
        // Goes further than the lookup above: the event also passes through the base classes'
        // tables and on to the application, and nobody may take it.
        EXPECT_FALSE(gui->ProcessWindowEvent(*event));
    }
    // Not cleared inside the loop, so this covers all the events sent.
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandTable, NotAvailableNamesTheMenuEntry)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    wxCommandEvent menu(wxEVT_MENU, ID_SELECT_CUTTER);
    gui->ProcessWindowEvent(menu);
    wxCommandEvent button(wxEVT_BUTTON, ID_SELECT_CUTTER_BUTTON); // the same command without a menu entry
    gui->ProcessWindowEvent(button);
    // Comparing the whole list also fixes the order and that each event gave exactly one message.
    // The menu's message carries a second text, E11; the button's is a different text on its own.
    EXPECT_EQ(messages, (std::vector<wxString>{"E601 E11", "E602"}));
}

TEST_F(CommandTable, MissingRecentFileOpensNothingAndSaysNothing)
{
    // Written before the frame starts, so that it comes up with these settings. Only the second
    // entry is named, so the loop below meets a path that does not exist as well as entries this
    // test leaves unset.
    writeConfigKeys("<RecFile2>/nowhere/gone.eps</RecFile2>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // A known name, so that a handler which opened something or cleared the document would be
    // noticed at the end.
    gui->getDocument()->setFileName("/jobs/current.tvpro2");
    // Relies on the five recent-file ids following each other without a gap.
    for (int id = ID_RECENT_FILE1; id < ID_RECENT_FILE1 + 5; ++id) {
        wxCommandEvent event(wxEVT_MENU, id);
        gui->ProcessWindowEvent(event);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(gui->getDocument()->getFileName(), "/jobs/current.tvpro2");
}

// --- Quit path ---------------------------------------------------------------------------

class QuitPath : public FrameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuitPath, SavesTheFrameSettingsAndDestroysTheFrame)
{
    // Set up front so that the save on quitting can be checked for this value too.
    writeConfigKeys("<ViewUpward>1</ViewUpward>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // The document is still used after the frame has been deleted, so it is taken while gui is
    // valid.
    cTrelvic& doc = *gui->getDocument();
    gui->Show();
    gui->Move(30, 40);
    wxTheApp->ProcessIdle();
    // The window manager may place the frame elsewhere than at 30, 40, so the saved value is
    // compared with the position it really has.
    const wxPoint pos = gui->GetPosition();
    const std::string way = GetParam();
    if (way == "close") {
        gui->Close();
    } else if (way == "end-session") {
        // Close() sends wxEVT_CLOSE_WINDOW, so the end of a session has to be sent as an event of
        // its own.
        wxCloseEvent event(wxEVT_END_SESSION, gui->GetId());
        event.SetEventObject(gui);
        gui->ProcessWindowEvent(event);
    } else {
        // The two ids come from different enums; the casts give the conditional one plain type.
        wxCommandEvent event(wxEVT_MENU, way == "quit" ? int(ID_QUIT) : int(wxID_EXIT));
        gui->ProcessWindowEvent(event);
    }
    // Destroying a top-level window only puts it on the toolkit's list for deletion, so gui stays
    // valid until the next idle processing.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(gui));
    EXPECT_EQ(configValue("XPos"), wxString::Format("%d", pos.x));
    EXPECT_EQ(configValue("ViewUpward"), "1");
    // This key is not among those written above, so finding it shows that the frame wrote out its
    // own state and did not merely leave the file as it was.
    EXPECT_EQ(configValue("showTileOverlap"), "1");

    // A second close before the toolkit has deleted the frame saves nothing.
    writeConfigKeys("");
    // With the keys emptied first, any second save would bring XPos back.
    gui->Close();
    EXPECT_EQ(configValue("XPos"), "");
    // Idle processing deletes the waiting frame; gui must not be used from here on.
    wxTheApp->ProcessIdle();
    // The document has to drop its pointer to the frame, or it would keep one to a deleted window.
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_TRUE(messages.empty());
    doc.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitPath, ::testing::Values("close", "end-session", "quit", "system-quit"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows no dash in a test name, so "end-session" becomes
                             // "endsession".
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
} // namespace trv::test
