#include "model/node_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trv {

using NodeList = tvList<cNode>;

void NodeList::store(size_type i, const cNode& node)
{
    m_base[i].status = node.getStatus();
    setPoint(i, node.getPoint());
    // A node read back gives its control points only when it keeps them
    // (getBez1 of a line is its end point): take them from the node itself.
    if (keepsControls(node.getStatus())) {
        setControl(i, 1, node.getBez1());
        setControl(i, 2, node.getBez2());
    } else if (!m_controls.empty()) {
        m_controls[i] = Controls{};
        if (!m_controlFlags.empty())
            m_controlFlags[i] = ControlFlags{};
    }
}

void NodeList::setPoint(size_type i, const tvPoint& p)
{
    m_base[i].x = p.x;
    m_base[i].y = p.y;
    if (p.flags != 0 && m_pointFlags.empty())
        m_pointFlags.resize(size(), 0);
    if (!m_pointFlags.empty())
        m_pointFlags[i] = p.flags;
}

void NodeList::setControl(size_type i, int which, const tvPoint& p)
{
    if (!keepsControls(m_base[i].status))
        return;
    if (m_controls.empty()) {
        if (p.x == 0 && p.y == 0 && p.flags == 0 && !std::signbit(p.x) && !std::signbit(p.y))
            return; // what an absent column gives
        // As much room as the end points have: a list reserved for its
        // nodes grows no further.
        m_controls.reserve(m_base.capacity());
        m_controls.resize(size(), Controls{});
    }
    Controls& c = m_controls[i];
    (which == 1 ? c.x1 : c.x2) = p.x;
    (which == 1 ? c.y1 : c.y2) = p.y;
    if (p.flags != 0 && m_controlFlags.empty())
        m_controlFlags.resize(size(), ControlFlags{});
    if (!m_controlFlags.empty())
        (which == 1 ? m_controlFlags[i].first : m_controlFlags[i].second) = p.flags;
}

void NodeList::push_back(const cNode& node)
{
    m_base.push_back(Base{0, 0, 0});
    if (!m_pointFlags.empty())
        m_pointFlags.push_back(0);
    if (!m_controls.empty())
        m_controls.push_back(Controls{});
    if (!m_controlFlags.empty())
        m_controlFlags.push_back(ControlFlags{});
    store(size() - 1, node);
}

void NodeList::pop_back()
{
    m_base.pop_back();
    if (!m_pointFlags.empty())
        m_pointFlags.pop_back();
    if (!m_controls.empty())
        m_controls.pop_back();
    if (!m_controlFlags.empty())
        m_controlFlags.pop_back();
}

NodeList::iterator NodeList::insert(const_iterator pos, const cNode& node)
{
    const size_type i = pos.m_index;
    m_base.insert(m_base.begin() + static_cast<difference_type>(i), Base{0, 0, 0});
    if (!m_pointFlags.empty())
        m_pointFlags.insert(m_pointFlags.begin() + static_cast<difference_type>(i), 0);
    if (!m_controls.empty())
        m_controls.insert(m_controls.begin() + static_cast<difference_type>(i), Controls{});
    if (!m_controlFlags.empty())
        m_controlFlags.insert(m_controlFlags.begin() + static_cast<difference_type>(i), ControlFlags{});
    store(i, node);
    return iterator(this, i);
}

NodeList::iterator NodeList::erase(const_iterator pos)
{
    return erase(pos, std::next(pos));
}

NodeList::iterator NodeList::erase(const_iterator first, const_iterator last)
{
    const auto from = static_cast<difference_type>(first.m_index);
    const auto to = static_cast<difference_type>(last.m_index);
    auto cut = [from, to](auto& column) {
        if (!column.empty())
            column.erase(column.begin() + from, column.begin() + to);
    };
    cut(m_base);
    cut(m_pointFlags);
    cut(m_controls);
    cut(m_controlFlags);
    return iterator(this, first.m_index);
}

void NodeList::clear()
{
    m_base.clear();
    m_pointFlags.clear();
    m_controls.clear();
    m_controlFlags.clear();
}

void NodeList::reverse()
{
    std::reverse(m_base.begin(), m_base.end());
    std::reverse(m_pointFlags.begin(), m_pointFlags.end());
    std::reverse(m_controls.begin(), m_controls.end());
    std::reverse(m_controlFlags.begin(), m_controlFlags.end());
}

void NodeList::turnAround()
{
    const size_type count = size();
    if (count < 2)
        return;
    const size_type last = count - 1;
    // Kinds and control points of nodes 1 .. last in reverse order.
    auto reverseAfterFirst = [](auto& column) {
        if (!column.empty())
            std::reverse(column.begin() + 1, column.end());
    };
    for (size_type i = 1, j = last; i < j; ++i, --j)
        std::swap(m_base[i].status, m_base[j].status);
    reverseAfterFirst(m_controls);
    reverseAfterFirst(m_controlFlags);
    // End points: node j takes the old end point of node last - j, which
    // is the middle run reversed and the first node's point at the end.
    for (size_type i = 1, j = last - 1; i < j; ++i, --j) {
        std::swap(m_base[i].x, m_base[j].x);
        std::swap(m_base[i].y, m_base[j].y);
    }
    m_base[last].x = m_base[0].x;
    m_base[last].y = m_base[0].y;
    if (!m_pointFlags.empty()) {
        std::reverse(m_pointFlags.begin() + 1, m_pointFlags.begin() + static_cast<difference_type>(last));
        m_pointFlags[last] = m_pointFlags[0];
    }
    if (m_controls.empty())
        return;
    // A segment run backwards meets its control points in the other order;
    // a node without control points keeps what its column holds, and the
    // first node, stored anew, holds none.
    for (size_type i = 1; i < count; ++i) {
        if (!keepsControls(m_base[i].status))
            continue;
        Controls& c = m_controls[i];
        std::swap(c.x1, c.x2);
        std::swap(c.y1, c.y2);
        if (!m_controlFlags.empty())
            std::swap(m_controlFlags[i].first, m_controlFlags[i].second);
    }
    if (!keepsControls(m_base[0].status)) {
        m_controls[0] = Controls{};
        if (!m_controlFlags.empty())
            m_controlFlags[0] = ControlFlags{};
    }
}

void NodeList::rotate(const_iterator first, const_iterator middle, const_iterator last)
{
    const auto a = static_cast<difference_type>(first.m_index);
    const auto b = static_cast<difference_type>(middle.m_index);
    const auto c = static_cast<difference_type>(last.m_index);
    auto turn = [a, b, c](auto& column) {
        if (!column.empty())
            std::rotate(column.begin() + a, column.begin() + b, column.begin() + c);
    };
    turn(m_base);
    turn(m_pointFlags);
    turn(m_controls);
    turn(m_controlFlags);
}

void NodeList::swap(tvList& other) noexcept
{
    m_base.swap(other.m_base);
    m_pointFlags.swap(other.m_pointFlags);
    m_controls.swap(other.m_controls);
    m_controlFlags.swap(other.m_controlFlags);
    std::swap(m_wrapped, other.m_wrapped);
}

NodeList::size_type NodeList::nextIndex(size_type i) const
{
    if (empty()) {
        m_wrapped = true;
        return size();
    }
    if (i != size())
        ++i;
    if (i == size()) {
        m_wrapped = true;
        return 0;
    }
    return i;
}

NodeList::size_type NodeList::previousIndex(size_type i) const
{
    if (empty()) {
        m_wrapped = true;
        return size();
    }
    if (i == 0) {
        m_wrapped = true;
        i = size();
    }
    return i - 1;
}

bool operator==(const NodeList& a, const NodeList& b)
{
    if (a.size() != b.size())
        return false;
    auto same = [](const tvPoint& p, const tvPoint& q) { return p == q && p.flags == q.flags; };
    for (NodeList::size_type i = 0; i < a.size(); ++i) {
        const cNode m = a.load(i);
        const cNode n = b.load(i);
        if (m.getStatus() != n.getStatus() || !same(m.getPoint(), n.getPoint()) || !same(m.getBez1(), n.getBez1())
            || !same(m.getBez2(), n.getBez2()))
            return false;
    }
    return true;
}

} // namespace trv
