#include "import/pdf_decode.h"

#include <podofo/podofo.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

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

// Where the decoded bytes of one stream go: the target file, up to the
// stream's and the file's share. The first write past the cap throws the
// library's own error, which ends the stream's filter chain cleanly (the
// filters catch only that type); later writes, which the chain's clean-up
// may still make, are dropped without a throw, since the library closes
// filters in places that must not throw.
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
        bool cut = false;
        if (n > room) {
            n = room;
            cut = true;
        }
        if (n > 0 && std::fwrite(buffer, 1, n, m_file) != n) {
            m_writeFailed = true;
            cut = true;
        }
        m_streamLeft -= n;
        m_total += n;
        if (cut) {
            m_stopped = true;
            throw PoDoFo::PdfError(PoDoFo::ePdfError_ValueOutOfRange, __FILE__, __LINE__);
        }
        return length;
    }

    void Close() override {}

    bool wasCut() const { return m_stopped; }
    bool writeFailed() const { return m_writeFailed; }

private:
    std::FILE* m_file;
    std::uint64_t m_streamLeft;
    std::uint64_t& m_total;
    std::uint64_t m_totalCap;
    bool m_stopped = false;
    bool m_writeFailed = false;
};

bool isImage(const PoDoFo::PdfObject& object)
{
    if (!object.IsDictionary())
        return false;
    const PoDoFo::PdfObject* subtype = object.GetDictionary().GetKey(PoDoFo::PdfName("Subtype"));
    return subtype && subtype->IsName() && subtype->GetName() == PoDoFo::PdfName("Image");
}

const char* errorText(const PoDoFo::PdfError& e)
{
    const char* text = PoDoFo::PdfError::ErrorMessage(e.GetError());
    return text ? text : "unknown error";
}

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

bool decodeaistream::decode(const wxString& source, const wxString& target)
{
    return decode(source, target, Limits());
}

bool decodeaistream::decode(const wxString& source, const wxString& target, const Limits& limits)
{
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
    try {
        PoDoFo::PdfVecObjects& objects = document->GetObjects();
        for (PoDoFo::PdfObject* object : objects) {
            if (full)
                break;
            try {
                if (!object || !object->HasStream() || isImage(*object))
                    continue;
                const PoDoFo::PdfStream* stream = static_cast<const PoDoFo::PdfObject*>(object)->GetStream();
                if (!stream)
                    continue;
                CappedOutput output(out.get(), limits.streamBytes, total, limits.totalBytes);
                try {
                    stream->GetFilteredCopy(&output);
                } catch (const PoDoFo::PdfError&) {
                    // A damaged stream keeps what was decoded before the error.
                    if (output.wasCut())
                        ++cut;
                    else
                        ++failed;
                }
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
    if (std::fflush(out.get()) != 0)
        return false;
    return true;
}

} // namespace trv
