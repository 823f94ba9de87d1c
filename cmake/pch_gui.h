// Precompiled header for window code.
#pragma once
#include <wx/wx.h>
#include <wx/xml/xml.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
