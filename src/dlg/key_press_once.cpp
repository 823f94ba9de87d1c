#include "dlg/key_press_once.h"

#include <algorithm>

namespace trv::dialogs {

namespace {

// The display's time stamps count milliseconds in 32 bits and wrap after
// some seven weeks: a is before b when b lies less than half the range on.
bool notAfter(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(b - a) >= 0;
}

} // namespace

bool KeyPressOnce::isNew(const wxKeyEvent& key)
{
    if (key.GetTimestamp() == 0)
        return true;
    const Press press{static_cast<std::uint32_t>(key.GetTimestamp()), key.GetKeyCode(), key.GetRawKeyCode(),
                      key.GetRawKeyFlags(), key.GetModifiers()};
    if (std::find(m_seen.begin(), m_seen.end(), press) != m_seen.end())
        return false;
    if (m_forgotten && notAfter(press.time, m_forgottenUpTo))
        return false;
    m_seen.push_back(press);
    if (m_seen.size() > remembered) {
        const std::uint32_t oldest = m_seen.front().time;
        if (!m_forgotten || notAfter(m_forgottenUpTo, oldest))
            m_forgottenUpTo = oldest;
        m_forgotten = true;
        m_seen.pop_front();
    }
    return true;
}

} // namespace trv::dialogs
