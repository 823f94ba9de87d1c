#pragma once
// The update check. AutoUpdater is all the program knows of it: a check is
// started and runs on its own. SparkleAutoUpdater reads the maker's update
// feed, an RSS "appcast" in the format of the Sparkle framework, and reports
// whether it names a newer version than the running one. It only reads the
// feed: it never downloads or runs an installer.
//
// The feed is fetched over HTTPS only (redirects too) by the curl program,
// started without a shell, on a worker thread; at most 1 MiB is accepted and
// a fetch ends after 30 s. Without a feed address nothing is fetched at all.
//
// Threads: construct, check and destroy on the main thread. The result is
// handed to the main thread through the application object's CallAfter and
// reported there, unless the updater has been destroyed meanwhile.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

namespace trv {

class AutoUpdater {
public:
    virtual ~AutoUpdater() = default;
    // Starts a check in the background and returns at once.
    virtual void checkForUpdates() = 0;
};

// What one check found.
struct UpdateCheckResult {
    enum class Outcome { UpToDate, NewerVersion, Failed };
    Outcome outcome = Outcome::Failed;
    wxString version; // the newest version the feed names (its display form)
    wxString link;    // that version's page (release notes or download page), as the feed gives it
    wxString error;   // English: why the check failed
};

class SparkleAutoUpdater : public AutoUpdater {
public:
    // Fetches url into body; false with an English reason when it cannot.
    // Runs on the worker thread.
    using Fetch = std::function<bool(const wxString& url, std::string& body, wxString& error)>;
    // Receives the result on the main thread.
    using Report = std::function<void(const UpdateCheckResult& result)>;

    // feedAddress: the configured feed; empty means no checks. current: the
    // running version ("2.0.0"). fetch: empty uses fetchWithCurl.
    SparkleAutoUpdater(const wxString& feedAddress, const wxString& currentVersion, Report report,
                       Fetch fetch = Fetch());
    // A check still running ends on its own; its result is dropped.
    ~SparkleAutoUpdater() override;
    SparkleAutoUpdater(const SparkleAutoUpdater&) = delete;
    SparkleAutoUpdater& operator=(const SparkleAutoUpdater&) = delete;

    // Without a feed address: nothing. With an address that is not an
    // https:// address: reports Failed at once, fetches nothing. A call
    // while a check of this updater runs does nothing.
    void checkForUpdates() override;
    bool isChecking() const;

    static bool isAcceptedFeedAddress(const wxString& address);
    // Reads a feed and compares its newest item with current.
    static UpdateCheckResult evaluateFeed(const std::string& body, const wxString& current);
    // Compares dotted version numbers part by part as numbers ("2.10" >
    // "2.9"; a missing part counts as 0). <0, 0 or >0.
    static int compareVersions(const wxString& a, const wxString& b);
    // The default fetch: curl with HTTPS only, fail on HTTP errors, 30 s and
    // 1 MiB at most.
    static bool fetchWithCurl(const wxString& url, std::string& body, wxString& error);

    // Largest feed accepted, in bytes.
    static constexpr std::size_t MAX_FEED_BYTES = 1u << 20;

private:
    struct Shared;
    wxString m_feed;
    wxString m_current;
    Fetch m_fetch;
    std::shared_ptr<Shared> m_shared;
};

} // namespace trv
