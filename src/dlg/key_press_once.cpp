#include "dlg/key_press_once.h"

namespace trv::dialogs {

bool KeyPressOnce::isNew(const wxKeyEvent& key)
{
    const long time = key.GetTimestamp();
    if (time == 0)
        return true;
    const bool same = time == m_time && key.GetKeyCode() == m_code && key.GetRawKeyCode() == m_rawCode
                      && key.GetRawKeyFlags() == m_rawFlags && key.GetModifiers() == m_modifiers;
    m_time = time;
    m_code = key.GetKeyCode();
    m_rawCode = key.GetRawKeyCode();
    m_rawFlags = key.GetRawKeyFlags();
    m_modifiers = key.GetModifiers();
    return !same;
}

} // namespace trv::dialogs
