// Fuzz target: a Roland cutter's answers to the media-size poll. The same
// bytes go to the TCP, USB and serial readers; a size, when one comes out,
// is finite and above 0.

#include "plugins/roland/roland_media_replies.h"

#include "tests/support/fuzz_init.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const std::optional<trv::roland::MediaSize>& size)
{
    if (size && (!(size->width > 0) || !(size->length > 0) || !std::isfinite(size->width) ||
                 !std::isfinite(size->length)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    trv::fuzz::initToolkit();
    check(trv::roland::tcpReply(data, size));
    check(trv::roland::usbReply(data, size));
    check(trv::roland::serialReply(wxString::From8BitData(reinterpret_cast<const char*>(data), size)));
    return 0;
}
