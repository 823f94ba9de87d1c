#pragma once
// The hand-over to the sibling drawing program: the exchange file in the
// user data folder's "Import" folder and the program's argument vector.
// The program is started with an argument array, never through a shell.
//
// Main thread only.

#include <wx/string.h>

#include <functional>
#include <vector>

namespace trv {

class cTrelvic;

// Starts a program asynchronously with the arguments (the program first);
// false when it could not be started. Tests replace it to record the calls.
using ProgramStarter = std::function<bool(const std::vector<wxString>& arguments)>;
// Starts the argument array without waiting for the program; false (and
// the reason in the log) when the system could not start it.
bool startProgram(const std::vector<wxString>& arguments);

// <user data folder>/Import/trelsketch.vec.
wxString sketchExchangePath(const cTrelvic& doc);
// Writes the paths of the active colours and the registration marks to the
// exchange file; true when it was written. error gets the reason otherwise.
bool writeSketchExchange(cTrelvic& doc, wxString* error = nullptr);
// The drawing program's arguments: the program, then the file when one is
// given.
std::vector<wxString> sketchArguments(const wxString& file);
// What the operator is told when the drawing program could not be started:
// the document's text with the program's name.
wxString sketchNotStartedText(const cTrelvic& doc);

} // namespace trv
