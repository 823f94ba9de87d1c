// trv::cDriver: read-back from the cutter — the loaded media size (read-off)
// and the status query — and the capability queries around them.
//
// A cutter's answer is outside input: every number in it is checked, a field
// that is missing or holds no number makes the whole answer count as none, and
// a size is stored only when it is above 0.

#include "device/driver.h"

#include "device/com.h"
#include "device/driver_plugin_base_list.h"
#include "device/readback_answers.h"
#include "device/spooler.h"
#include "device/user_question.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadoffTries = 4;
constexpr auto kStatusPause = std::chrono::milliseconds(50);
constexpr auto kAnswerPause = std::chrono::milliseconds(50);
// ReadoffTimer 0 stands for this pause, in ms.
constexpr int kShortestReadoffPause = 50;
// An answer that grows beyond this is no media size; older bytes are dropped.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

const char* const kSpoolerUnreachable =
    "Error: Can't connect to spooler, check spooler settings in the cutter-dialog.";

// The port text as bytes (the port converts with the C library's multibyte
// conversion, which gives ASCII answers unchanged).
std::string bytesOf(const wxString& s)
{
    return std::string(s.mb_str(wxConvLibc));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string withoutBlanks(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!isBlank(c))
            out += c;
    return out;
}

// Splits at every separator; empty fields between separators stay, those at
// the end (a trailing separator) are dropped.
std::vector<std::string> splitFields(const std::string& s, char separator)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        size_t end = s.find(separator, at);
        fields.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
    return fields;
}

// The integer at the start of a field (blanks before it skipped, an optional
// sign, digits; anything after the digits ends it, so "8200)" and "1200;"
// read). False when the field holds no number or one beyond 64 bits.
bool leadingInteger(const std::string& field, int64_t& value)
{
    size_t at = 0;
    while (at < field.size() && isBlank(field[at]))
        ++at;
    if (at < field.size() && field[at] == '+')
        ++at;
    const char* first = field.data() + at;
    const char* last = field.data() + field.size();
    auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr != first;
}

// A whole field as a decimal number ("610.000000"), independent of the
// user's locale.
bool wholeNumber(const std::string& field, double& value)
{
    const std::string s = withoutBlanks(field);
    if (s.empty())
        return false;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    auto r = std::from_chars(first, s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

// The last of several answers that came in one read (a cutter that answered
// an earlier query late): the text after the last line end that is followed
// by any; the whole answer when it holds one line.
std::string lastAnswer(const std::string& answer)
{
    const size_t end = answer.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return answer;
    const size_t start = answer.find_last_of("\r\n", end);
    return start == std::string::npos ? answer : answer.substr(start + 1, end - start);
}

bool isSize(double v)
{
    return std::isfinite(v) && v > 0;
}

// The corners of the hard-clip box in a cutter's answer: x1, y1, x2, y2. A
// DMPL answer starts with "(" and carries them in fields 5 to 8; the others in
// fields 1 to 4.
bool parseCorners(const std::string& answer, bool dmpl, int64_t corner[4])
{
    const std::string s = withoutBlanks(answer);
    if (dmpl && (s.empty() || s[0] != '('))
        return false;
    const std::vector<std::string> fields = splitFields(s, ',');
    const size_t first = dmpl ? 4 : 0;
    if (fields.size() < first + 4)
        return false;
    for (size_t k = 0; k < 4; ++k)
        if (!leadingInteger(fields[first + k], corner[k]))
            return false;
    return true;
}

} // namespace

namespace readback {

std::optional<double> bd50Width(const std::string& answer)
{
    const size_t at = answer.rfind("RCMD=50");
    if (at == std::string::npos)
        return std::nullopt;
    const std::vector<std::string> fields = splitFields(answer.substr(at), ',');
    int64_t width = 0;
    if (fields.size() < 2 || !leadingInteger(fields[1], width) || width <= 0)
        return std::nullopt;
    return static_cast<double>(width);
}

std::optional<double> hardclipLength(const std::string& answer, double unitsY)
{
    const size_t at = answer.rfind("pos1");
    if (at == std::string::npos)
        return std::nullopt;
    const std::vector<std::string> fields = splitFields(withoutBlanks(answer.substr(at)), ',');
    if (fields.size() < 2)
        return std::nullopt;
    const size_t colon = fields[0].find(':');
    int64_t start = 0, end = 0;
    if (colon == std::string::npos || !leadingInteger(fields[0].substr(colon + 1), start) ||
        !leadingInteger(fields[1], end))
        return std::nullopt;
    const double length = (static_cast<double>(end) - static_cast<double>(start)) / unitsY;
    if (!isSize(length))
        return std::nullopt;
    return length;
}

std::optional<MediaSize> pluginSize(const std::string& answer)
{
    const std::vector<std::string> fields = splitFields(answer, ',');
    double first = 0, second = 0;
    if (fields.size() != 2 || !wholeNumber(fields[0], first) || !wholeNumber(fields[1], second) ||
        !isSize(first) || !isSize(second))
        return std::nullopt;
    return MediaSize(first, second);
}

std::optional<MediaSize> hardclipSize(const std::string& answer, bool dmpl, double unitsX, double unitsY,
                                      bool rotate90)
{
    int64_t c[4] = {};
    if (!parseCorners(answer, dmpl, c))
        return std::nullopt;
    double x = (static_cast<double>(c[2]) - static_cast<double>(c[0])) / unitsX;
    double y = (static_cast<double>(c[3]) - static_cast<double>(c[1])) / unitsY;
    if (!isSize(x) || !isSize(y))
        return std::nullopt;
    if (!rotate90)
        std::swap(x, y);
    return MediaSize(x, y);
}

} // namespace readback

// The read-off's steps. A member of cDriver, so that it reaches the port, the
// owner and the definition values without widening the driver's interface.
struct cDriver::Readback {
    static bool isSpoolerPort(const cDriver& d) { return d.m_com->getDeviceType() == Com::deviceSpooler; }

    // Waits ms milliseconds for the cutter, or less when the port's cancel
    // flag is set meanwhile (the user stopped the wait). False when it was.
    static bool pause(const cDriver& d, int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
        while (!d.m_com->isStopped()) {
            const auto now = Clock::now();
            if (now >= until)
                return true;
            std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kAnswerPause));
        }
        return false;
    }

    // The roll size through the owner; an axis given as NaN stays as it was.
    static void store(cDriver& d, double x, double y)
    {
        if (!d.m_owner)
            return;
        tvPoint size = d.m_owner->getRollSize();
        if (!std::isnan(x))
            size.x = x;
        if (!std::isnan(y))
            size.y = y;
        d.m_owner->setRollSize(size);
    }

    // Every plug-in of that name in list order, until one can tell.
    static bool fromPlugin(cDriver& d)
    {
        const driverPluginBaseList* plugins = d.m_owner ? d.m_owner->getDriverPlugins() : nullptr;
        if (!plugins || d.m_pluginDriver.empty())
            return false;
        for (auto node = plugins->GetFirst(); node; node = node->GetNext()) {
            driverPluginBase* plugin = node->GetData();
            if (!plugin || plugin->getName() != d.m_pluginDriver)
                continue;
            double width = 0, height = 0;
            // The plug-in asks the cutter too: a size of 0 or less is no answer.
            if (plugin->pollVinylSize(width, height, false) && isSize(width) && isSize(height)) {
                store(d, width, height);
                return true;
            }
        }
        return false;
    }

    // Reads until the answer holds marker and, after it, the end of the
    // answer (";" or a line end), or until the answer wait is over. Answers
    // may come in pieces, so the pieces are joined. A port in error gives
    // nothing more, so the wait ends with it, as it does with a stopped port.
    static std::string awaitAnswer(cDriver& d, const std::string& marker, bool lowerCase)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, d.m_readoffTimeoutMs));
        std::string answer;
        for (;;) {
            std::string piece = bytesOf(d.m_com->read());
            if (lowerCase)
                for (char& c : piece)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            answer += piece;
            if (answer.size() > kMaxAnswerBytes)
                answer.erase(0, answer.size() - kMaxAnswerBytes);
            const size_t at = answer.rfind(marker);
            if (at != std::string::npos &&
                answer.find_first_of(";\r\n", at + marker.size()) != std::string::npos)
                break;
            if (d.m_com->isError() || Clock::now() >= deadline)
                break;
            if (!pause(d, static_cast<int>(kAnswerPause.count())))
                break;
        }
        return answer;
    }

    // "BD:50" + Terminator; the cutter answers "RCMD=50,<width>;" with the
    // width in mm, stored as RollSizeY as it stands.
    static bool bd50(cDriver& d)
    {
        d.open();
        d.sendCommand("BD:50" + d.m_commands[cmdTerminator]);
        const std::string answer = awaitAnswer(d, "RCMD=50", false);
        d.close();
        const std::optional<double> width = readback::bd50Width(answer);
        if (!width)
            return false;
        store(d, std::nan(""), *width);
        return true;
    }

    // Output_Hardclip + Terminator; the cutter answers "pos1:<start>,<end>;"
    // in device units across the roll, stored as RollSizeY in mm.
    static bool special(cDriver& d)
    {
        d.open();
        d.sendCommand(d.m_commands[cmdOutputHardclip] + d.m_commands[cmdTerminator]);
        const std::string answer = awaitAnswer(d, "pos1", true);
        d.close();
        const std::optional<double> length = readback::hardclipLength(answer, d.m_unitsY);
        if (!length)
            return false;
        store(d, std::nan(""), *length);
        return true;
    }

    // The media size of the spooler's plug-in answer "<width>,<height>" (mm).
    static bool pluginAnswer(cDriver& d, const std::string& answer)
    {
        const std::optional<readback::MediaSize> size = readback::pluginSize(answer);
        if (!size)
            return false;
        // The Roland plug-in reports its sizes the other way round when the
        // user turns the design by 90 degrees.
        if (d.m_pluginDriver == "Roland" && d.m_rotate90)
            store(d, size->second, size->first);
        else
            store(d, size->first, size->second);
        return true;
    }

    // The cutter's own answer: the hard-clip box in device units.
    static bool cutterAnswer(cDriver& d, const std::string& answer)
    {
        const std::optional<readback::MediaSize> size =
            readback::hardclipSize(answer, d.m_language == langDMPL, d.m_unitsX, d.m_unitsY, d.m_rotate90);
        if (!size)
            return false;
        store(d, size->first, size->second);
        return true;
    }

    static bool general(cDriver& d)
    {
        if (d.m_commands[cmdOutputHardclip].empty())
            return false; // the cutter has no query: nothing is sent
        const bool spooler = isSpoolerPort(d);
        // The spooler's cutter is asked through the spooler program; opening the
        // spooler port would only leave an unused spool file behind.
        if (!spooler) {
            d.open();
            d.setStandardTimeout();
        }
        const wxString query = d.m_commands[cmdOutputHardclip] + d.m_commands[cmdTerminator];
        const int pause = d.m_readoffTimer > 0 ? d.m_readoffTimer : kShortestReadoffPause;
        bool stored = false;
        for (int attempt = 0; attempt < kReadoffTries && !stored; ++attempt) {
            std::string answer;
            if (spooler) {
                answer = bytesOf(d.pollSpooler());
                if (answer.empty())
                    break; // unreachable, or nobody there to answer
                if (splitFields(answer, ',').size() == 2) {
                    stored = pluginAnswer(d, answer);
                    continue;
                }
            } else {
                if (d.m_com->isError())
                    break; // a dead port answers nothing; no need to ask again
                d.sendCommand(query);
                if (!Readback::pause(d, pause))
                    break; // the wait was stopped
                answer = bytesOf(d.m_com->read());
                if (answer.empty())
                    continue;
            }
            stored = cutterAnswer(d, lastAnswer(answer));
        }
        if (!spooler)
            d.close();
        return stored;
    }
};

bool cDriver::pollVinylSize()
{
    // A driver that cannot cut asks nothing either: its queries would go
    // out as bare numbers too.
    if (!checkCutterChosen())
        return false;
    setStandardTimeout();
    if (!Readback::isSpoolerPort(*this) && Readback::fromPlugin(*this))
        return true;
    if (m_commands[cmdOutputHardclip] == "BD:50")
        return Readback::bd50(*this);
    if (m_special == "Trelvic")
        return Readback::special(*this);
    return Readback::general(*this);
}

wxString cDriver::readStatus()
{
    if (m_commands[cmdStatus].empty())
        return wxString(); // the cutter has no status command
    sendCommand(m_commands[cmdStatus] + m_commands[cmdTerminator]);
    std::this_thread::sleep_for(kStatusPause);
    wxString answer = m_com->read();
    if (isModel("Foison")) {
        // These cutters answer with one code byte.
        const int code = answer.empty() ? -1 : static_cast<int>(answer[0].GetValue());
        answer = code == 4 ? wxString("free;") : code == 5 ? wxString("moving;") : wxString();
    }
    return answer.Lower();
}

wxString cDriver::pollSpooler()
{
    if (!Readback::isSpoolerPort(*this))
        return wxString();
    const wxString query = wxString::Format("%s#%s%s", m_pluginDriver, m_commands[cmdOutputHardclip],
                                            m_commands[cmdTerminator]);
    spooler client;
    client.setRemoteIP(m_spoolerIP, m_spoolerPort);
    const wxString answer = client.poll(m_spoolerTarget, query);
    if (client.isError()) {
        if (m_owner && m_owner->getUserQuestion())
            m_owner->getUserQuestion()->showMessage(kSpoolerUnreachable, wxString());
        return wxString();
    }
    return answer;
}

bool cDriver::canPollVinylSize()
{
    const driverPluginBaseList* plugins = m_owner ? m_owner->getDriverPlugins() : nullptr;
    if (plugins && findDriverPlugin(*plugins, m_pluginDriver))
        return true;
    if (m_commands[cmdOutputHardclip].empty())
        return false;
    return m_com->isCOM() || m_com->isUSB();
}

bool cDriver::hasManualReadoff()
{
    if (!canPollVinylSize())
        return m_enableManualReadoff;
    return !(m_com->isCOM() || m_com->isUSB());
}

} // namespace trv
