// The plug-in host against real libraries in a temporary plug-ins folder:
// which files become plug-ins, how users find them, and that every object is
// deleted by its own library before any library is unloaded.

#include "device/drivers_modular_core.h"

#include "tests/support/test_env.h"

#include <wx/app.h>
#include <wx/dynlib.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuilt = TRV_TEST_PLUGINS_DIR;

std::vector<std::string> namesOf(const trv::driverPluginBaseList& list)
{
    std::vector<std::string> names;
    for (auto* node = list.GetFirst(); node; node = node->GetNext())
        names.push_back(node->GetData()->getName().ToStdString());
    return names;
}

class PluginHostTest : public trv::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("TRV_PLUGIN_TRACE", path("trace.txt").c_str(), 1);
    }
    void TearDown() override
    {
        m_host.reset();
        unsetenv("TRV_PLUGIN_TRACE");
        TempDirTest::TearDown();
    }

    // Copies a built test library into the drivers folder under a new name.
    void install(const std::string& built, const std::string& as)
    {
        const fs::path target = drivers() / as;
        fs::create_directories(target.parent_path());
        fs::copy_file(kBuilt / (built + ".so"), target, fs::copy_options::overwrite_existing);
    }
    fs::path plugins() const { return path("plugins"); }
    fs::path drivers() const { return plugins() / "drivers"; }

    trv::driversModularCore& load()
    {
        m_host = std::make_unique<trv::driversModularCore>(wxString::FromUTF8(plugins().string()));
        EXPECT_TRUE(m_host->LoadDriverPlugins());
        return *m_host;
    }
    void destroyHost() { m_host.reset(); }

    std::vector<std::string> trace() const
    {
        std::istringstream in(readFile(path("trace.txt")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Position of a trace line; -1 when missing.
    long at(const std::string& line) const
    {
        const auto lines = trace();
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
    }

    std::unique_ptr<trv::driversModularCore> m_host;
};

// --- Which files become plug-ins ---

TEST_F(PluginHostTest, LoadsExactlyThePluginLibrariesAndSkipsEverythingElse)
{
    install("fake_alpha", "alpha.so");
    install("fake_beta", "sub/beta.so");           // subfolders are walked
    install("no_entry", "no_entry.so");            // loads, but no CreatePlugin
    install("fake_alpha", ".hidden_alpha.so");     // hidden file
    install("fake_alpha", ".cache/alpha.so");      // inside a hidden folder
    install("fake_alpha", "alpha.so.bak");         // not named *.so
    writeFile(drivers() / "garbage.so", "not a library at all\n");
    writeFile(drivers() / "notes.txt", "readme\n");

    auto& host = load();

    EXPECT_EQ(namesOf(host.getPluginList()), (std::vector<std::string>{"Alpha", "Beta"}));
    // The library without CreatePlugin was unloaded at once, not kept.
    EXPECT_GE(at("load NoEntry"), 0);
    EXPECT_GT(at("unload NoEntry"), at("load NoEntry"));
    EXPECT_EQ(trace().size(), 6u) << "load/create for Alpha and Beta, load/unload NoEntry";
}

TEST_F(PluginHostTest, MissingDriversFolderLeavesTheListEmpty)
{
    fs::create_directories(plugins());
    auto& host = load();
    EXPECT_TRUE(host.getPluginList().IsEmpty());
    EXPECT_EQ(trv::findDriverPlugin(host.getPluginList(), "Alpha"), nullptr);
}

TEST_F(PluginHostTest, SkippedLibrariesAreLoggedWithTheirReason)
{
    install("no_entry", "no_entry.so");
    writeFile(drivers() / "garbage.so", "not a library at all\n");

    struct Collect : wxLog {
        std::string text;
        void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
        {
            text += msg.ToStdString() + "\n";
        }
    } collect;
    wxLog* old = wxLog::SetActiveTarget(&collect);
    const wxLogLevel oldLevel = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Debug);
    load();
    wxLog::SetLogLevel(oldLevel);
    wxLog::SetActiveTarget(old);

    EXPECT_NE(collect.text.find("no_entry.so' skipped: it exports no CreatePlugin"), std::string::npos)
        << collect.text;
    EXPECT_NE(collect.text.find("garbage.so' skipped"), std::string::npos) << collect.text;
}

TEST_F(PluginHostTest, ConstructorThatThrowsAddsNothingAndUnloadsItsLibrary)
{
    install("fake_faulty", "faulty.so");
    install("fake_beta", "beta.so");
    auto& host = load();
    EXPECT_EQ(namesOf(host.getPluginList()), (std::vector<std::string>{"Beta"}));
    EXPECT_GT(at("unload Faulty"), at("load Faulty"));
    EXPECT_LT(at("create Faulty"), 0);
}

// --- How users find a plug-in ---

TEST_F(PluginHostTest, FindsPluginsByNameAndTakesTheFirstOfTwoWithOneName)
{
    // The same plug-in installed twice (each copy registers its class with the
    // toolkit; the second must not trip the toolkit's duplicate check).
    install("fake_alpha", "a/alpha.so");
    install("fake_beta", "b/beta.so");
    install("fake_alpha", "c/alpha-copy.so");
    auto& host = load();

    const auto& list = host.getPluginList();
    ASSERT_EQ(namesOf(list), (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
    EXPECT_EQ(trv::findDriverPlugin(list, "Alpha"), list.GetFirst()->GetData());
    EXPECT_EQ(trv::findDriverPlugin(list, "Beta"), list.Item(1)->GetData());
    EXPECT_EQ(trv::findDriverPlugin(list, "Roland"), nullptr);
    EXPECT_EQ(trv::findDriverPlugin(list, ""), nullptr);
    EXPECT_EQ(trv::findDriverPlugin(list, "alpha"), nullptr) << "names compare exactly";

    // Calls reach each copy's own code.
    auto* first = list.GetFirst()->GetData();
    auto* copy = list.Item(2)->GetData();
    first->init();
    EXPECT_EQ(first->getCommand("Inits"), "1");
    EXPECT_EQ(copy->getCommand("Inits"), "0");
    EXPECT_EQ(list.Item(1)->GetData()->getAttributesParameters(7), "Beta7;");
    double width = 0, height = 0;
    EXPECT_TRUE(first->pollVinylSize(width, height, false));
    EXPECT_DOUBLE_EQ(width, 610.0);
}

// --- Deleting objects before unloading libraries ---

TEST_F(PluginHostTest, DestroyingTheHostDeletesObjectsThroughDeletePluginThenUnloads)
{
    install("fake_alpha", "alpha.so");
    install("fake_beta", "beta.so");
    load();
    EXPECT_NE(wxClassInfo::FindClass("FakeAlphaPlugin"), nullptr);
    destroyHost();

    for (const std::string who : {"Alpha", "Beta"}) {
        SCOPED_TRACE(who);
        EXPECT_GE(at("DeletePlugin " + who), 0) << "DeletePlugin not called";
        EXPECT_GT(at("destroy " + who), at("DeletePlugin " + who));
        // No library goes while any object is alive.
        EXPECT_GT(at("unload " + who), at("destroy Alpha"));
        EXPECT_GT(at("unload " + who), at("destroy Beta"));
    }
    // The libraries' class information left the toolkit's table with them.
    EXPECT_EQ(wxClassInfo::FindClass("FakeAlphaPlugin"), nullptr);
    EXPECT_EQ(wxClassInfo::FindClass("FakeBetaPlugin"), nullptr);
}

TEST_F(PluginHostTest, UnloadingPluginsKeepsTheLibrariesUntilTheHostGoes)
{
    install("fake_alpha", "alpha.so");
    auto& host = load();
    EXPECT_TRUE(host.UnloadDriverPlugins());
    EXPECT_TRUE(host.getPluginList().IsEmpty());
    EXPECT_GE(at("destroy Alpha"), 0);
    EXPECT_LT(at("unload Alpha"), 0);
    EXPECT_TRUE(host.UnloadDriverPlugins()) << "nothing left to unload";

    destroyHost();
    EXPECT_GT(at("unload Alpha"), at("destroy Alpha"));
    EXPECT_EQ(at("DeletePlugin Alpha"), at("destroy Alpha") - 1) << "deleted once";
}

TEST_F(PluginHostTest, LibraryWithoutDeletePluginHasItsObjectDeletedBeforeUnloading)
{
    install("fake_gamma", "gamma.so");
    load();
    destroyHost();
    EXPECT_GE(at("destroy Gamma"), 0);
    EXPECT_GT(at("unload Gamma"), at("destroy Gamma"));
}

// --- The entry points a plug-in exports ---

TEST_F(PluginHostTest, EntryPointMacroExportsOnlyTheEntryPoints)
{
    wxDynamicLibrary library((kBuilt / "fake_delta.so").string(), wxDL_NOW | wxDL_VERBATIM);
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_TRUE(library.HasSymbol("CreatePlugin"));
    EXPECT_TRUE(library.HasSymbol("DeletePlugin"));
    // The interface unit stays private to the plug-in.
    EXPECT_FALSE(library.HasSymbol("_ZN3trv16driverPluginBase12ms_classInfoE"));
    EXPECT_FALSE(library.HasSymbol("_ZN3trv16driverPluginBaseD2Ev"));

    auto create = reinterpret_cast<trv::CreatePluginFunction>(library.GetSymbol("CreatePlugin"));
    auto remove = reinterpret_cast<trv::DeletePluginFunction>(library.GetSymbol("DeletePlugin"));
    trv::driverPluginBase* plugin = create();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Delta");
    EXPECT_EQ(plugin->getCommand("Terminator"), ";");
    EXPECT_EQ(plugin->getCommand("NoSuchKey"), "");
    remove(plugin);
    remove(nullptr); // ignored
    EXPECT_GT(at("destroy Delta"), at("create Delta"));
}

TEST_F(PluginHostTest, HostMadeWithoutAFolderLoadsFromTheInstalledProgramsPluginsFolder)
{
    auto& paths = static_cast<wxStandardPaths&>(wxStandardPaths::Get());
    const wxString oldPrefix = paths.GetInstallPrefix();
    const wxString oldName = wxTheApp->GetAppName();
    wxTheApp->SetAppName("Trelvic2");
    paths.SetInstallPrefix(wxString::FromUTF8(path("prefix").string()));

    const fs::path folder = path("prefix") / "lib" / "Trelvic2" / "drivers";
    fs::create_directories(folder);
    fs::copy_file(kBuilt / "fake_beta.so", folder / "beta.so");
    {
        trv::driversModularCore host;
        EXPECT_EQ(host.GetPluginsFolder(), wxString::FromUTF8((path("prefix") / "lib" / "Trelvic2").string()));
        EXPECT_TRUE(host.LoadDriverPlugins());
        EXPECT_EQ(namesOf(host.getPluginList()), (std::vector<std::string>{"Beta"}));
    }
    paths.SetInstallPrefix(oldPrefix);
    wxTheApp->SetAppName(oldName);
}

} // namespace
