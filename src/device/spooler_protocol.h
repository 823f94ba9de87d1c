#pragma once
// The spooler protocol as the main program and the spooler program both speak
// it, and the job identifier with which the spooler checks that a job's cut
// data arrived whole. The spooler program compiles this file too: wxBase only,
// no document.
//
// Wire format (TCP, one request per connection; every integer is a signed
// 32-bit value in little-endian byte order, every text UTF-8 without a
// terminating zero):
//   cutter list  client: "MREQ"
//                server: length L, then L bytes: every device name followed by ";"
//   poll         client: "POLL", length L, then L bytes: device "#" plug-in "#" command
//                server: length L, then L bytes of answer
//   job upload   client: the bytes of a job archive (a zip file, so it begins
//                with "PK"), then it closes the connection; no reply
// The first four bytes of a connection tell the requests apart: exactly "MREQ",
// exactly "POLL", anything else (also fewer than four bytes) is an upload.
//
// Job identifier: the byte size of the cut data (the archive's job.plt) as an
// unsigned 64-bit number, least significant byte first, enciphered with
// Twofish in counter mode under a 16-byte key and a 16-byte initial counter
// block, written as 16 upper-case hexadecimal digits. Key and counter block are
// a setting of both programs (JobIdKey, JobIdCounter in their config.xml), with
// the defaults below: both sides must hold the same pair.
//
// Threads: everything here is stateless or const; any thread.

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv {

class xml;

class cSpoolerProtocol {
public:
    // Port the spooler listens on unless told otherwise.
    static constexpr const char* kDefaultPort = "3500";
    // Request codes: the first four bytes of a connection.
    static constexpr const char* kListCode = "MREQ";
    static constexpr const char* kPollCode = "POLL";
    // Longest text either side takes from the other (1 MiB). A length outside
    // 0..kMaxTextLength is not a reply of the protocol but garbage.
    static constexpr int32_t kMaxTextLength = 1 << 20;
    // Separator of device names in the list reply, and of the poll fields.
    static constexpr char kListSeparator = ';';
    static constexpr char kPollSeparator = '#';

    enum class Request { list, poll, upload };

    // What a connection that began with these bytes asks for (n may be below 4:
    // a request cut short is an upload, as the spooler has always taken it).
    static Request classify(const void* first, size_t n);

    // A 32-bit length in wire order, and back from 4 bytes.
    static std::string encodeLength(int32_t n);
    static int32_t decodeLength(const unsigned char bytes[4]);
    // True for 0..kMaxTextLength; negative or larger lengths are refused.
    static bool isAcceptableLength(int32_t n);

    // Texts in wire form. A text is UTF-8; decodeText gives the empty text for
    // bytes that are not valid UTF-8.
    static std::string encodeText(const wxString& text);
    static wxString decodeText(const std::string& bytes);
    // A framed text: length, then the UTF-8 bytes (the server's replies).
    static std::string framedText(const wxString& text);

    // The client's requests, byte for byte.
    static std::string listRequest();
    // "POLL", length, then device "#" query; the query is plug-in "#" command.
    static std::string pollRequest(const wxString& device, const wxString& query);

    // The list reply's text: every name followed by ";".
    static wxString deviceListText(const std::vector<wxString>& names);
    // The names of a list reply in order: split at ";", an empty text between
    // two separators is an empty name, the empty text after the last ";" is
    // dropped (so "" gives no names and ";" one empty name).
    static std::vector<wxString> parseDeviceList(const wxString& text);

    // A poll request's text split at "#": device, plug-in name, command; a
    // missing field is empty and anything after a third "#" is not used.
    struct PollQuery {
        wxString device;
        wxString plugin;
        wxString command;
    };
    static PollQuery parsePollQuery(const wxString& text);

    // A plug-in poll's answer: width "," length in mm, six decimals each,
    // with "." whatever the locale. Made with the standard library alone,
    // so that the connection threads that answer polls never touch the
    // toolkit's locale object.
    static wxString sizeAnswer(double width, double length);
};

// The job identifier's cipher under one key and counter block.
class cJobIdCipher {
public:
    using Block = std::array<uint8_t, 16>;

    // The defaults of the JobIdKey and JobIdCounter settings, as 32 hexadecimal
    // digits each. The spooler program uses the same settings with the same
    // defaults; changing a default breaks every job already sent.
    static constexpr const char* kDefaultKeyHex = "98BE819F91F1850800107B7FFAA4EE0C";
    static constexpr const char* kDefaultCounterHex = "5A41F3D24E52E45D53288883E1561127";
    static constexpr const char* kKeySetting = "JobIdKey";
    static constexpr const char* kCounterSetting = "JobIdCounter";
    // Ids longer than this are refused when read (the spooler's working buffer).
    static constexpr size_t kMaxIdLength = 1023;

    // The default key and counter block.
    cJobIdCipher();
    cJobIdCipher(const Block& key, const Block& counter) : m_key(key), m_counter(counter) {}

    // Reads the two settings at the store's cursor (the children of the
    // program's settings element). A missing or empty setting takes its
    // default; a setting that is not 32 hexadecimal digits takes its default
    // too, and problem (when given) receives an English text saying so.
    static cJobIdCipher fromSettings(xml& store, wxString* problem = nullptr);
    // Exactly 32 hexadecimal digits (either case, blanks around allowed) into
    // 16 bytes; false otherwise, out unchanged.
    static bool parseBlock(const wxString& hex, Block& out);

    // The identifier of cut data of that many bytes: 16 upper-case hexadecimal
    // digits; empty only when the cipher itself fails.
    std::string makeId(uint64_t cutDataSize) const;
    // The size an identifier stands for, read as the spooler reads it: non-ASCII
    // and non-hexadecimal characters are skipped, two digits make a byte (an odd
    // last digit is dropped), missing high bytes count as 0, bytes beyond the
    // eighth are ignored (so an id without any digit stands for 0). Nothing for
    // an empty id, one longer than kMaxIdLength, or when the cipher fails.
    std::optional<uint64_t> readId(const wxString& id) const;

    const Block& key() const { return m_key; }
    const Block& counter() const { return m_counter; }

private:
    // Enciphers (or deciphers: counter mode is its own inverse) n bytes in place.
    bool apply(unsigned char* data, size_t n) const;

    Block m_key;
    Block m_counter;
};

} // namespace trv
