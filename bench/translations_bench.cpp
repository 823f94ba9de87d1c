// Translation files: loading must grow linearly with the number of texts,
// and looking a text up by number is one index.
//
// BM_LoadTranslations reads a file of N texts (in shuffled element order, a
// fixed seed) into the text list; BM_LoadByRepeatedSearch is the baseline of
// looking every number up from the first element, which is quadratic.
// BM_TextLookup asks the document for texts by number.

#include "document/trelvic.h"
#include "document/translations.h"

#include <benchmark/benchmark.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string makeFile(int count)
{
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = i;
    std::mt19937 rng(12345);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>English</LanguageName>"
                    "<LangCode>en_GB</LangCode><Translation>\n";
    for (int id : ids)
        s += "<Text id=\"" + std::to_string(id) + "\">Cut the design number " + std::to_string(id)
             + " on the vinyl\\nthen weed it</Text>\n";
    return s + "</Translation></Language>\n";
}

void BM_LoadTranslations(benchmark::State& state)
{
    const std::string file = makeFile(static_cast<int>(state.range(0)));
    std::vector<wxString> texts;
    for (auto _ : state) {
        wxMemoryInputStream in(file.data(), file.size());
        trv::readTranslations(in, texts);
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadTranslations)->Arg(500)->Arg(5000)->Arg(50000)->Complexity(benchmark::oN);

// Baseline: the number-by-number search from the first element.
void BM_LoadByRepeatedSearch(benchmark::State& state)
{
    const std::string file = makeFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        wxMemoryInputStream in(file.data(), file.size());
        wxXmlDocument doc(in);
        const wxXmlNode* table = doc.GetRoot()->GetChildren();
        while (table && table->GetName() != "Translation")
            table = table->GetNext();
        std::vector<wxString> texts;
        for (long n = 0;; ++n) {
            const wxXmlNode* hit = nullptr;
            for (const wxXmlNode* e = table->GetChildren(); e && !hit; e = e->GetNext())
                if (e->GetAttribute("id") == wxString::Format("%ld", n))
                    hit = e;
            if (!hit)
                break;
            texts.push_back(trv::decodeTranslationText(hit->GetNodeContent()));
        }
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadByRepeatedSearch)->Arg(500)->Arg(5000)->Complexity(benchmark::oNSquared);

void BM_TextLookup(benchmark::State& state)
{
    const std::string file = makeFile(5000);
    trv::cTrelvic doc;
    wxMemoryInputStream in(file.data(), file.size());
    trv::readTranslations(in, doc.getTranslations());
    long id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc._TR(id));
        id = (id + 997) % 5001; // 5000 is one past the end: "-"
    }
}
BENCHMARK(BM_TextLookup);

} // namespace
