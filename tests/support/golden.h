#pragma once
// Golden pictures for window tests: a picture compared with a PNG under
// tests/fixtures/. Run a test with TRV_UPDATE_GOLDENS=1 to write its goldens
// again from what it draws now.
//
//   expectGolden(image, "workarea/render_method_0", [&](const wxImage& golden) {
//       ... EXPECT_* on image against golden, pixel by pixel ...
//   });

#include <wx/image.h>

#include <functional>
#include <string>

namespace trv::test {

// With TRV_UPDATE_GOLDENS set, writes img as tests/fixtures/<name>.png and
// compares nothing. Otherwise loads that golden; a missing one, or one of
// another size than img, is a failure. compare gets the golden (of img's
// size) and records its own failures. When this comparison failed, img is
// written as <last part of name>.actual.png beside the test program,
// where it outlives the test's temporary folder, and the failure names it.
void expectGolden(const wxImage& img, const std::string& name,
                  const std::function<void(const wxImage& golden)>& compare);

} // namespace trv::test
