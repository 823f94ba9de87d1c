#pragma once
// What the dialog tests share: a started document without a main frame (a
// fresh HOME, the fixture's res.pkg, a config.xml of the given keys), a
// design of rectangles, and modal runs answered from inside the modal loop
// through the toolkit's modal-dialog hook, as a user would answer them.

#include "document/trelvic.h"
#include "model/path.h"
#include "tests/document/document_fixture.h"
#include "tests/document/design_shapes.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/filefn.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace trv::test {

// Runs act inside the modal loop of every dialog shown while it lives; the
// dialog is shown for real and act ends it (a dialog act leaves open is
// ended with -1, so that a failing test does not hang).
class ModalAnswer : public wxModalDialogHook {
public:
    explicit ModalAnswer(std::function<void(wxDialog&)> answer) : act(std::move(answer)) { Register(); }
    ~ModalAnswer() override { Unregister(); }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog->CallAfter([this, dialog] {
            takeScreenshot(*dialog);
            act(*dialog);
            // A test that forgot to end the dialog must not hang.
            if (dialog->IsModal())
                dialog->EndModal(-1);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

    // For review (scripts/dialog_screenshots.sh): while TRV_DIALOG_SHOTS
    // names a folder, each dialog class is grabbed once as <class>.png.
    static void takeScreenshot(wxDialog& dialog)
    {
        wxString folder;
        wxString grabber;
        if (!wxGetEnv("TRV_DIALOG_SHOTS", &folder) || !wxGetEnv("TRV_GRAB_WINDOW", &grabber))
            return;
        const wxString file = folder + "/" + dialog.GetClassInfo()->GetClassName() + ".png";
        if (wxFileExists(file))
            return;
        dialog.Raise();
        for (int i = 0; i < 20; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(20);
        }
        const wxRect r = dialog.GetScreenRect();
        wxExecute(wxString::Format("python3 \"%s\" %d %d %d %d \"%s\"", grabber, r.x, r.y, r.width, r.height, file),
                  wxEXEC_SYNC);
    }

    std::function<void(wxDialog&)> act;
};

// As ModalAnswer, but every message box is answered with OK at once and
// its text kept in boxes.
class MessageBoxRecorder : public ModalAnswer {
public:
    MessageBoxRecorder(std::vector<wxString>& boxes, std::function<void(wxDialog&)> answer)
        : ModalAnswer(std::move(answer)), boxes(boxes)
    {
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes.push_back(box->GetMessage());
            return wxID_OK;
        }
        return ModalAnswer::Enter(dialog);
    }

private:
    std::vector<wxString>& boxes;
};

class DialogTest : public DocumentTest {
protected:
    // The installed cutter definitions (drivers.pkg of the staged install)
    // in the resource folder.
    void useStagedDrivers()
    {
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The package with the texts E0..E1149 (English) and D0..D1149 (German)
    // and the generic HP-GL definition where the driver looks for a user's
    // own; returns that folder.
    std::filesystem::path useGenericCutter()
    {
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1149))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1149));
        const std::filesystem::path drivers =
            std::filesystem::path(wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
            / "tvdrivers";
        std::filesystem::create_directories(drivers);
        std::filesystem::copy_file(sourceDir() / "resources" / "drivers" / "generic_hpgl.xml",
                                   drivers / "generic_hpgl.xml");
        return drivers;
    }

    // A started document (not a first start) with a config.xml of the
    // given Config elements (before the fixture's tile size of 2 x 2 m, so
    // that they win), the display unit unit, no main frame.
    cTrelvic& startDocument(const std::string& elements = {}, int unit = 0)
    {
        writePackage();
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n<FirstTime>0</FirstTime>\n"
                    "<Language>English</Language>\n<MetricsType>"
                    + std::to_string(unit) + "</MetricsType>\n" + elements
                    + "<SegmSizeX>2000</SegmSizeX>\n<SegmSizeY>2000</SegmSizeY>\n</Config>\n");
        cTrelvic& doc = makeDoc();
        EXPECT_TRUE(doc.init(false));
        return doc;
    }

    // Makes the colours and the layer and measures the design.
    static void finishDesign(cTrelvic& doc)
    {
        doc.createColorList();
        doc.getCurrentLayer();
        doc.updateImageRange(true);
    }

public:
    // What the user does and sees, by window id.
    static wxTextCtrl* text(wxDialog& dialog, int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); }
    static wxString shown(wxDialog& dialog, int id)
    {
        wxTextCtrl* field = text(dialog, id);
        return field ? field->GetValue() : wxString("<no field>");
    }
    // Types into a field as the user does: the field's text event follows.
    static void type(wxDialog& dialog, int id, const wxString& value)
    {
        if (wxTextCtrl* field = text(dialog, id)) {
            field->SetValue(value);
            field->MarkDirty(); // as typed by the user, not written by the dialog
        } else
            ADD_FAILURE() << "no text field " << id;
    }
    static void click(wxDialog& dialog, int id)
    {
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(button, nullptr) << "no button " << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // Shows the dialog with the keyboard focus on focus, types key through
    // the X server as the user does (the toolkit delivers it as it does a
    // real key), and runs the event loop until done() (ten seconds at most).
    static void typeInto(wxDialog& dialog, wxWindow& focus, int key, const std::function<bool()>& done)
    {
        dialog.Show();
        dialog.Raise();
        focus.SetFocus();
        for (int i = 0; i < 500 && wxWindow::FindFocus() != &focus; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_EQ(wxWindow::FindFocus(), &focus);
        wxUIActionSimulator().Char(key);
        for (int i = 0; i < 1000 && !done(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        ASSERT_TRUE(done()) << "the key press was not handled";
        // Whatever the press caused beyond done() happens in the same turn.
        for (int i = 0; i < 10; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }
    // label shows text broken into lines, all of it seen inside pane.
    static void expectWrappedInside(wxWindow& label, wxWindow& pane, const wxString& text)
    {
        EXPECT_GE(label.GetLabel().Freq('\n'), 1) << label.GetLabel();
        const wxRect inside = pane.GetScreenRect();
        const wxRect shown = label.GetScreenRect();
        EXPECT_TRUE(inside.Contains(shown)) << shown.x << "+" << shown.width << " in " << inside.x << "+" << inside.width;
        EXPECT_GE(shown.width, label.GetBestSize().x);
        EXPECT_GE(shown.height, label.GetBestSize().y);
        wxString words = label.GetLabel();
        words.Replace("\n", " ");
        EXPECT_EQ(words, text);
    }
    static void tick(wxDialog& dialog, int id, bool on)
    {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
        ASSERT_NE(box, nullptr) << "no check box " << id;
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
};

} // namespace trv::test
