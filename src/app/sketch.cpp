/*
 * Hands the design over to a separate drawing program: writeSketchExchange puts colours, paths and
 * registration marks into one file, sketchArguments builds the argument list and startProgram runs
 * it. The functions keep no state between calls, so the caller joins them and has to write the
 * file before starting the program on it. sketchNotStartedText supplies the message for a failed
 * start.
 */
#include "app/sketch.h"

#include "app/app.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "import/vec_transfer.h"
#include "model/color.h"
#include "platform/process.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <string>

namespace trv {

namespace {
// "The drawing program %s could not be started ..."
constexpr long kTextSketchNotStarted = 1213;
} // namespace

bool startProgram(const std::vector<wxString>& arguments)
{
    std::vector<std::string> utf8;
    for (const wxString& a : arguments)
        utf8.push_back(a.utf8_string());
    // The toolkit's asynchronous start answers with the child's id even
    // when the program cannot be executed: a missing program passed for a
    // started one.
    std::string error;
    if (platform::startProgram(utf8, &error))
        return true;
    // An empty argument list is logged with an empty program name, because front() on an empty
    // vector is undefined.
    wxLogError("Cannot start %s: %s", arguments.empty() ? wxString() : arguments.front(), wxString::FromUTF8(error));
    return false;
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
    // Without a selection object the static empty list gives the reference something to bind to.
    const tvList<cPath>& marks = doc.getSelection() ? doc.getSelection()->getRegmarks() : noMarks;
    cVecTransfer transfer;
    cTrelvic* d = &doc;
    // write answers true on failure, the reverse of this function's own result, hence the negation
    // at the end.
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

wxString sketchNotStartedText(const cTrelvic& doc)
{
    wxString text = doc._TR(kTextSketchNotStarted);
    text.Replace(wxS("%s"), wxString::FromUTF8(TrelvicApp::kSketchProgram));
    return text;
}

} // namespace trv
