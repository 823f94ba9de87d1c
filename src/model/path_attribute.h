#pragma once
// Per-path cutting attributes, set through the path-attributes dialog and
// handed to the driver plug-in. A path creates its object on first request
// and owns it alone (see cPath). Units and ranges of the numbers are those of
// the configured cutter; nothing here checks them.

#include <wx/string.h>

namespace trv {

class pathAttribute {
public:
    pathAttribute() = default;

    wxString getToolPreset() const { return toolPreset; }
    void setToolPreset(const wxString& value) { toolPreset = value; }
    int getForce() const { return force; }
    void setForce(int value) { force = value; }
    int getSpeed() const { return speed; }
    void setSpeed(int value) { speed = value; }
    int getUpSpeed() const { return upSpeed; }
    void setUpSpeed(int value) { upSpeed = value; }
    int getNumLaps() const { return numLaps; }
    void setNumLaps(int value) { numLaps = value; }
    int getPen() const { return pen; }
    void setPen(int value) { pen = value; }
    int getPause() const { return pause; }
    void setPause(int value) { pause = value; }
    int getUseEngraving() const { return useEngraving; }
    void setUseEngraving(int value) { useEngraving = value; }
    int getEngravingAfterDownTime() const { return engravingAfterDownTime; }
    void setEngravingAfterDownTime(int value) { engravingAfterDownTime = value; }
    int getEngravingBeforeUpTime() const { return engravingBeforeUpTime; }
    void setEngravingBeforeUpTime(int value) { engravingBeforeUpTime = value; }
    double getPounceUp() const { return pounceUp; }
    void setPounceUp(double value) { pounceUp = value; }
    double getPounceDown() const { return pounceDown; }
    void setPounceDown(double value) { pounceDown = value; }

    // The fields that decide how a path is cut: force, numLaps, pen,
    // pounceDown, pounceUp, speed and toolPreset (exact, case-sensitive).
    // upSpeed, pause and the engraving fields are not compared.
    bool hasEqualCutSettings(const pathAttribute& other) const;

private:
    wxString toolPreset;          // name of the tool preset, empty for none
    int force = 0;
    int speed = 0;
    int upSpeed = 0;              // speed of pen-up moves
    int numLaps = 0;              // number of passes
    int pen = 1;                  // pen or tool number
    int pause = 0;
    int useEngraving = 0;         // non-zero: engraving on
    int engravingAfterDownTime = 0;
    int engravingBeforeUpTime = 0;
    double pounceUp = 0.0;
    double pounceDown = 0.0;
};

} // namespace trv
