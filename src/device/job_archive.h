#pragma once
// The job archive: the zip file in which a cut job travels from the main
// program to the spooler program, and stays in the spooler's queue folder.
// The spooler program compiles this file too: wxBase only, no document.
//
// Entries, in this order, deflated at the default level, each stamped with the
// local time it was written:
//   job.xml  the job description (below), UTF-8
//   job.png  the preview picture as PNG; present but empty without a picture
//   job.plt  the cutter command stream, byte for byte as the driver wrote it
//
// job.xml: XML 1.0, UTF-8, indented by 2 blanks. Root `job` with the
// attributes `destination` and `name` (in this order); children in this order:
// `job_information` (empty element; attributes date, customername, vinylinfo,
// treatment, signmaterial, estimatedtime, misc), then the text elements id,
// user, host, manufacturer, dimensions, numcopies, status, folder, created,
// progress. No element is left out; empty fields are written empty.
//
// Threads: stateless; any thread. Failures are results with an English text
// beginning with "Error: ", never exceptions.

#include "device/spooler_protocol.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trv {

// One job as job.xml describes it.
struct _jobDescription {
    wxString destination; // the spooler device that is to cut the job
    wxString name;        // job name the spooler shows
    // The document's job information.
    wxString date;
    wxString customerName;
    wxString vinylInfo;
    wxString treatment;
    wxString signMaterial;
    wxString estimatedTime;
    wxString misc;
    wxString id;              // job identifier (cJobIdCipher); cJobArchive::write sets it
    wxString user;            // full name of the sending user
    wxString host;            // host name of the sending computer
    wxString manufacturer;    // cutter manufacturer
    wxString dimensions;      // size text of the job, for instance "120.50 x 30.00 mm"
    wxString numCopies = "0"; // copies, decimal
    // The spooler sends a queued job on its own when the lower-cased status
    // contains "send"; any other status waits for the user.
    wxString status = "send";
    wxString folder = "current";
    uint64_t created = 0; // sending time, whole seconds since 1970-01-01 00:00 UTC
    int progress = 0;
};

class cJobArchive {
public:
    static constexpr const char* kDescriptionEntry = "job.xml";
    static constexpr const char* kPreviewEntry = "job.png";
    static constexpr const char* kCutDataEntry = "job.plt";
    // A job.xml larger than this (unpacked) is refused when read: a real one
    // holds a few short texts.
    static constexpr size_t kMaxDescriptionBytes = 1 << 20;

    // job.xml as it is written: declaration, UTF-8 bytes, indentation 2.
    // Characters that XML 1.0 cannot carry (control characters other than tab,
    // line feed and carriage return) are written as "_", so that the spooler
    // can always read the description back.
    static std::string describe(const _jobDescription& job);

    // Writes a new archive at archivePath (an existing file is replaced): the
    // description, the preview (png: the bytes of a PNG file, empty for none)
    // and a copy of the cut-data file. Sets job.id from the cut data's byte size
    // first (empty when the cipher fails). On failure (the cut data cannot be
    // read whole, the archive cannot be written) returns false with error set
    // and removes what it wrote at archivePath (a cut-data file it cannot open
    // leaves archivePath untouched). The cut-data file is only read.
    static bool write(const wxString& archivePath, _jobDescription& job, const std::vector<unsigned char>& png,
                      const wxString& cutDataPath, const cJobIdCipher& cipher, wxString& error);

    // What the spooler reads of an archive.
    struct Content {
        _jobDescription job;       // read with the XML store's rules; missing texts empty, numbers 0
        bool hasCutData = false;   // there is a job.plt entry
        uint64_t cutDataSize = 0;  // its unpacked byte size
    };
    // Reads job.xml (the first entry of that name) and the size of job.plt.
    // False with error when the file is not a readable zip, has no job.xml, or
    // job.xml is too large or not well-formed XML.
    static bool read(const wxString& archivePath, Content& out, wxString& error);

    // The spooler's check of a read archive for one of its devices.
    enum class Check {
        accepted,
        otherDestination, // destination is not this device's name (compared exactly)
        noId,             // empty id
        badId,            // id too long or not decipherable
        noCutData,        // no job.plt
        sizeMismatch,     // the id stands for another size than job.plt has
    };
    static Check check(const Content& content, const wxString& device, const cJobIdCipher& cipher);
};

} // namespace trv
