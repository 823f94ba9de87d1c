// trv_job_archive: writes a job archive as a main program sends it to the
// spooler, for pictures and hand tests of the spooler.
//
//   trv_job_archive ARCHIVE CUT_DATA [--preview PNG] [FIELD=VALUE ...]
//
// FIELD is one of destination, name, date, customer, vinyl, treatment,
// material, time, misc, user, host, manufacturer, dimensions, copies,
// status, folder, created (seconds since 1970). The id is made from the cut
// data with the default JobIdKey and JobIdCounter.
#include "device/job_archive.h"

#include <wx/ffile.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE CUT_DATA [--preview PNG] [FIELD=VALUE ...]\n", argv[0]);
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    trv::_jobDescription job;
    const std::map<std::string, wxString*> fields = {
        {"destination", &job.destination}, {"name", &job.name},
        {"date", &job.date},               {"customer", &job.customerName},
        {"vinyl", &job.vinylInfo},         {"treatment", &job.treatment},
        {"material", &job.signMaterial},   {"time", &job.estimatedTime},
        {"misc", &job.misc},               {"user", &job.user},
        {"host", &job.host},               {"manufacturer", &job.manufacturer},
        {"dimensions", &job.dimensions},   {"copies", &job.numCopies},
        {"status", &job.status},           {"folder", &job.folder},
    };
    std::vector<unsigned char> png;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
            wxFFile file(wxString::FromUTF8(argv[++i]), "rb");
            png.resize(file.IsOpened() ? static_cast<size_t>(file.Length()) : 0);
            if (!file.IsOpened() || file.Read(png.data(), png.size()) != png.size()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            continue;
        }
        const char* eq = std::strchr(argv[i], '=');
        const std::string key = eq ? std::string(argv[i], static_cast<size_t>(eq - argv[i])) : std::string(argv[i]);
        if (eq && key == "created") {
            job.created = std::strtoull(eq + 1, nullptr, 10);
        } else if (auto it = fields.find(key); eq && it != fields.end()) {
            *it->second = wxString::FromUTF8(eq + 1);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    wxString error;
    if (!trv::cJobArchive::write(wxString::FromUTF8(argv[1]), job, png, wxString::FromUTF8(argv[2]),
                                 trv::cJobIdCipher(), error)) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
        return 1;
    }
    return 0;
}
