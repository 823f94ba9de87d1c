#include "device/spooler_protocol.h"

#include "model/number_text.h"
#include "model/xml.h"

#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trv {

namespace {

int hexValue(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    return -1;
}

cJobIdCipher::Block defaultBlock(const char* hex)
{
    cJobIdCipher::Block b{};
    [[maybe_unused]] bool ok = cJobIdCipher::parseBlock(wxString::FromAscii(hex), b);
    wxASSERT_MSG(ok, "the default job-id key and counter are 32 hexadecimal digits");
    return b;
}

} // namespace

// ---------------------------------------------------------------- framing

cSpoolerProtocol::Request cSpoolerProtocol::classify(const void* first, size_t n)
{
    if (!first || n < 4)
        return Request::upload;
    if (std::memcmp(first, kListCode, 4) == 0)
        return Request::list;
    if (std::memcmp(first, kPollCode, 4) == 0)
        return Request::poll;
    return Request::upload;
}

std::string cSpoolerProtocol::encodeLength(int32_t n)
{
    const auto u = static_cast<uint32_t>(n);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xff);
    return out;
}

int32_t cSpoolerProtocol::decodeLength(const unsigned char bytes[4])
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(u); // two's complement on the wire as in memory
}

bool cSpoolerProtocol::isAcceptableLength(int32_t n)
{
    return n >= 0 && n <= kMaxTextLength;
}

std::string cSpoolerProtocol::encodeText(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

wxString cSpoolerProtocol::decodeText(const std::string& bytes)
{
    // FromUTF8 gives the empty text for invalid input, which is what the
    // protocol asks for.
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

std::string cSpoolerProtocol::framedText(const wxString& text)
{
    std::string bytes = encodeText(text);
    if (!isAcceptableLength(static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX))))
        bytes.clear(); // the peer would refuse it anyway
    return encodeLength(static_cast<int32_t>(bytes.size())) + bytes;
}

std::string cSpoolerProtocol::listRequest()
{
    return std::string(kListCode, 4);
}

std::string cSpoolerProtocol::pollRequest(const wxString& device, const wxString& query)
{
    const std::string text = encodeText(device + wxUniChar(kPollSeparator) + query);
    return std::string(kPollCode, 4) + encodeLength(static_cast<int32_t>(text.size())) + text;
}

wxString cSpoolerProtocol::deviceListText(const std::vector<wxString>& names)
{
    wxString text;
    for (const wxString& name : names)
        text << name << wxUniChar(kListSeparator);
    return text;
}

wxString cSpoolerProtocol::sizeAnswer(double width, double length)
{
    const auto text = [](double value) {
        return numberText(std::isfinite(value) ? value : 0.0, std::chars_format::fixed, 6);
    };
    return text(width) + ',' + text(length);
}

std::vector<wxString> cSpoolerProtocol::parseDeviceList(const wxString& text)
{
    std::vector<wxString> names;
    wxString name;
    for (wxUniChar c : text) {
        if (c == kListSeparator) {
            names.push_back(name);
            name.clear();
        } else {
            name << c;
        }
    }
    if (!name.empty())
        names.push_back(name); // a last name without its ";"
    return names;
}

cSpoolerProtocol::PollQuery cSpoolerProtocol::parsePollQuery(const wxString& text)
{
    PollQuery q;
    wxString* fields[] = {&q.device, &q.plugin, &q.command};
    size_t field = 0;
    for (wxUniChar c : text) {
        if (c == kPollSeparator) {
            if (++field >= 3)
                break;
            continue;
        }
        *fields[field] << c;
    }
    return q;
}

// ---------------------------------------------------------------- job id

cJobIdCipher::cJobIdCipher() : m_key(defaultBlock(kDefaultKeyHex)), m_counter(defaultBlock(kDefaultCounterHex)) {}

bool cJobIdCipher::parseBlock(const wxString& hex, Block& out)
{
    wxString digits = hex;
    digits.Trim(true).Trim(false);
    if (digits.length() != 2 * out.size())
        return false;
    Block b{};
    for (size_t i = 0; i < b.size(); ++i) {
        int hi = hexValue(digits[2 * i]);
        int lo = hexValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = b;
    return true;
}

cJobIdCipher cJobIdCipher::fromSettings(xml& store, wxString* problem)
{
    cJobIdCipher cipher;
    struct Setting {
        const char* name;
        Block* block;
    } settings[] = {{kKeySetting, &cipher.m_key}, {kCounterSetting, &cipher.m_counter}};
    for (const Setting& s : settings) {
        wxString value;
        store.get(s.name, value);
        if (value.empty())
            continue;
        if (!parseBlock(value, *s.block) && problem) {
            if (!problem->empty())
                *problem << "\n";
            *problem << "Error: The setting " << s.name
                     << " is not 32 hexadecimal digits; the default is used.";
        }
    }
    return cipher;
}

bool cJobIdCipher::apply(unsigned char* data, size_t n) const
{
    try {
        CryptoPP::CTR_Mode<CryptoPP::Twofish>::Encryption ctr;
        ctr.SetKeyWithIV(m_key.data(), m_key.size(), m_counter.data(), m_counter.size());
        ctr.ProcessData(data, data, n);
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

std::string cJobIdCipher::makeId(uint64_t cutDataSize) const
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>((cutDataSize >> (8 * i)) & 0xff);
    if (!apply(bytes, sizeof bytes))
        return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string id;
    for (unsigned char b : bytes) {
        id.push_back(digits[b >> 4]);
        id.push_back(digits[b & 0x0f]);
    }
    return id;
}

std::optional<uint64_t> cJobIdCipher::readId(const wxString& id) const
{
    if (id.empty() || id.length() > kMaxIdLength)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    int high = -1;
    for (wxUniChar c : id) {
        const int v = hexValue(c);
        if (v < 0)
            continue; // blanks, line breaks and other characters are skipped
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    if (bytes.size() > 8)
        bytes.resize(8); // the key stream's first 8 bytes are the same either way
    if (!bytes.empty() && !apply(bytes.data(), bytes.size()))
        return std::nullopt;
    uint64_t size = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        size |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return size;
}

} // namespace trv
