#pragma once
// The driver definitions as lists: the manufacturers and the models that the
// cutter setup offers. The lists walk the definitions exactly where the
// driver's loader finds them (forEachDriverDefinition), so a cutter that can
// be chosen can also be loaded.
//
// Failures: a missing package gives empty lists; an entry that is not XML,
// lacks a Manufacturer or exceeds the loader's size limit is skipped. Nothing
// is reported.
//
// Threads: any one thread at a time; the lists read the package each call.

#include <wx/string.h>

#include <functional>
#include <vector>

namespace trv {

class cDriverOwner;
class xml;

// Opens each definition into store in the loader's order (the desktop's
// "tvdrivers" folder, sorted by file name, when it exists, else the entries of
// drivers.pkg) and calls visit with the store at the definition's root; stops
// and returns true as soon as visit does, leaving the store open there (the
// caller closes it). owner may be null: the standard folders.
bool forEachDriverDefinition(const cDriverOwner* owner, xml& store, const std::function<bool()>& visit);

// The Manufacturer text of the definition open in store (empty when it has
// none); the store is left inside its Driver element.
wxString definitionManufacturer(xml& store);

// Every manufacturer once (letter case ignored; the first spelling wins),
// sorted by plain string comparison.
std::vector<wxString> listManufacturers(const cDriverOwner* owner);

// The model names (Models > Plotter > Name) of the first definition whose
// Manufacturer equals manufacturer exactly, each once (letter case ignored),
// sorted by plain string comparison; empty when there is no such definition
// or it has no models.
std::vector<wxString> listModels(const cDriverOwner* owner, const wxString& manufacturer);

} // namespace trv
