#pragma once
// The nodes of a path: tvList<cNode> with the same walk as every tvList
// (circular neighbours and the wrapped flag, list.h) and the parts of
// std::list the drawing uses, but kept in a few contiguous arrays instead of
// one heap block per node. A design of a million points is a million nodes:
// one allocation each made the import allocator-bound and cost about 150
// bytes a point; here a line or move node takes 24 bytes (kind and end
// point) and a curve 56.
//
// What is kept, column by column (each column beside the first is empty
// until a node needs it):
//  - status and end point (x, y) of every node;
//  - the end point's flags;
//  - the two control points of curve nodes (x, y);
//  - the control points' flags.
// Move and line nodes keep no control points, as in the native format:
// their getBez1 and getBez2 give the end point whatever was set, and a
// control point set on them is dropped (a node turned into a curve through
// its status afterwards has control points at 0, 0).
//
// The arrays come from node_memory.h: the heap, or the arena of an import.
//
// Because no cNode object exists inside the list, dereferencing gives a
// node by value (const access) or a NodeRef (a handle that reads and writes
// the node in place, with cNode's interface); bind them with `auto&&`,
// `const cNode&` or `NodeRef`, never `cNode&`. Iterators are positions:
// they stay valid across changes of other nodes' values, but inserting or
// removing nodes (push_front, pop_front, erase) moves the nodes behind.
//
// Not thread-safe, like std::list.

#include "model/list.h"
#include "model/node.h"
#include "model/node_memory.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace trv {

template <>
class tvList<cNode> {
    struct Base {
        std::int64_t status;
        double x;
        double y;
    };
    struct Controls {
        double x1, y1, x2, y2;
    };
    struct ControlFlags {
        std::int64_t first, second;
    };

public:
    using value_type = cNode;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    // A node inside the list, read and written in place.
    class NodeRef {
    public:
        NodeRef(tvList* list, size_type index) : m_list(list), m_index(index) {}
        NodeRef(const NodeRef&) = default;
        // Assignment writes the node (not the handle), as `*it = node` does.
        NodeRef& operator=(const cNode& node)
        {
            m_list->store(m_index, node);
            return *this;
        }
        NodeRef& operator=(const NodeRef& other) { return *this = static_cast<cNode>(other); }
        operator cNode() const { return m_list->load(m_index); }

        std::int64_t& getStatus() const { return m_list->m_base[m_index].status; }
        void setStatus(std::int64_t value) const { getStatus() = value; }
        bool isMove() const { return (getStatus() & NodeMove) != 0; }
        bool isLine() const { return (getStatus() & NodeLine) != 0; }
        bool isCurve() const { return (getStatus() & NodeCurve) != 0; }
        tvPoint getPoint() const { return m_list->point(m_index); }
        tvPoint getBez1() const { return static_cast<cNode>(*this).getBez1(); }
        tvPoint getBez2() const { return static_cast<cNode>(*this).getBez2(); }
        void setPoint(const tvPoint& p) const { m_list->setPoint(m_index, p); }
        void setBez1(const tvPoint& p) const { m_list->setControl(m_index, 1, p); }
        void setBez2(const tvPoint& p) const { m_list->setControl(m_index, 2, p); }
        // As cNode's: coordinates and status zeroed, flags kept.
        void clear() const { change([](cNode& n) { n.clear(); }); }
        void setMoveTo(double x, double y) const { change([=](cNode& n) { n.setMoveTo(x, y); }); }
        void setLineTo(double x, double y) const { change([=](cNode& n) { n.setLineTo(x, y); }); }
        void setCurveTo(double x1, double y1, double x2, double y2, double x, double y) const
        {
            change([=](cNode& n) { n.setCurveTo(x1, y1, x2, y2, x, y); });
        }

    private:
        template <typename F> void change(F f) const
        {
            cNode n = *this;
            f(n);
            m_list->store(m_index, n);
        }
        tvList* m_list;
        size_type m_index;
    };
    using reference = NodeRef;
    using const_reference = cNode;

private:
    // What operator-> hands out: the node (or its handle) held by value.
    template <typename T> struct Arrow {
        T value;
        T* operator->() { return &value; }
    };

    template <typename List, typename Ref, bool Const> class basic_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = cNode;
        using difference_type = std::ptrdiff_t;
        using reference = Ref;
        using pointer = Arrow<std::conditional_t<Const, const cNode, NodeRef>>;

        basic_iterator() = default;
        basic_iterator(List* list, size_type index) : m_list(list), m_index(index) {}
        // iterator to const_iterator
        template <bool C = Const, typename = std::enable_if_t<C>>
        basic_iterator(const basic_iterator<tvList, NodeRef, false>& other)
            : m_list(other.m_list), m_index(other.m_index)
        {
        }

        Ref operator*() const
        {
            if constexpr (Const)
                return m_list->load(m_index);
            else
                return NodeRef(m_list, m_index);
        }
        pointer operator->() const { return pointer{**this}; }
        Ref operator[](difference_type n) const { return *(*this + n); }

        basic_iterator& operator++() { ++m_index; return *this; }
        basic_iterator& operator--() { --m_index; return *this; }
        basic_iterator operator++(int) { basic_iterator old = *this; ++m_index; return old; }
        basic_iterator operator--(int) { basic_iterator old = *this; --m_index; return old; }
        basic_iterator& operator+=(difference_type n) { m_index += n; return *this; }
        basic_iterator& operator-=(difference_type n) { m_index -= n; return *this; }
        friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
        friend basic_iterator operator+(difference_type n, basic_iterator it) { return it += n; }
        friend basic_iterator operator-(basic_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const basic_iterator& a, const basic_iterator& b)
        {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b)
        {
            return a.m_list == b.m_list && a.m_index == b.m_index;
        }
        friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) { return a.m_index <=> b.m_index; }

        // The node's position in its list.
        size_type index() const { return m_index; }

    private:
        friend class tvList;
        template <typename, typename, bool> friend class basic_iterator;
        List* m_list = nullptr;
        size_type m_index = 0;
    };

public:
    using iterator = basic_iterator<tvList, NodeRef, false>;
    using const_iterator = basic_iterator<const tvList, cNode, true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    tvList() = default;
    tvList(const tvList&) = default;
    tvList(tvList&&) noexcept = default;
    tvList& operator=(const tvList&) = default;
    tvList& operator=(tvList&&) noexcept = default;

    // --- walking -------------------------------------------------------------
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // The element after it; past the last element the first one, with the
    // wrapped flag set. On an empty list: end(), with the flag set. Passing
    // end() of a non-empty list gives the first element (and sets the flag).
    iterator getNext(iterator it) { return iterator(this, nextIndex(it.m_index)); }
    const_iterator getNext(const_iterator it) const { return const_iterator(this, nextIndex(it.m_index)); }
    // The element before it; before the first element the last one, with the
    // wrapped flag set. On an empty list: end(), with the flag set.
    iterator getPrevious(iterator it) { return iterator(this, previousIndex(it.m_index)); }
    const_iterator getPrevious(const_iterator it) const { return const_iterator(this, previousIndex(it.m_index)); }

    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped) const { m_wrapped = wrapped; }

    // --- size and ends -------------------------------------------------------
    size_type size() const { return m_base.size(); }
    bool empty() const { return m_base.empty(); }
    NodeRef front() { return NodeRef(this, 0); }
    NodeRef back() { return NodeRef(this, size() - 1); }
    cNode front() const { return load(0); }
    cNode back() const { return load(size() - 1); }

    // --- changes -------------------------------------------------------------
    void push_back(const cNode& node);
    void push_front(const cNode& node) { insert(begin(), node); }
    void pop_back();
    void pop_front() { erase(begin()); }
    // Inserts node before pos; the position of the new node.
    iterator insert(const_iterator pos, const cNode& node);
    // Removes the node at pos; the position of the node that followed it.
    iterator erase(const_iterator pos);
    iterator erase(const_iterator first, const_iterator last);
    // Empties the list; the arrays keep their room for the next nodes.
    void clear();
    void reverse();
    // Runs a closed outline the other way round in place: the first node
    // (the move) stays, the others come in reverse order with their control
    // points swapped, and each takes the end point of the node that came
    // before it in the old order (the last one the first node's). What
    // taking the first node off, reversing, moving the end points on by one
    // and putting the first node back gives, without moving the columns.
    void turnAround();
    // Turns the nodes of [first, last) so that middle comes first, as
    // std::rotate does.
    void rotate(const_iterator first, const_iterator middle, const_iterator last);
    // Room for n nodes without another allocation.
    void reserve(size_type n) { m_base.reserve(n); }
    void swap(tvList& other) noexcept;
    // Where the first node's kind and end point lie (for a prefetch); null
    // for an empty list.
    const void* storage() const { return m_base.empty() ? nullptr : m_base.data(); }

    // Nodes equal in status and every coordinate and flag.
    friend bool operator==(const tvList& a, const tvList& b);

private:
    friend class NodeRef;

    // Inline: every walk over a path's nodes reads them through here.
    cNode load(size_type i) const
    {
        cNode n;
        n.setStatus(m_base[i].status);
        n.setPoint(point(i));
        if (!m_controls.empty()) {
            const Controls& c = m_controls[i];
            tvPoint b1(c.x1, c.y1);
            tvPoint b2(c.x2, c.y2);
            if (!m_controlFlags.empty()) {
                b1.flags = m_controlFlags[i].first;
                b2.flags = m_controlFlags[i].second;
            }
            n.setBez1(b1);
            n.setBez2(b2);
        }
        return n;
    }
    tvPoint point(size_type i) const
    {
        tvPoint p(m_base[i].x, m_base[i].y);
        if (!m_pointFlags.empty())
            p.flags = m_pointFlags[i];
        return p;
    }
    void store(size_type i, const cNode& node);
    void setPoint(size_type i, const tvPoint& p);
    void setControl(size_type i, int which, const tvPoint& p);
    // Whether a node of this status keeps control points.
    static bool keepsControls(std::int64_t status) { return !(status & (NodeLine | NodeMove)); }

    size_type nextIndex(size_type i) const;
    size_type previousIndex(size_type i) const;

    template <typename T> using Column = std::vector<T, NodeAllocator<T>>;
    Column<Base> m_base;
    Column<std::int64_t> m_pointFlags;   // empty while every end point's flags are 0
    Column<Controls> m_controls;         // empty while no node keeps control points
    Column<ControlFlags> m_controlFlags; // empty while every control point's flags are 0
    mutable bool m_wrapped = false;
};

} // namespace trv
