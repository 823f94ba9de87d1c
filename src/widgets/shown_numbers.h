#pragma once
// What a window put into its number fields, for the dialogs of the program
// and the plug-ins' panels alike. Main thread only.

#include <map>

namespace trv::dialogs {

// The numbers a dialog put into its fields, each with what the field read
// back right after it was filled. A field shows a length rounded to the
// display unit's decimals, a spin control clamps to its range and step, so
// reading a field back can give another number than the one stored: kept()
// gives the stored number while the field still reads what it read when it
// was filled, and what the field reads now once the user changed it.
class ShownNumbers {
public:
    void remember(long id, double given, double readBack) { shown[id] = Shown{given, readBack}; }
    // A whole number written into a spin control that then shows `shown`:
    // 0 ("not set", below every control's minimum) is kept while the control
    // is left alone; any other number the control cannot show lies outside
    // the cutter's range, and the control's own value is taken.
    void rememberWhole(long id, long given, long shown) { remember(id, given == 0 ? 0 : shown, shown); }
    // Whether a field that reads now differs from when it was filled (a
    // field never filled counts as changed).
    bool isChanged(long id, double now) const
    {
        const auto it = shown.find(id);
        return it == shown.end() || now != it->second.readBack;
    }
    double kept(long id, double now) const { return isChanged(id, now) ? now : shown.at(id).given; }

private:
    struct Shown {
        double given;
        double readBack;
    };
    std::map<long, Shown> shown;
};

} // namespace trv::dialogs
