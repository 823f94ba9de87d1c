// The importers behind the open dispatch: real files through the real
// readers, and unreadable ones that must leave the open design alone.
#include "document/selection.h"
#include "import/design_readers_impl.h"
#include "tests/document/native_test_support.h"

#include <wx/mstream.h>
#include <wx/zstream.h>

namespace trv::test {
namespace {

// Each test starts a document with the real importers and one blue 5 x 5 square as the open
// design, then passes files to openFile. The square is the marker: a good read must replace it, a
// failed one must leave it as the single path. A file cut short lies between the two: it counts as
// opened, but sets the incomplete mark and brings one message.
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
        // Fails when the design is a single blue path, as the square is; a file may bring blue
        // paths of its own if it has more than one path.
        EXPECT_FALSE(d.getImagePaths().front().getFill() == kBlue && d.getImagePaths().size() == 1);
        // One layer for each colour and at least one more: two colours need three layers.
        EXPECT_GE(d.getLayers().size(), d.getColorList().size() + 1);
    }
    // The messages are not cleared between files, so one from any of the four fails here. front()
    // is evaluated on failure alone, when the list has an entry.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(OpenWithReaders, UnreadableFilesLeaveTheDesignAndTellTheUser)
{
    cTrelvic& d = readerDoc();
    writeFile(path("broken.svg"), "<svg><g></svg");
    writeFile(path("empty.plt"), "");
    writeFile(path("wrong.vec"), "not a transfer file");
    // A proper header and end with nothing drawn has to count as a failed read, not as an empty
    // design.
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

// A file cut short (a download that stopped) used to come in as if whole:
// what was read is shown, the user is told once, after the open, and the
// design is marked so that it is not cut unattended.
std::string gzipped(const std::string& text)
{
    wxMemoryOutputStream memory;
    {
        // The inner scope ends the compressor before the memory is read: its destructor writes the
        // remaining data and the gzip trailer, without which even the whole file would be cut
        // short.
        wxZlibOutputStream zip(memory, -1, wxZLIB_GZIP);
        zip.Write(text.data(), text.size());
    }
    std::string bytes(memory.GetSize(), '\0');
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

TEST_F(OpenWithReaders, FileCutShortIsShownAndTheUserToldOnce)
{
    std::string drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" "
                          "viewBox=\"0 0 100 100\">";
    // 200 separate squares in rows of 20, 5 units apart: i = 45 gives x = 25 and y = 10. Half the
    // text therefore holds a path count well between the limits of 10 and 200 checked below.
    for (int i = 0; i < 200; ++i)
        drawing += "<rect x=\"" + std::to_string(i % 20 * 5) + "\" y=\"" + std::to_string(i / 20 * 5)
                   + "\" width=\"3\" height=\"3\" fill=\"#ff0000\"/>";
    const std::string whole = drawing + "</svg>\n";
    const std::string gz = gzipped(whole);
    writeFile(path("cut.svg"), whole.substr(0, whole.size() / 2));
    writeFile(path("cut.svgz"), gz.substr(0, gz.size() * 2 / 3));
    // Content after the closing tag must not be taken for a cut.
    writeFile(path("whole.svg"), whole + "<!-- trailing comment -->\n\n");
    writeFile(path("whole.svgz"), gz);

    cTrelvic& d = readerDoc();
    for (const char* name : {"cut.svg", "cut.svgz"}) {
        SCOPED_TRACE(name);
        messages.clear();
        ASSERT_TRUE(d.openFile(wxPath(name), false));
        EXPECT_GT(d.getImagePaths().size(), 10u);
        EXPECT_LT(d.getImagePaths().size(), 200u);
        EXPECT_TRUE(d.isDesignIncomplete());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], d._TR(1050) + "\n" + wxPath(name));
    }
    for (const char* name : {"whole.svg", "whole.svgz"}) {
        SCOPED_TRACE(name);
        messages.clear();
        ASSERT_TRUE(d.openFile(wxPath(name), false));
        EXPECT_EQ(d.getImagePaths().size(), 200u);
        // The same document has just opened a cut file, so this also checks that a whole one
        // resets the mark.
        EXPECT_FALSE(d.isDesignIncomplete());
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
}

} // namespace
} // namespace trv::test
