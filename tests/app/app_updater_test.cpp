// The update check's own part: which feeds are fetched at all, how an
// appcast is read and how versions compare. No network: fetches are faked.

#include "platform/updater.h"
#include "tests/support/test_env.h"

#include <wx/log.h>

#include <string>

namespace trv::test {
namespace {

using Outcome = UpdateCheckResult::Outcome;

// Wraps the items in a complete feed with one channel. The sparkle namespace is declared on the
// root element, so items passed in can use the sparkle: prefix and still be well-formed XML.
std::string appcast(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Trelvic</title>"
           + items + "</channel></rss>";
}

TEST(UpdateVersions, CompareNumericallyPartByPart)
{
    // The sign belongs to a compared with b. Missing parts count as zero, so "2" equals "2.0.0"
    // and "" equals "0". Parts compare as numbers, which puts "2.10" above "2.9". Text after a
    // part's digits carries no weight: "2.0.0-rc1" equals "2.0.0". The twenty-digit row is too
    // large for a 64-bit integer and must still come out greater, not wrap round.
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"2.0.0", "2.0.0", 0}, {"2.0.1", "2.0.0", 1}, {"2.10", "2.9", 1}, {"2", "2.0.0", 0},
        {"1.9.9", "2.0", -1},  {"2.0.0-rc1", "2.0.0", 0}, {"3rc1", "2.5", 1}, {"", "0", 0},
        {"99999999999999999999", "2", 1},
    };
    for (const Row& r : rows) {
        const int got = SparkleAutoUpdater::compareVersions(r.a, r.b);
        // Only the sign of the result is relied on: a result of 7 gives 1 - 0 = 1, and -3 gives 0
        // - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), r.sign) << r.a << " vs " << r.b;
    }
}

TEST(UpdateFeed, NewestItemDecides)
{
    // The newest item stands in the middle, so neither the first nor the last position finds it.
    // The first item's 201 would beat 2.1.0 if it were compared, so its short version string has
    // to take precedence. The second item carries its version only as an enclosure attribute.
    const std::string feed = appcast(
        "<item><title>2.0.1</title><sparkle:version>201</sparkle:version>"
        "<sparkle:shortVersionString>2.0.1</sparkle:shortVersionString>"
        "<link>https://example.invalid/2.0.1</link></item>"
        "<item><title>2.1</title><enclosure url=\"https://example.invalid/t.deb\" sparkle:version=\"2.1.0\"/>"
        "<sparkle:releaseNotesLink>https://example.invalid/notes-2.1</sparkle:releaseNotesLink></item>"
        "<item><title>old</title><sparkle:shortVersionString>1.8</sparkle:shortVersionString></item>");
    const UpdateCheckResult r = SparkleAutoUpdater::evaluateFeed(feed, "2.0.0");
    EXPECT_EQ(r.outcome, Outcome::NewerVersion);
    EXPECT_EQ(r.version, "2.1.0");
    // The notes page is reported, not the enclosure's download address.
    EXPECT_EQ(r.link, "https://example.invalid/notes-2.1");

    // "2.1" equals the feed's 2.1.0, and an equal version is no update.
    EXPECT_EQ(SparkleAutoUpdater::evaluateFeed(feed, "2.1").outcome, Outcome::UpToDate);
    EXPECT_EQ(SparkleAutoUpdater::evaluateFeed(feed, "3.0").outcome, Outcome::UpToDate);
}

TEST(UpdateFeed, BrokenFeedsFailWithAReason)
{
    const std::string cases[] = {
        "",
        "<html><body>login</body></html>",
        appcast("<item><title>no version</title></item>"),
        appcast("<item><sparkle:version>abc</sparkle:version></item>"),
        appcast("<item><sparkle:version>2.5").substr(0, 80), // truncated
        std::string(SparkleAutoUpdater::MAX_FEED_BYTES + 1, ' '),
    };
    for (const std::string& body : cases) {
        const UpdateCheckResult r = SparkleAutoUpdater::evaluateFeed(body, "2.0.0");
        EXPECT_EQ(r.outcome, Outcome::Failed) << body.substr(0, 60);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(UpdateFeed, OnlyHttpsAddressesAreFetched)
{
    EXPECT_TRUE(SparkleAutoUpdater::isAcceptedFeedAddress("https://updates.example.invalid/appcast.xml"));
    EXPECT_TRUE(SparkleAutoUpdater::isAcceptedFeedAddress("HTTPS://updates.example.invalid/a.xml"));
    // Besides other schemes, this covers an address without a host, one with a blank in it, and
    // one with a leading dash, which curl's command line would take for an option.
    for (const char* bad : {"http://updates.example.invalid/appcast.xml", "file:///etc/passwd", "https://",
                            "ftp://x/y", "-K/etc/passwd", "https://a b"})
        EXPECT_FALSE(SparkleAutoUpdater::isAcceptedFeedAddress(bad)) << bad;

    std::string body;
    wxString error;
    // Called directly, without checkForUpdates in front, the fetch itself has to return false and
    // fill in the error.
    EXPECT_FALSE(SparkleAutoUpdater::fetchWithCurl("http://updates.example.invalid/a.xml", body, error));
    EXPECT_FALSE(error.empty());
}

TEST(UpdateCheck, NoFeedAddressDoesNothing)
{
    bool fetched = false;
    bool reported = false;
    // An address of blanks counts as none. The callbacks write to the locals by reference, so
    // these are declared ahead of the updater and outlive it.
    SparkleAutoUpdater updater(
        "  ", "2.0.0", [&](const UpdateCheckResult&) { reported = true; },
        [&](const wxString&, std::string&, wxString&) {
            fetched = true;
            return false;
        });
    updater.checkForUpdates();
    EXPECT_FALSE(updater.isChecking());
    EXPECT_FALSE(fetched);
    EXPECT_FALSE(reported);
}

TEST(UpdateCheck, PlainHttpFeedIsRefusedWithoutFetching)
{
    bool fetched = false;
    UpdateCheckResult got;
    // A count, unlike a flag, also shows a failure reported twice.
    int reports = 0;
    // Silences wxWidgets logging until the end of the test, as a refusal is expected here.
    wxLogNull quiet;
    SparkleAutoUpdater updater(
        "http://updates.example.invalid/appcast.xml", "2.0.0",
        [&](const UpdateCheckResult& r) {
            got = r;
            ++reports;
        },
        [&](const wxString&, std::string&, wxString&) {
            fetched = true;
            return false;
        });
    updater.checkForUpdates();
    EXPECT_FALSE(fetched);
    // Unlike a blank address, a refused one is reported, and before checkForUpdates returns, since
    // no event loop runs in between.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(got.outcome, Outcome::Failed);
}

} // namespace
} // namespace trv::test
