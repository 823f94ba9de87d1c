// The manufacturer and model lists of the cutter setup, from a driver package
// (and the desktop folder that replaces it), walked where the loader walks.
#include "device/driver_catalog.h"

#include "device/driver.h"
#include "tests/device/driver_test_support.h"
#include "tests/support/zip_builder.h"

#include <string>
#include <vector>

namespace trv::test {
namespace {

std::vector<std::string> plain(const std::vector<wxString>& names)
{
    std::vector<std::string> out;
    for (const wxString& n : names)
        out.push_back(n.utf8_string());
    return out;
}

class DriverCatalog : public DriverTest {
protected:
    void writePackage(const ZipBuilder& zip) { ASSERT_TRUE(zip.write(dir() / "res" / "drivers.pkg")); }
};

TEST_F(DriverCatalog, ListsFromThePackage)
{
    ZipBuilder zip;
    zip.add("b.xml", definitionXml("Zeta", {}, basicCommands(), plotterXml("Z1")))
        .add("a.xml", definitionXml("acme", {}, basicCommands(), plotterXml("B 60") + plotterXml("a 30")))
        // The same maker again, in other letter case: one entry, the first spelling.
        .add("c.xml", definitionXml("ACME", {}, basicCommands(), plotterXml("Other")))
        .add("d.xml", definitionXml("Brand", {}, basicCommands(),
                                     plotterXml("X2") + plotterXml("x2") + plotterXml("A1")))
        .add("e.xml", definitionXml("Bare", {}, basicCommands()))
        .add("broken.xml", "<Driver><Manufacturer>Broken</Manufacturer>")
        .add("nomaker.xml", "<?xml version=\"1.0\"?><Driver><Models/></Driver>")
        .add("readme.txt", "not a definition");
    writePackage(zip);

    // Plain comparison: capitals before small letters.
    EXPECT_EQ(plain(listManufacturers(&owner)), (std::vector<std::string>{"Bare", "Brand", "Zeta", "acme"}));
    // Models of the first definition whose Manufacturer matches exactly.
    EXPECT_EQ(plain(listModels(&owner, "acme")), (std::vector<std::string>{"B 60", "a 30"}));
    EXPECT_EQ(plain(listModels(&owner, "ACME")), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(plain(listModels(&owner, "Brand")), (std::vector<std::string>{"A1", "X2"}));
    EXPECT_TRUE(listModels(&owner, "Bare").empty());
    EXPECT_TRUE(listModels(&owner, "Nobody").empty());
    EXPECT_TRUE(listModels(&owner, "").empty());

    // What the lists offer, the loader loads.
    cDriver driver(&owner);
    driver.loadDriver("Brand", "A1");
    EXPECT_EQ(driver.getModelName(), "A1");
}

TEST_F(DriverCatalog, NoPackageGivesEmptyLists)
{
    EXPECT_TRUE(listManufacturers(&owner).empty());
    EXPECT_TRUE(listModels(&owner, "acme").empty());
}

TEST_F(DriverCatalog, DesktopFolderReplacesThePackage)
{
    writePackage(ZipBuilder().add("a.xml", definitionXml("Packaged", {}, basicCommands(), plotterXml("P"))));
    addDefinition("mine.xml", definitionXml("Own", {}, basicCommands(), plotterXml("O1")));
    // Larger than any definition: skipped as the loader skips it.
    addDefinition("huge.xml", definitionXml("Huge", {}, basicCommands(), std::string(5 * 1024 * 1024, ' ')));
    EXPECT_EQ(plain(listManufacturers(&owner)), std::vector<std::string>{"Own"});
    EXPECT_EQ(plain(listModels(&owner, "Own")), std::vector<std::string>{"O1"});
}

} // namespace
} // namespace trv::test
