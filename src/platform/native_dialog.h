#pragma once
// Native dialogs and the input they hold. Ending a dialog that the toolkit
// runs natively: on GTK a message box runs GTK's own modal loop
// (gtk_dialog_run), which the toolkit's EndModal cannot end. Used when the
// program must close while such a box waits for an answer (SIGTERM at the
// end of a session). Keeping a window usable beside a modal dialog (help).
//
// Main thread only.

namespace trv::platform {

// Answers the native dialog behind widget (the toolkit window's handle) as if
// its window had been closed: its modal loop ends and the box reports
// "cancelled". False, doing nothing, when widget is no native dialog.
bool closeNativeDialog(void* widget);

// Gives the native top-level window behind widget an input group of its
// own. On GTK a modal dialog holds the input of every window of its group
// (its grab); a window of another group keeps taking clicks and keys while
// the dialog runs, and holds nothing of the dialog's. False, doing nothing,
// when widget is no native top-level window.
bool separateInputGroup(void* widget);

} // namespace trv::platform
