#pragma once
// The keyboard focus for keys typed through the X server.
//
// The toolkit names a window the focus at once, but typed keys reach it only
// once the X server has given its frame the input focus. Without a window
// manager nobody does that on a raise: the toolkit asks with the time of the
// last user event it saw, and the server ignores the request when another
// client (or an earlier test) moved the focus later than that. So the focus
// is given here as a window manager gives it on a click: at the server's
// current time.

class wxWindow;

namespace trv::test {

// Gives w the keyboard focus and waits (at most 3 s) until both the toolkit
// and the X server have it there; false when it did not arrive.
bool giveKeyboardFocus(wxWindow* w);

} // namespace trv::test
