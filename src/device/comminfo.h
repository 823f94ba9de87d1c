#pragma once
// One entry of the port list that trv::Com::enumeratePorts reports.

#include <wx/string.h>

namespace trv {

// A plain record, copied by value into the callers' lists.
struct COMINFO {
    wxString name;        // shown to the user and stored as PortName
    wxString description; // the serial kit's description of a serial port; empty otherwise
    int deviceType = 0;   // a trv::Com::DeviceType code (1, 2, 6 or 8)
    int vendorId = 0;     // USB ids of USB entries; 0 for the others
    int productId = 0;
    int extra1 = 0;       // 1 and 1 for the Summa-USB entries, 0 and 0 otherwise
    int extra2 = 0;
};

} // namespace trv
