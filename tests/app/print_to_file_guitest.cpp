// Printing end to end on GTK's print road: the preview's print button, GTK's
// print dialog with the printer "Print to File", and the PDF it writes,
// read back with mutool.

#include "tests/app/frame_fixture.h"

#include "import/design_readers_impl.h"
#include "workarea/printout.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/timer.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace trv::test {
namespace {

// What a command prints on its standard output.
std::string outputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Answers GTK's print dialog with OK once it has selected the printer
// "Print to File" (the printers are listed asynchronously).
class PrintDialogAnswer : public wxTimer {
public:
    PrintDialogAnswer() { Start(50); }
    void Notify() override
    {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            if (!GTK_IS_PRINT_UNIX_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data)))
                continue;
            GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(w->data);
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
            seen = true;
            if (printer && gtk_printer_is_virtual(printer)
                && std::string(gtk_printer_get_name(printer)) == "Print to File") {
                answered = true;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            } else if (++waited > 400) { // 20 s without the printer: give up
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            }
        }
        g_list_free(windows);
    }
    bool seen = false;
    bool answered = false;
    int waited = 0;
};

// Rows of the picture in [top, bottom) that are dark across more than half
// its width: the ruled lines of the sheet's table.
int ruledRows(const wxImage& page, int top, int bottom)
{
    int rows = 0;
    for (int y = top; y < bottom && y < page.GetHeight(); ++y) {
        int dark = 0;
        for (int x = 0; x < page.GetWidth(); ++x)
            if (page.GetRed(x, y) < 128 && page.GetGreen(x, y) < 128 && page.GetBlue(x, y) < 128)
                ++dark;
        if (dark > page.GetWidth() / 2)
            ++rows;
    }
    return rows;
}

bool anyDark(const wxImage& page, int top, int bottom)
{
    for (int y = top; y < bottom && y < page.GetHeight(); ++y)
        for (int x = 0; x < page.GetWidth(); ++x)
            if (page.GetRed(x, y) < 128 && page.GetGreen(x, y) < 128 && page.GetBlue(x, y) < 128)
                return true;
    return false;
}

// The preview a preview frame shows (its control bar knows it).
wxPrintPreviewBase* previewOf(wxPreviewFrame& frame)
{
    for (wxWindow* child : frame.GetChildren())
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child))
            return bar->GetPrintPreview();
    return nullptr;
}

class PrintToFile : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 700))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 700));
    }
};

TEST_F(PrintToFile, ThePreviewsPrintButtonWritesThePagesAsPdf)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    ASSERT_TRUE(doc.openFile(wxString::FromUTF8(fixture("import/plt/two_pens.plt").string()), false));
    doc.getJobInfo().customerName = "Corner Bakery";

    wxCommandEvent print(wxEVT_MENU, ID_PRINT);
    gui->ProcessWindowEvent(print);
    wxPreviewFrame* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w))
            frame = p;
    ASSERT_NE(frame, nullptr);
    wxPrintPreviewBase* preview = previewOf(*frame);
    ASSERT_NE(preview, nullptr);
    const int pages = dynamic_cast<tvPrintout*>(preview->GetPrintout())->getPageCount();

    // The printer and the file, in the preview's print data.
    const std::filesystem::path pdf = dir() / "job.pdf";
    wxPrintData& data = preview->GetPrintDialogData().GetPrintData();
    data.SetPrinterName("Print to File");
    data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    ASSERT_NE(native, nullptr);
    GtkPrintSettings* settings = native->GetPrintConfig();
    gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");

    PrintDialogAnswer answer;
    wxWindow* button = frame->FindWindow(wxID_PREVIEW_PRINT);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_PREVIEW_PRINT);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    answer.Stop();
    ASSERT_TRUE(answer.seen) << "GTK's print dialog did not open";
    ASSERT_TRUE(answer.answered) << "GTK's print dialog did not offer \"Print to File\"";
    // The file printer writes when the job is sent, on the main loop.
    for (int i = 0; i < 400 && !std::filesystem::exists(pdf); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(50);
    }
    ASSERT_TRUE(std::filesystem::exists(pdf));
    for (int i = 0; i < 100; ++i) { // written whole: mutool reads it
        wxTheApp->Yield(true);
        if (outputOf("mutool info " + pdf.string() + " 2>/dev/null").find("Pages:") != std::string::npos)
            break;
        wxMilliSleep(50);
    }

    // The printout's pages, each A4 (595 x 842 points).
    const std::string info = outputOf("mutool pages " + pdf.string() + " 2>&1");
    const std::regex boxes("<MediaBox l=\"0\" b=\"0\" r=\"([0-9.]+)\" t=\"([0-9.]+)\"");
    int count = 0;
    for (auto it = std::sregex_iterator(info.begin(), info.end(), boxes); it != std::sregex_iterator(); ++it) {
        ++count;
        EXPECT_NEAR(std::stod((*it)[1]), 595.28, 1.0);
        EXPECT_NEAR(std::stod((*it)[2]), 841.89, 1.0);
    }
    EXPECT_EQ(count, pages) << info;

    // Page 1 at 1 pixel a millimetre x 4: the ruled table in its first
    // 70 mm, the design below 77 mm.
    const std::filesystem::path png = dir() / "page1.png";
    outputOf("mutool draw -r 101.6 -o " + png.string() + " " + pdf.string() + " 1 2>&1");
    wxImage page;
    ASSERT_TRUE(page.LoadFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG));
    const double perMm = page.GetHeight() / 297.0;
    EXPECT_GE(ruledRows(page, 0, static_cast<int>(70 * perMm)), 11) << "the table's eleven ruled lines";
    EXPECT_TRUE(anyDark(page, static_cast<int>(77 * perMm), page.GetHeight())) << "the design under the table";
}

} // namespace
} // namespace trv::test
