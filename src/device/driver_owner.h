#pragma once
// What a command driver needs of whoever owns it: where the settings and the
// driver definitions lie, the loaded cutter-driver plug-ins, someone to ask,
// and (for the registration-mark commands) the design.
//
// The document object implements it in the main program; the spooler, the
// plug-ins' own tools and the tests give smaller implementations. Every
// operation has a default that stands for "no document": the standard
// folders, no plug-ins, nobody to ask and an empty design.
//
// Threads: the driver calls it on the thread it runs on (the cutting job's
// worker while a job runs); an implementation that touches windows hands
// that part to the main thread (see cUserQuestionRelay).

#include "model/path.h"
#include "model/point.h"
#include "model/range.h"

#include <wx/string.h>

#include <functional>

namespace trv {

class cUserQuestion;
class driverPluginBaseList;

class cDriverOwner {
public:
    virtual ~cDriverOwner() = default;

    // Folder of config.xml and cutter_presets.xml, without a trailing
    // separator. Default: the toolkit's per-user data folder.
    virtual wxString getUserDataDir() const;
    // Folder that holds drivers.pkg, without a trailing separator. Default:
    // the toolkit's resource folder.
    virtual wxString getResourceDir() const;
    // The user's desktop folder; a "tvdrivers" folder inside it replaces the
    // driver package. Default: the toolkit's desktop folder.
    virtual wxString getDesktopDir() const;

    // The loaded plug-ins in load order; null when there are none.
    virtual const driverPluginBaseList* getDriverPlugins() const { return nullptr; }
    // Who answers the mark commands' confirmations and hears the driver's
    // refusals; null when nobody can. Callable from the driver's thread (see
    // the header comment).
    virtual cUserQuestion* getUserQuestion() { return nullptr; }
    // The numbered text of the user's language; empty when the owner has no
    // texts (the driver then uses an English line of its own).
    virtual wxString getText(long textId) const { return {}; }

    // --- the design, for the registration-mark commands ---
    // True when there is a design to send mark commands for.
    virtual bool hasDesign() const { return false; }
    // Bounding range of the design in mm, as the document shows it.
    virtual tvRange getImageRange() const { return {}; }
    // Width and height of that range in mm.
    virtual tvPoint getImageSize() const
    {
        const tvRange r = getImageRange();
        return {r.max.x - r.min.x, r.max.y - r.min.y};
    }
    // Visits the design's paths in document order with their ranges (as the
    // document's getPathRange gives them), then, when withRegmarks, the
    // registration marks. The paths stay in their lists, unchanged in
    // position, until the job ends: the driver keeps pointers to the paths
    // whose status it changed.
    virtual void forEachPath(bool withRegmarks,
                             const std::function<void(cPath& path, const tvRange& range)>& visit)
    {
    }
    // Fit-area flag of the current layer and the document.
    virtual void setFitArea(bool on) {}
    // Recomputes the image range (and the tiles when withTiles).
    virtual void updateImageRange(bool withTiles) {}

    // ---- the roll size, for the media-size read-off (driver_readback.cpp) ----
    // The loaded media in mm, as kept under RollSizeX (x) and RollSizeY (y).
    // The read-off reads it and writes back what the cutter answered; one axis
    // may stay as it was. Default: no document, nothing kept.
    virtual tvPoint getRollSize() const { return {}; }
    virtual void setRollSize(const tvPoint& size) {}
    // ---- end of the roll size ----
};

} // namespace trv
