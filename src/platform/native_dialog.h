#pragma once
// Native dialogs and the input they hold. Ending a dialog that the toolkit
// runs natively: on GTK a message box runs GTK's own modal loop
// (gtk_dialog_run), which the toolkit's EndModal cannot end. Used when the
// program must close while such a box waits for an answer (SIGTERM at the
// end of a session). Keeping a window usable beside a modal dialog (help).
//
// Main thread only.

#include <vector>

namespace trv::platform {

// Answers the native dialog behind widget (the toolkit window's handle) as if
// its window had been closed: its modal loop ends and the box reports
// "cancelled". False, doing nothing, when widget is no native dialog.
bool closeNativeDialog(void* widget);

// Answers, as closeNativeDialog does, every modal dialog shown that is not
// one of own (the toolkit's windows' handles): the boxes GTK shows on its
// own over a dialog of the toolkit (the file chooser's error and question
// boxes) run a modal loop above the toolkit's, which holds every end of
// the toolkit's dialog until the box is answered. The number answered.
int closeForeignDialogs(const std::vector<void*>& own);

// Gives the native top-level window behind widget an input group of its
// own. On GTK a modal dialog holds the input of every window of its group
// (its grab); a window of another group keeps taking clicks and keys while
// the dialog runs, and holds nothing of the dialog's. False, doing nothing,
// when widget is no native top-level window.
bool separateInputGroup(void* widget);

} // namespace trv::platform
