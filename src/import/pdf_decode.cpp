#include "import/pdf_decode.h"

#include <podofo/podofo.h>
#include <wx/log.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The library reports every problem of a damaged file on stderr; the import
// says what matters itself.
void silenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PoDoFo::PdfError::EnableLogging(false);
        PoDoFo::PdfError::EnableDebug(false);
    });
}

const char* errorText(const PoDoFo::PdfError& e)
{
    const char* text = PoDoFo::PdfError::ErrorMessage(e.GetError());
    return text ? text : "unknown error";
}

bool hasName(const PoDoFo::PdfObject& object, const char* key, const char* value)
{
    if (!object.IsDictionary())
        return false;
    const PoDoFo::PdfObject* name = object.GetDictionary().GetKey(PoDoFo::PdfName(key));
    return name && name->IsName() && name->GetName() == PoDoFo::PdfName(value);
}

const PoDoFo::PdfObject* resolve(const PoDoFo::PdfMemDocument& document, const PoDoFo::PdfObject* object)
{
    if (object && object->IsReference())
        return document.GetObjects().GetObject(object->GetReference());
    return object;
}

// Where the decoded bytes of one stream go: the target file, up to the
// stream's and the file's share. A write past the cap keeps what fits and
// stops the stream; it never throws, so no decoder is left half-way through
// an exception (the library's Flate decoder would keep its zlib state).
class CappedOutput : public PoDoFo::PdfOutputStream {
public:
    CappedOutput(std::FILE* file, std::uint64_t streamCap, std::uint64_t& total, std::uint64_t totalCap)
        : m_file(file), m_streamLeft(streamCap), m_total(total), m_totalCap(totalCap)
    {
    }

    PoDoFo::pdf_long Write(const char* buffer, PoDoFo::pdf_long length) override
    {
        if (length <= 0 || m_stopped)
            return length;
        const std::uint64_t totalLeft = m_total < m_totalCap ? m_totalCap - m_total : 0;
        const std::uint64_t room = std::min(m_streamLeft, totalLeft);
        std::uint64_t n = static_cast<std::uint64_t>(length);
        if (n > room) {
            n = room;
            m_stopped = true;
        }
        if (n > 0 && std::fwrite(buffer, 1, n, m_file) != n) {
            m_writeFailed = true;
            m_stopped = true;
        }
        m_streamLeft -= n;
        m_total += n;
        return length;
    }

    void Close() override {}

    bool full() const { return m_stopped; }
    bool writeFailed() const { return m_writeFailed; }

private:
    std::FILE* m_file;
    std::uint64_t m_streamLeft;
    std::uint64_t& m_total;
    std::uint64_t m_totalCap;
    bool m_stopped = false;
    bool m_writeFailed = false;
};

// The bytes between two filters of a chain, in memory, up to a cap.
class MemoryOutput : public PoDoFo::PdfOutputStream {
public:
    explicit MemoryOutput(std::uint64_t cap) : m_cap(cap) {}

    PoDoFo::pdf_long Write(const char* buffer, PoDoFo::pdf_long length) override
    {
        if (length <= 0 || m_stopped)
            return length;
        std::uint64_t n = static_cast<std::uint64_t>(length);
        if (n > m_cap - bytes.size()) {
            n = m_cap - bytes.size();
            m_stopped = true;
        }
        bytes.append(buffer, n);
        return length;
    }
    void Close() override {}
    bool full() const { return m_stopped; }

    std::string bytes;

private:
    std::uint64_t m_cap;
    bool m_stopped = false;
};

// Inflates zlib data into out, stopping as soon as out is full. False when
// the data is damaged (what was inflated before stays written); data that
// just ends early counts as whole, as the library takes it.
template <typename Output>
bool inflateInto(const std::string& data, Output& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    const auto end = std::unique_ptr<z_stream, int (*)(z_stream*)>(&z, &inflateEnd);
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    std::size_t left = data.size();
    char buffer[1 << 16];
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            z.next_in = const_cast<Bytef*>(next);
            z.avail_in = chunk;
            next += chunk;
            left -= chunk;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof buffer - z.avail_out;
        if (got > 0)
            out.Write(buffer, static_cast<PoDoFo::pdf_long>(got));
        if (out.full() || rc == Z_STREAM_END)
            return true;
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0)
            return true; // the data ends before the stream does
        if (rc != Z_OK)
            return false;
    }
}

// The raw (still encoded) bytes of a stream.
class RawCopy : public PoDoFo::PdfOutputStream {
public:
    PoDoFo::pdf_long Write(const char* buffer, PoDoFo::pdf_long length) override
    {
        if (length > 0)
            bytes.append(buffer, static_cast<std::size_t>(length));
        return length;
    }
    void Close() override {}
    std::string bytes;
};

// The decode parameters of the chain's filter at index.
const PoDoFo::PdfObject* decodeParameters(const PoDoFo::PdfMemDocument& document, const PoDoFo::PdfObject& object,
                                         std::size_t index)
{
    if (!object.IsDictionary())
        return nullptr;
    const PoDoFo::PdfObject* parms = resolve(document, object.GetDictionary().GetKey(PoDoFo::PdfName("DecodeParms")));
    if (parms && parms->IsArray()) {
        const PoDoFo::PdfArray& array = parms->GetArray();
        parms = index < array.size() ? resolve(document, &array[index]) : nullptr;
    }
    return parms && parms->IsDictionary() ? parms : nullptr;
}

bool hasPredictor(const PoDoFo::PdfObject* parms)
{
    const PoDoFo::PdfObject* predictor = parms ? parms->GetDictionary().GetKey(PoDoFo::PdfName("Predictor")) : nullptr;
    return predictor && predictor->IsNumber() && predictor->GetNumber() > 1;
}

// One filter through the library, fed in pieces so that it stops soon after
// out is full; the output never throws, so the filter always ends cleanly.
template <typename Output>
void decodeWithLibrary(PoDoFo::EPdfFilter filter, const PoDoFo::PdfObject* parms, const std::string& data,
                       Output& out)
{
    PoDoFo::PdfDictionary dictionary;
    if (parms)
        dictionary.AddKey(PoDoFo::PdfName("DecodeParms"), *parms);
    std::unique_ptr<PoDoFo::PdfOutputStream> decoder(
        PoDoFo::PdfFilterFactory::CreateDecodeStream(PoDoFo::TVecFilters{filter}, &out, &dictionary));
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < data.size() && !out.full(); at += kPiece)
        decoder->Write(data.data() + at, static_cast<PoDoFo::pdf_long>(std::min(kPiece, data.size() - at)));
    decoder->Close();
}

// One filter of a chain; false when its data is damaged.
template <typename Output>
bool decodeStage(PoDoFo::EPdfFilter filter, const PoDoFo::PdfObject* parms, const std::string& data, Output& out)
{
    if (filter == PoDoFo::ePdfFilter_FlateDecode && !hasPredictor(parms))
        return inflateInto(data, out);
    decodeWithLibrary(filter, parms, data, out);
    return true;
}

// Decodes one stream through its whole filter chain into out. False when a
// filter fails on damaged data (out keeps what came before); throws the
// library's error for a filter it does not know.
template <typename Output>
bool decodeStream(const PoDoFo::PdfMemDocument& document, const PoDoFo::PdfObject& object, Output& out,
                  std::uint64_t stageCap)
{
    const PoDoFo::TVecFilters filters = PoDoFo::PdfFilterFactory::CreateFilterList(&object);
    RawCopy raw;
    object.GetStream()->GetCopy(&raw);
    std::string data = std::move(raw.bytes);
    for (std::size_t i = 0; i + 1 < filters.size(); ++i) {
        MemoryOutput between(stageCap);
        const bool whole = decodeStage(filters[i], decodeParameters(document, object, i), data, between);
        data = std::move(between.bytes);
        if (!whole) {
            out.Write(data.data(), static_cast<PoDoFo::pdf_long>(data.size()));
            return false;
        }
    }
    if (filters.empty()) {
        out.Write(data.data(), static_cast<PoDoFo::pdf_long>(data.size()));
        return true;
    }
    return decodeStage(filters.back(), decodeParameters(document, object, filters.size() - 1), data, out);
}

// One stream that holds drawing; a page's content stream comes with the
// page's resources, where the forms it places are named.
struct DrawingStream {
    const PoDoFo::PdfObject* object;
    const PoDoFo::PdfObject* resources; // null: a form object of its own
};

// The streams that hold drawing: every page's content streams in page order,
// then the form objects (drawings placed on a page by name) in file order.
// Everything else a PDF keeps in streams (fonts, character maps, metadata,
// colour profiles) is no drawing, and may hold text such as "%%EOF" that the
// interpreter would take as the end of the document. Empty when the file's
// page tree cannot be read.
std::vector<DrawingStream> drawingStreams(PoDoFo::PdfMemDocument& document)
{
    std::vector<DrawingStream> streams;
    std::set<PoDoFo::PdfReference> seen;
    auto add = [&](const PoDoFo::PdfObject* object, const PoDoFo::PdfObject* resources) {
        object = resolve(document, object);
        if (object && object->HasStream() && !hasName(*object, "Subtype", "Image")
            && seen.insert(object->Reference()).second)
            streams.push_back({object, resources});
    };
    const int pages = document.GetPageCount();
    for (int i = 0; i < pages; ++i) {
        const PoDoFo::PdfPage* page = document.GetPage(i);
        const PoDoFo::PdfObject* contents = page ? resolve(document, page->GetContents()) : nullptr;
        if (!contents)
            continue;
        const PoDoFo::PdfObject* resources = resolve(document, page->GetResources());
        if (contents->IsArray()) {
            for (const PoDoFo::PdfObject& part : contents->GetArray())
                add(&part, resources);
        } else {
            add(contents, resources);
        }
    }
    for (const PoDoFo::PdfObject* object : document.GetObjects())
        if (object && object->HasStream() && hasName(*object, "Subtype", "Form"))
            add(object, nullptr);
    return streams;
}

bool isDelimiter(char c)
{
    return std::strchr(" \t\r\n\f()<>[]{}/%", c) != nullptr || c == '\0';
}

// Writes a page's content with each form it places ("/Name Do") written in
// its place: saved, moved by the form's matrix, the form's own content (its
// forms placed in turn), restored. Without it a form was drawn where its own
// coordinates lie, not where the page places it (figures of a TeX document,
// groups with transparency). Forms placed in themselves are not followed.
// One placer serves every page of a file, so that its counts of repeated
// placements and bytes hold for the pages together; once a count is reached
// no form is placed again (and after a stop, none at all).
class FormPlacer {
public:
    FormPlacer(const PoDoFo::PdfMemDocument& document, const decodeaistream::Limits& limits,
               std::set<PoDoFo::PdfReference>& placed, const std::function<bool()>& stopped)
        : m_document(document), m_limits(limits), m_placed(placed), m_stopped(stopped)
    {
    }

    // A placement was left out because a count was reached.
    bool cutShort() const { return m_cutShort; }
    // A stop was asked: what was written is not the whole drawing.
    bool stopped() const { return m_wasStopped; }

    template <typename Output>
    void write(const std::string& content, const PoDoFo::PdfObject* resources, Output& out, int depth = 0)
    {
        const std::size_t n = content.size();
        std::size_t copied = 0;
        std::string name; // a name directly before
        for (std::size_t i = 0; i < n && !out.full();) {
            const char c = content[i];
            if (c == '%') {
                while (i < n && content[i] != '\n' && content[i] != '\r')
                    ++i;
                name.clear();
            } else if (c == '(') {
                int open = 0;
                for (; i < n; ++i) {
                    if (content[i] == '\\')
                        ++i;
                    else if (content[i] == '(')
                        ++open;
                    else if (content[i] == ')' && --open == 0)
                        break;
                }
                ++i;
                name.clear();
            } else if (c == '<' && i + 1 < n && content[i + 1] != '<') {
                i = std::min(n, content.find('>', i));
                name.clear();
            } else if (c == '/') {
                std::size_t j = i + 1;
                while (j < n && !isDelimiter(content[j]))
                    ++j;
                name = content.substr(i + 1, j - i - 1);
                i = j;
                continue;
            } else if (!isDelimiter(c)) {
                std::size_t j = i;
                while (j < n && !isDelimiter(content[j]))
                    ++j;
                const std::string_view word(content.data() + i, j - i);
                if (word == "Do" && !name.empty()) {
                    const PoDoFo::PdfObject* form = formNamed(resources, name);
                    std::string formContent;
                    if (form && depth < kDeepest && !m_active.count(form->Reference())
                        && mayPlace(*form, formContent)) {
                        m_active.insert(form->Reference());
                        out.Write(content.data() + copied, static_cast<PoDoFo::pdf_long>(i - copied));
                        place(*form, formContent, resources, out, depth);
                        m_active.erase(form->Reference());
                        copied = j;
                    }
                } else if (word == "ID") {
                    // An inline image's data, up to its "EI" between blanks.
                    std::size_t at = j;
                    while ((at = content.find("EI", at + 1)) != std::string::npos)
                        if (std::isspace(static_cast<unsigned char>(content[at - 1]))
                            && (at + 2 >= n || isDelimiter(content[at + 2])))
                            break;
                    j = at == std::string::npos ? n : at + 2;
                }
                name.clear();
                i = j;
                continue;
            } else {
                if (!std::isspace(static_cast<unsigned char>(c)))
                    name.clear();
                ++i;
                continue;
            }
            ++i;
        }
        if (copied < n)
            out.Write(content.data() + copied, static_cast<PoDoFo::pdf_long>(n - copied));
    }

private:
    static constexpr int kDeepest = 16;

    const PoDoFo::PdfObject* formNamed(const PoDoFo::PdfObject* resources, const std::string& name) const
    {
        if (!resources || !resources->IsDictionary())
            return nullptr;
        const PoDoFo::PdfObject* xobjects =
            resolve(m_document, resources->GetDictionary().GetKey(PoDoFo::PdfName("XObject")));
        if (!xobjects || !xobjects->IsDictionary())
            return nullptr;
        const PoDoFo::PdfObject* form = resolve(m_document, xobjects->GetDictionary().GetKey(PoDoFo::PdfName(name)));
        return form && form->HasStream() && hasName(*form, "Subtype", "Form") ? form : nullptr;
    }

    // Counts one placement of form and decodes its content into content;
    // false when the form is left out: placed before, and the repeats are
    // counted out (or a stop was asked). A form's first placement costs what
    // the form costs on its own, so only the repeats are counted.
    bool mayPlace(const PoDoFo::PdfObject& form, std::string& content)
    {
        if (!m_wasStopped && m_stopped && m_stopped())
            m_wasStopped = true;
        if (m_wasStopped)
            return false;
        const bool repeat = m_placed.count(form.Reference()) > 0;
        if (repeat && (m_repeatsOut || ++m_repeats > m_limits.repeatedPlacements)) {
            m_repeatsOut = m_cutShort = true;
            return false;
        }
        MemoryOutput decoded(m_limits.streamBytes);
        try {
            decodeStream(m_document, form, decoded, m_limits.streamBytes);
        } catch (const PoDoFo::PdfError&) {
            // what was decoded before the error is drawn
        }
        if (repeat) {
            if (decoded.bytes.size() > m_limits.repeatedBytes - m_repeatedBytes) {
                m_repeatsOut = m_cutShort = true;
                return false;
            }
            m_repeatedBytes += decoded.bytes.size();
        }
        content = std::move(decoded.bytes);
        return true;
    }

    template <typename Output>
    void place(const PoDoFo::PdfObject& form, const std::string& content, const PoDoFo::PdfObject* resources,
               Output& out, int depth)
    {
        double m[6] = {1, 0, 0, 1, 0, 0};
        const PoDoFo::PdfObject* matrix = resolve(m_document, form.GetDictionary().GetKey(PoDoFo::PdfName("Matrix")));
        if (matrix && matrix->IsArray() && matrix->GetArray().size() == 6) {
            for (std::size_t k = 0; k < 6; ++k) {
                const PoDoFo::PdfObject& v = matrix->GetArray()[k];
                if (v.IsNumber() || v.IsReal())
                    m[k] = v.GetReal();
            }
        }
        std::string head = "\nq";
        for (const double v : m) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, std::isfinite(v) ? v : 0.0).ptr;
            head += ' ';
            head.append(text, end);
        }
        head += " cm\n";
        out.Write(head.data(), static_cast<PoDoFo::pdf_long>(head.size()));
        const PoDoFo::PdfObject* own = resolve(m_document, form.GetDictionary().GetKey(PoDoFo::PdfName("Resources")));
        write(content, own && own->IsDictionary() ? own : resources, out, depth + 1);
        out.Write("\nQ\n", 3);
        m_placed.insert(form.Reference());
    }

    const PoDoFo::PdfMemDocument& m_document;
    const decodeaistream::Limits& m_limits;
    std::set<PoDoFo::PdfReference>& m_placed;
    const std::function<bool()>& m_stopped;
    std::set<PoDoFo::PdfReference> m_active;
    std::uint64_t m_repeats = 0;
    std::uint64_t m_repeatedBytes = 0;
    bool m_repeatsOut = false;
    bool m_cutShort = false;
    bool m_wasStopped = false;
};

std::uint64_t fileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(f);
    std::rewind(f);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

} // namespace

bool decodeaistream::isPdf(const wxString& path)
{
    FilePtr f(std::fopen(path.fn_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    char head[16] = {};
    const std::size_t got = std::fread(head, 1, 15, f.get());
    return got >= 4 && std::memcmp(head, "%PDF", 4) == 0;
}

bool decodeaistream::decode(const wxString& source, const wxString& target, bool* pagesRead)
{
    return decode(source, target, Limits(), pagesRead);
}

bool decodeaistream::decode(const wxString& source, const wxString& target, const Limits& limits, bool* pagesRead,
                            bool* cutShort, const std::function<bool()>& stopped)
{
    if (pagesRead)
        *pagesRead = false;
    if (cutShort)
        *cutShort = false;
    {
        FilePtr f(std::fopen(source.fn_str(), "rb"), &std::fclose);
        if (!f)
            return false;
        const std::uint64_t size = fileSize(f.get());
        if (size == 0)
            return false;
        char head[16] = {};
        if (std::fread(head, 1, 15, f.get()) < 4 || std::memcmp(head, "%PDF", 4) != 0)
            return false;
        if (size > limits.sourceBytes) {
            wxLogMessage("The PDF file is larger than %llu bytes and is read as PostScript.",
                         static_cast<unsigned long long>(limits.sourceBytes));
            return false;
        }
    }
    wxLogMessage("Decode embedded pdf-streams.");
    silenceLibrary();

    std::unique_ptr<PoDoFo::PdfMemDocument> document;
    try {
        document = std::make_unique<PoDoFo::PdfMemDocument>();
        document->Load(static_cast<const char*>(source.fn_str()), false);
    } catch (const PoDoFo::PdfError& e) {
        wxLogMessage("The PDF file cannot be loaded (%s).", errorText(e));
        return false;
    } catch (const std::exception& e) {
        wxLogMessage("The PDF file cannot be loaded (%s).", e.what());
        return false;
    }

    FilePtr out(std::fopen(target.fn_str(), "wb"), &std::fclose);
    if (!out) {
        wxLogMessage("Cannot create the file %s for the decoded PDF streams.", target);
        return false;
    }

    std::uint64_t total = 0;
    std::size_t failed = 0;
    std::size_t cut = 0;
    bool full = false;
    bool placementsCut = false;
    bool wasStopped = false;
    try {
        std::vector<DrawingStream> streams;
        try {
            streams = drawingStreams(*document);
        } catch (const PoDoFo::PdfError& e) {
            wxLogMessage("The pages of the PDF file cannot be read (%s).", errorText(e));
        }
        if (pagesRead)
            *pagesRead = !streams.empty();
        if (streams.empty()) {
            // No page tree to go by (a damaged file): every stream but the
            // images, as the best guess at what holds drawing.
            for (const PoDoFo::PdfObject* object : document->GetObjects())
                if (object && object->HasStream() && !hasName(*object, "Subtype", "Image"))
                    streams.push_back({object, nullptr});
        }
        // The forms the pages place are written where they are placed; only
        // the others follow the pages, on their own.
        std::set<PoDoFo::PdfReference> placed;
        FormPlacer placer(*document, limits, placed, stopped);
        for (const DrawingStream& stream : streams) {
            const PoDoFo::PdfObject* object = stream.object;
            if (full)
                break;
            if (placer.stopped() || (stopped && stopped())) {
                wasStopped = true;
                break;
            }
            if (!stream.resources && placed.count(object->Reference()))
                continue;
            try {
                if (!object->GetStream())
                    continue;
                CappedOutput output(out.get(), limits.streamBytes, total, limits.totalBytes);
                bool whole = false;
                try {
                    if (stream.resources) {
                        MemoryOutput content(limits.streamBytes);
                        whole = decodeStream(*document, *object, content, limits.streamBytes);
                        placer.write(content.bytes, stream.resources, output);
                    } else {
                        whole = decodeStream(*document, *object, output, limits.streamBytes);
                    }
                } catch (const PoDoFo::PdfError&) {
                    // A filter the library does not know, or cannot start.
                }
                // A damaged stream keeps what was decoded before the error.
                if (output.full())
                    ++cut;
                else if (!whole)
                    ++failed;
                if (output.writeFailed()) {
                    wxLogMessage("Cannot write the decoded PDF streams to %s.", target);
                    return false;
                }
                // Streams are separate texts: a line break keeps the last
                // token of one from running into the first of the next.
                if (std::fputc('\n', out.get()) == EOF)
                    return false;
                if (total >= limits.totalBytes)
                    full = true;
            } catch (const PoDoFo::PdfError&) {
                ++failed;
            }
        }
        placementsCut = placer.cutShort();
        wasStopped = wasStopped || placer.stopped();
    } catch (const PoDoFo::PdfError& e) {
        wxLogMessage("The PDF file cannot be decoded (%s).", errorText(e));
        return false;
    } catch (const std::exception& e) {
        wxLogMessage("The PDF file cannot be decoded (%s).", e.what());
        return false;
    }
    if (failed)
        wxLogMessage("%lu PDF streams could not be decoded and were passed over.", static_cast<unsigned long>(failed));
    if (cut || full)
        wxLogMessage("Decoded PDF streams were cut at the size limit (%lu streams).", static_cast<unsigned long>(cut));
    if (placementsCut)
        wxLogMessage("The PDF places its forms again more than %llu times or for more than %llu MB; the "
                     "placements past that were left out.",
                     static_cast<unsigned long long>(limits.repeatedPlacements),
                     static_cast<unsigned long long>(limits.repeatedBytes >> 20));
    if (cutShort)
        *cutShort = cut || full || placementsCut;
    if (wasStopped) {
        wxLogMessage("The decoding of the PDF file was stopped.");
        return false;
    }
    if (std::fflush(out.get()) != 0)
        return false;
    return true;
}

} // namespace trv
