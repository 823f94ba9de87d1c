// Fuzz target: a Summa cutter's replies during the OPOS jobs. Any bytes are
// judged, the barcode taken out of them, and its name checked; a name that
// passes never leaves the barcode folder.

#include "registration/opos_jobs.h"

#include "tests/support/fuzz_init.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    trv::fuzz::initToolkit();
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const trv::opos::Reply kind = trv::opos::judgeReply(reply);
    if (kind == trv::opos::Reply::barcode && reply.rfind("<BC>", 0) != 0)
        std::abort();
    (void)trv::opos::isBarcodeUnfinished(reply);
    const std::string code = trv::opos::barcodeOf(reply);
    if (trv::opos::isPlainFileName(code)
        && (code.empty() || code.size() > 255 || code.find('/') != std::string::npos
            || code.find("..") != std::string::npos))
        std::abort();
    return 0;
}
