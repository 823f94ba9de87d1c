#pragma once
// The importers of src/import behind the document's DesignReaders interface
// (document/design_readers.h). The application start-up installs them:
//   doc.setDesignReaders(trv::makeDesignReaders());

#include "document/design_readers.h"

#include <memory>

namespace trv {

std::unique_ptr<DesignReaders> makeDesignReaders();

} // namespace trv
