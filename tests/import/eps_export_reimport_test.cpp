// The document's EPS export read back by the PostScript importer: the same
// paths in the same order, the same node kinds and points, the same colours.
// The export writes the design's millimetres as they are and the importer
// reads PostScript points, so every coordinate comes back multiplied by
// 25.4 / 72; the comparison takes that factor out.

#include "document/trelvic.h"
#include "import/eps_parser.h"
#include "tests/support/test_env.h"

#include <cmath>
#include <cstdio>

namespace trv::test {
namespace {

using EpsExportReimport = TempDirTest;

TEST_F(EpsExportReimport, ImporterFindsTheExportedGeometryAndColours)
{
    cTrelvic doc;
    tvList<cPath>& paths = doc.getImagePaths();
    auto add = [&paths]() -> cPath& {
        paths.emplace_back();
        return paths.back();
    };
    cPath& square = add();
    square.moveTo(10.25, -0.5);
    square.lineTo(30, -0.5);
    square.lineTo(30, 19.5);
    square.lineTo(10.25, 19.5);
    square.lineTo(10.25, -0.5);
    square.setFill(CMYK_color(255, 0, 0, 0));
    cPath& letter = add();
    letter.moveTo(40, 0);
    letter.lineTo(60, 0);
    letter.curveTo(66.5, 0, 66.5, 20, 60, 20);
    letter.lineTo(40, 0);
    letter.setFill(CMYK_color(0, 0, 255, 0));
    cPath& hole = add();
    hole.moveTo(45, 5);
    hole.lineTo(55, 5);
    hole.lineTo(50, 15);
    hole.lineTo(45, 5);
    hole.setFill(CMYK_color(0, 0, 255, 0));
    cPath& line = add();
    line.moveTo(0, 30);
    line.lineTo(99.125, 30);
    line.setStroke(CMYK_color(0, 255, 0, 0));
    cPath& grey = add();
    grey.moveTo(70, 0);
    grey.curveTo(75, 10, 85, 10, 90, 0);
    grey.lineTo(70, 0);
    grey.setFill(CMYK_color(128, 128, 128, 0));
    for (cPath& p : paths)
        p.calculateRange();
    letter.getStatus() |= PathCombined;
    hole.getStatus() |= PathCombined;
    doc.createColorList();
    doc.getCurrentLayer();
    doc.updateImageRange(false);

    const std::string file = path("design.eps").string();
    ASSERT_TRUE(doc.exportEPS(wxString::FromUTF8(file)));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    cEPSParser parser;
    parser.setParsePath(wxString::FromUTF8(file));
    tvList<cPath> read;
    const bool ok = parser.interpret(f, read);
    std::fclose(f);
    ASSERT_TRUE(ok) << parser.getError();

    ASSERT_EQ(read.size(), paths.size());
    auto back = read.begin();
    int index = 0;
    for (const cPath& original : paths) {
        SCOPED_TRACE("path " + std::to_string(index++));
        EXPECT_EQ(back->getFill().set, original.getFill().set);
        if (original.getFill().set) {
            EXPECT_EQ(back->getFill().c, original.getFill().c);
            EXPECT_EQ(back->getFill().m, original.getFill().m);
            EXPECT_EQ(back->getFill().y, original.getFill().y);
        }
        EXPECT_EQ(back->getStroke().set, original.getStroke().set);
        if (original.getStroke().set) {
            EXPECT_EQ(back->getStroke().c, original.getStroke().c);
            EXPECT_EQ(back->getStroke().m, original.getStroke().m);
            EXPECT_EQ(back->getStroke().y, original.getStroke().y);
        }
        ASSERT_EQ(back->getNodes().size(), original.getNodes().size());
        auto n = back->getNodes().begin();
        for (const cNode& o : original.getNodes()) {
            EXPECT_EQ(n->getStatus(), o.getStatus()) << "node kind";
            const tvPoint oi[3] = {o.getPoint(), o.getBez1(), o.getBez2()};
            const tvPoint ri[3] = {n->getPoint(), n->getBez1(), n->getBez2()};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(ri[k].x / cEPSParser::kPointToMM, oi[k].x, 1e-9);
                EXPECT_NEAR(ri[k].y / cEPSParser::kPointToMM, oi[k].y, 1e-9);
            }
            ++n;
        }
        ++back;
    }
}

} // namespace
} // namespace trv::test
