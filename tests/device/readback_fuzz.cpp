// Fuzz target: a cutter's answers to the read-off, as the driver reads them
// back from a port or from the spooler. The first byte picks the answer
// format and the design's turn, the second the device units per mm; the rest
// is the answer. A size, when one comes out, is finite and above 0.
#include "device/readback_answers.h"


#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Units per mm of real definitions, and extremes.
constexpr double kUnits[] = {40, 39.37, 100, 10, 1, 0.01, 1016, 1e-300};

void checkSize(double v)
{
    if (!std::isfinite(v) || !(v > 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool dmpl = data[0] & 1;
    const bool rotate90 = data[0] & 2;
    const double unitsX = kUnits[data[1] % std::size(kUnits)];
    const double unitsY = kUnits[(data[1] / std::size(kUnits)) % std::size(kUnits)];
    const std::string answer(reinterpret_cast<const char*>(data) + 2, size - 2);

    if (const auto width = trv::readback::bd50Width(answer))
        checkSize(*width);
    if (const auto length = trv::readback::hardclipLength(answer, unitsY))
        checkSize(*length);
    if (const auto media = trv::readback::pluginSize(answer)) {
        checkSize(media->first);
        checkSize(media->second);
    }
    if (const auto media = trv::readback::hardclipSize(answer, dmpl, unitsX, unitsY, rotate90)) {
        checkSize(media->first);
        checkSize(media->second);
    }
    return 0;
}
