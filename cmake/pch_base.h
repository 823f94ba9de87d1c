// Precompiled header for the libraries that use the non-GUI part of the toolkit.
#pragma once
#include <wx/wxprec.h>
#include <wx/string.h>
#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
