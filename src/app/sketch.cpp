#include "app/sketch.h"

#include "app/app.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "import/vec_transfer.h"
#include "model/color.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <string>

namespace trv {

bool startProgram(const std::vector<wxString>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<std::string> utf8;
    for (const wxString& a : arguments)
        utf8.push_back(a.utf8_string());
    std::vector<const char*> argv;
    for (const std::string& a : utf8)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}

wxString sketchExchangePath(const cTrelvic& doc)
{
    const wxString sep = wxFileName::GetPathSeparator();
    return doc.getUserDataPath() + sep + wxS("Import") + sep + wxS("trelsketch.vec");
}

bool writeSketchExchange(cTrelvic& doc, wxString* error)
{
    std::vector<CMYK_color> colors;
    for (const _color& c : doc.getColorList())
        colors.push_back(c.getCMYK());
    static const tvList<cPath> noMarks;
    const tvList<cPath>& marks = doc.getSelection() ? doc.getSelection()->getRegmarks() : noMarks;
    cVecTransfer transfer;
    cTrelvic* d = &doc;
    const bool notWritten = transfer.write(sketchExchangePath(doc), colors, doc.getImagePaths(), marks, true,
                                           [d](const tvPoint& p) { return d->transformPoint(p, true, true); });
    if (notWritten && error)
        *error = transfer.getError();
    return !notWritten;
}

std::vector<wxString> sketchArguments(const wxString& file)
{
    std::vector<wxString> args{wxString::FromUTF8(TrelvicApp::kSketchProgram)};
    if (!file.empty())
        args.push_back(file);
    return args;
}

} // namespace trv
