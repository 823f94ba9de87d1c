#pragma once
// Ending a dialog that the toolkit runs natively: on GTK a message box runs
// GTK's own modal loop (gtk_dialog_run), which the toolkit's EndModal cannot
// end. Used when the program must close while such a box waits for an answer
// (SIGTERM at the end of a session).
//
// Main thread only.

namespace trv::platform {

// Answers the native dialog behind widget (the toolkit window's handle) as if
// its window had been closed: its modal loop ends and the box reports
// "cancelled". False, doing nothing, when widget is no native dialog.
bool closeNativeDialog(void* widget);

} // namespace trv::platform
