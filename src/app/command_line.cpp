#include "app/command_line.h"

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <clocale>
#include <cmath>
#include <string>

namespace trv {

namespace {

// The switch table. GF is declared so that the drawing program may pass it,
// and is never read.
const wxCmdLineEntryDesc kSwitches[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help message", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_OPTION, "FILE", "FILE", "File to load", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "WIDTH", "WIDTH", "Set new width", wxCMD_LINE_VAL_DOUBLE, 0},
    {wxCMD_LINE_OPTION, "HEIGHT", "HEIGHT", "Set new height", wxCMD_LINE_VAL_DOUBLE, 0},
    {wxCMD_LINE_SWITCH, "CUT", "CUT", "Cut file directly", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "WEEDINGFRAME", "WEEDINGFRAME", "Add weeding frame", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "WEEDDISTANCE", "WEEDDISTANCE", "Weedingframe distance", wxCMD_LINE_VAL_DOUBLE, 0},
    {wxCMD_LINE_SWITCH, "STOPAFTERCUT", "STOPAFTERCUT", "Stop after cut", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "I", "I", "Import file", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "Q", "Q", "Quit instance", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "GF", "GF", "Called from Trelvic Sketch", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "TSK", "TSK", "Send the file to Trelvic Sketch", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The parser reads numbers with the C library, whose decimal separator
// follows LC_NUMERIC; the command line always uses a point.
class CNumericLocale {
public:
    CNumericLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_old = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    std::string m_old;
};

} // namespace

void cCommandLine::reset()
{
    cut = weedingFrame = stopAfterCut = quit = import = sketchExport = false;
    width = height = 0.0;
    weedDistance = DEFAULT_WEED_DISTANCE_MM;
    weedDistanceGiven = false;
}

cCommandLine::Outcome cCommandLine::parse(const std::vector<wxString>& args, const wxString& commandString)
{
    reset();

    bool parseIt = false;
    if (!commandString.empty()) {
        parseIt = commandString.Contains(wxS("/"));
    } else if (args.size() > 1) {
        for (std::size_t i = 1; i < args.size() && !parseIt; ++i)
            parseIt = args[i].Contains(wxS("/"));
    }

    if (!parseIt) {
        // A file name without "/" that the system split at its blanks is put
        // together again. Arguments that start with a switch are no file name:
        // "-h", or "-FILE" alone from a desktop launch without a file.
        if (args.size() > 1 && !args[1].StartsWith(wxS("-"))) {
            wxString joined;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (i > 1)
                    joined += wxS(' ');
                joined += args[i];
            }
            file = joined;
        }
        return Outcome::NotParsed;
    }

    CNumericLocale numbers;
    wxCmdLineParser parser(kSwitches);
    if (!commandString.empty()) {
        parser.SetCmdLine(commandString);
    } else {
        // The parser takes a C-style argument vector.
        std::vector<std::wstring> storage;
        storage.reserve(args.size());
        for (const wxString& a : args)
            storage.push_back(a.ToStdWstring());
        std::vector<wxChar*> argv;
        for (std::wstring& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        parser.SetCmdLine(static_cast<int>(storage.size()), argv.data());
    }
    if (parser.Parse(false) != 0)
        return Outcome::Rejected;
    // "nan" and "inf" pass the parser's number check; a size or a distance
    // that is not finite counts as a rejected command line.
    for (const wxString name : {wxS("WIDTH"), wxS("HEIGHT"), wxS("WEEDDISTANCE")}) {
        double v = 0.0;
        if (parser.Found(name, &v) && !std::isfinite(v)) {
            if (wxMessageOutput* out = wxMessageOutput::Get())
                out->Printf("Option '%s' needs a finite number.\n", name);
            return Outcome::Rejected;
        }
    }

    wxString text;
    if (parser.Found(wxS("FILE"), &text))
        file = text;
    double number = 0.0;
    if (parser.Found(wxS("WIDTH"), &number))
        width = number;
    if (parser.Found(wxS("HEIGHT"), &number))
        height = number;
    cut = parser.Found(wxS("CUT"));
    sketchExport = parser.Found(wxS("TSK"));
    weedingFrame = parser.Found(wxS("WEEDINGFRAME"));
    if (parser.Found(wxS("WEEDDISTANCE"), &number)) {
        weedDistance = number;
        weedDistanceGiven = true;
    }
    stopAfterCut = parser.Found(wxS("STOPAFTERCUT"));
    quit = parser.Found(wxS("Q"));
    import = parser.Found(wxS("I"));
    return Outcome::Parsed;
}

cCommandString cCommandString::parse(const wxString& command)
{
    cCommandString c;
    if (!command.Contains(wxS("|"))) {
        c.file = command;
        return c;
    }
    c.hasFields = true;
    const wxArrayString f = wxSplit(command, wxS('|'), wxS('\0'));
    auto integer = [&f](std::size_t i, long& out) {
        long v = 0;
        if (i < f.size() && f[i].ToLong(&v, 10))
            out = v;
    };
    auto decimal = [&f](std::size_t i, double& out) {
        double v = 0.0;
        if (i < f.size() && f[i].ToCDouble(&v))
            out = v;
    };
    if (!f.empty())
        c.file = f[0];
    integer(1, c.quit);
    integer(2, c.import);
    integer(3, c.cut);
    decimal(4, c.width);
    decimal(5, c.height);
    decimal(6, c.weedDistance);
    integer(7, c.weedingFrame);
    integer(8, c.stopAfterCut);
    return c;
}

} // namespace trv
