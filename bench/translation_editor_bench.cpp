// The translation editor with a language of 500 and 5,000 texts: opening
// it (the list filled with every text but number 0) and saving the whole
// language as the user's own file (each text put into the element with its
// number). Both should grow linearly with the texts. Needs a display
// (xvfb-run); without one every case skips.
//
// Run: xvfb-run -a build/bench/translation_editor_bench
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "dlg/dlg_edittranslation.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// A resource package of our own under <HOME>/prefix-<texts>: the default
// configuration and an English language file of texts 0 to texts - 1.
fs::path writePackage(const fs::path& home, int texts)
{
    const fs::path prefix = home / ("prefix-" + std::to_string(texts));
    const fs::path res = prefix / "share" / "Trelvic2";
    fs::create_directories(res);
    std::string language = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>English</LanguageName>"
                           "<LangCode>en_GB en_US</LangCode><Translation>\n";
    for (int i = 0; i < texts; ++i)
        language += "<t id=\"" + std::to_string(i) + "\">Text number " + std::to_string(i) + " &amp; its words</t>\n";
    language += "</Translation></Language>\n";
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
                               "<Language>English</Language></Config>\n";
    wxFileOutputStream file(wxString((res / "res.pkg").string()));
    wxZipOutputStream zip(file);
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"default_config.xml", config},
                                      std::pair<const char*, const std::string&>{"languages/English.xml", language}}) {
        zip.PutNextEntry(name);
        zip.Write(bytes.data(), bytes.size());
    }
    zip.Close();
    return prefix;
}

// A started document whose translation list holds the package's texts.
std::unique_ptr<trv::cTrelvic> startDocument(int texts)
{
    const fs::path home =
        trv::bench::prepareStagedHome("trv-translation-bench", "<FirstTime>0</FirstTime><Language>English</Language>");
    wxStandardPaths::Get().SetInstallPrefix(wxString(writePackage(home, texts).string()));
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString&) {});
    if (!doc->init(false))
        std::fprintf(stderr, "translation_editor_bench: the document did not start\n");
    return doc;
}

trv::dialogs::dlg_edittranslation* openEditor(trv::cTrelvic& doc)
{
    return new trv::dialogs::dlg_edittranslation(nullptr, wxID_ANY, "Edit translation texts", wxDefaultPosition,
                                                 wxDefaultSize, wxCAPTION, &doc);
}

void BM_OpenEditor(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = startDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* dialog = openEditor(*doc);
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenEditor)->Arg(500)->Arg(5000)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveLanguage(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = startDocument(static_cast<int>(state.range(0)));
    auto* dialog = openEditor(*doc);
    for (auto _ : state)
        if (!dialog->saveTranslation())
            state.SkipWithError("the language was not saved");
    dialog->Destroy();
    wxTheApp->ProcessIdle();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveLanguage)->Arg(500)->Arg(5000)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
