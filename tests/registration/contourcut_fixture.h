#pragma once
// What the simple contour cut's tests share: a cutter definition with a
// laser pointer and a page feed, the texts whose digits and wording the jog
// steps change, pictures told apart by their widths, designs with printed
// marks at the corners, a known placement of the print on the cutter, and
// the decoding of the plain HP-GL stream the fake cutter receives.

#include "dlg/dlg_jog.h"
#include "model/point.h"
#include "model/range.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace trv::test::contour {

// The generic HP-GL cutter of the driver package with a laser pointer
// ("LA1;" on, "LA0;" off) and a page feed ("PG;"), as "Laser HP-GL".
inline std::string laserDefinition(std::string generic)
{
    generic.replace(generic.find("Generic HP-GL"), 13, "Laser HP-GL");
    generic.replace(generic.find("<Initialise>"), 12,
                    "<Enable_Laser>LA</Enable_Laser><PageFeed>PG</PageFeed><Initialise>");
    return generic;
}

// The laser pointer's offsets from the knife in config.xml (mm).
constexpr double kLaserX = 3.5;
constexpr double kLaserY = -2.25;

// config.xml keys of the laser cutter on the given port settings; the job
// keys the contour cut overrides are set the other way, and no blade
// offset or over-cut changes the contours.
inline std::string laserCutterKeys(const std::string& port)
{
    return "<Manufacturer>Laser HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>" + port
           + "<LaserXOffset>3.500000</LaserXOffset><LaserYOffset>-2.250000</LaserYOffset>"
             "<KnifeCompValue>0</KnifeCompValue><PathOverlap>0</PathOverlap><UseMountingFrame>0</UseMountingFrame>"
             "<WeedFrame>1</WeedFrame><WeedFrameDistance>5</WeedFrameDistance><SortPaths>0</SortPaths>"
             "<SortXY>0</SortXY><ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
             "<UseEndPosition>0</UseEndPosition><FitArea>0</FitArea><ViewUpward>0</ViewUpward><Rotate90>1</Rotate90>";
}

// The texts the steps change: the title's digits, the word "center".
inline std::string withStepTexts(std::string language)
{
    const std::pair<const char*, const char*> texts[] = {
        {"408", "Mark 1 of 2"},
        {"410", "Aim at the center of mark one"},
        {"411", "Aim at the center of mark two"},
        {"417", "Aim at the center of mark three"},
    };
    for (const auto& [id, text] : texts) {
        const std::string from = std::string("<t id=\"") + id + "\">E" + id + "</t>";
        language.replace(language.find(from), from.size(), std::string("<t id=\"") + id + "\">" + text + "</t>");
    }
    return language;
}

// Escape as the operator presses it: through the dialog's key filter.
inline void pressEscape(dialogs::dlg_jog& jog)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    jog.getKeyFilter()->FilterEvent(key);
}

// The end of a run that cut nothing: the head home, the laser off, the
// page feed and the close, and no cutting move before.
inline void expectCancelledRun(const std::string& stream)
{
    EXPECT_EQ(stream.find("PD"), std::string::npos) << stream;
    const std::string end = "PU0,0;LA0;PG;SP0;";
    EXPECT_EQ(stream.substr(stream.size() - std::min(stream.size(), end.size())), end) << stream;
}

// A PNG one pixel high of the given width.
inline std::string pngOfWidth(int width)
{
    wxMemoryOutputStream out;
    wxImage(width, 1).SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The step pictures and their widths.
const std::pair<const char*, int> kPictures[] = {
    {"contourcut/center_right.png", 11}, {"contourcut/center_left.png", 12}, {"contourcut/center_upper.png", 13},
    {"contourcut/lshape_right.png", 21}, {"contourcut/lshape_left.png", 22}, {"contourcut/lshape_upper.png", 23},
};

// Where the print lies on the cutter: the design point d is printed where
// the laser pointer shines with the head at
//   origin + scale * R(degrees) * (d - designMin).
struct Placement {
    double degrees = 0;
    double scale = 1;
    tvPoint origin;
    tvPoint designMin;

    tvPoint head(const tvPoint& d) const
    {
        const double a = degrees * M_PI / 180.0;
        const double x = d.x - designMin.x;
        const double y = d.y - designMin.y;
        return tvPoint(origin.x + scale * (std::cos(a) * x - std::sin(a) * y),
                       origin.y + scale * (std::sin(a) * x + std::cos(a) * y));
    }
    // The design point under the knife with the head at h.
    tvPoint design(const tvPoint& h) const
    {
        const double a = -degrees * M_PI / 180.0;
        const double x = (h.x - kLaserX - origin.x) / scale;
        const double y = (h.y - kLaserY - origin.y) / scale;
        return tvPoint(designMin.x + std::cos(a) * x - std::sin(a) * y,
                       designMin.y + std::sin(a) * x + std::cos(a) * y);
    }
};

// One command of the stream: its two letters and its numbers.
struct Command {
    std::string name;
    std::vector<long> values;
};

inline std::vector<Command> commands(const std::string& stream)
{
    std::vector<Command> out;
    static const std::regex command("([A-Z]{2})([-0-9,]*);");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), command); it != std::sregex_iterator(); ++it) {
        Command c{(*it)[1], {}};
        const std::string numbers = (*it)[2];
        static const std::regex number("-?\\d+");
        for (auto n = std::sregex_iterator(numbers.begin(), numbers.end(), number); n != std::sregex_iterator(); ++n)
            c.values.push_back(std::stol(n->str()));
        out.push_back(std::move(c));
    }
    return out;
}

// Head points (mm) of a PU or PD command at 40 units per millimetre, x first.
inline std::vector<tvPoint> headPoints(const Command& c)
{
    std::vector<tvPoint> out;
    for (std::size_t i = 0; i + 1 < c.values.size(); i += 2)
        out.emplace_back(c.values[i] / 40.0, c.values[i + 1] / 40.0);
    return out;
}

// Distance of p from the segment a-b.
inline double segmentDistance(const tvPoint& p, const tvPoint& a, const tvPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

} // namespace trv::test::contour
