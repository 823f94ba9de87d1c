#pragma once
// The text of a native spin button (the toolkit's whole-number wxSpinCtrl on
// GTK). GTK reads the text whenever the button updates (it loses the focus,
// Enter is pressed, the program asks for the value): an empty text reads 0,
// raised to the minimum, so that an emptied count of copies became 1 and an
// emptied force 0 ("not set") without a word.
//
// Main thread only.

namespace trv::platform {

// From now on the spin button behind widget (the toolkit window's handle)
// keeps what is typed into it as typed (GTK's numeric mode, which dropped a
// decimal mark and letters key by key, is off), and a text for which
// isNumber (given the UTF-8 text) is false ("2.5" where a whole number is
// wanted, "abc", an empty field) updates to the value the button holds, and
// the button shows it again. False, doing nothing, when widget is no native
// spin button.
bool keepSpinValueWithoutNumber(void* widget, bool (*isNumber)(const char* utf8));

} // namespace trv::platform
