// The importers behind the open dispatch: real files through the real
// readers, and unreadable ones that must leave the open design alone.
#include "document/selection.h"
#include "import/design_readers_impl.h"
#include "tests/document/native_test_support.h"

namespace trv::test {
namespace {

class OpenWithReaders : public NativeTest {
protected:
    cTrelvic& readerDoc()
    {
        cTrelvic& d = startedDoc();
        d.setDesignReaders(makeDesignReaders());
        addRectangle(d.getImagePaths(), 0, 0, 5, 5, kBlue);
        d.finishImport(false);
        return d;
    }
    static wxString fixturePath(const std::string& name) { return wxString::FromUTF8(fixture(name).string()); }
};

TEST_F(OpenWithReaders, RealFilesBecomeThePreparedDesign)
{
    cTrelvic& d = readerDoc();
    for (const char* name : {"import/svg/layered_drawing.svg", "import/plt/two_pens.plt", "import/vec/known_document.vec",
                             "import/prolog_and_setup.eps"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(d.openFile(fixturePath(name), false));
        EXPECT_TRUE(d.hasPaths());
        EXPECT_FALSE(d.getImagePaths().front().getFill() == kBlue && d.getImagePaths().size() == 1);
        EXPECT_GE(d.getLayers().size(), d.getColorList().size() + 1);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(OpenWithReaders, UnreadableFilesLeaveTheDesignAndTellTheUser)
{
    cTrelvic& d = readerDoc();
    writeFile(path("broken.svg"), "<svg><g></svg");
    writeFile(path("empty.plt"), "");
    writeFile(path("wrong.vec"), "not a transfer file");
    writeFile(path("nothing.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n");
    for (const char* name : {"broken.svg", "empty.plt", "wrong.vec", "nothing.eps"}) {
        SCOPED_TRACE(name);
        messages.clear();
        EXPECT_FALSE(d.openFile(wxPath(name), false));
        EXPECT_EQ(messages.size(), 1u);
        ASSERT_EQ(d.getImagePaths().size(), 1u);
        EXPECT_TRUE(d.getImagePaths().front().getFill() == kBlue);
    }
}

} // namespace
} // namespace trv::test
