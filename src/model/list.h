#pragma once
// A standard doubly linked list with circular neighbour access: the element
// after the last is the first, the one before the first is the last. Each
// step that goes round the end sets the wrapped flag, which only an
// assignment (or copy) from a list with a clear flag clears again. Everything
// else (iteration, insertion, removal, size, front, back) is std::list.
// The nodes of a path have a list of their own make (node_list.h).
//
// The flag is bookkeeping of the walk, not of the elements, so a walk over a
// const list may set it (it is mutable). Not thread-safe, like std::list.

#include <iterator>
#include <list>

namespace trv {

template <typename T>
class tvList : public std::list<T> {
public:
    using base = std::list<T>;
    using typename base::iterator;
    using typename base::const_iterator;
    using base::base;

    tvList() = default;
    tvList(const tvList&) = default;
    tvList(tvList&&) noexcept = default;
    tvList& operator=(const tvList&) = default;
    tvList& operator=(tvList&&) noexcept = default;

    // The element after it; past the last element the first one, with the
    // wrapped flag set. On an empty list: end(), with the flag set. Passing
    // end() of a non-empty list gives the first element (and sets the flag),
    // as going round the end does.
    iterator getNext(iterator it) { return nextOf<iterator>(*this, it); }
    const_iterator getNext(const_iterator it) const { return nextOf<const_iterator>(*this, it); }

    // The element before it; before the first element the last one, with the
    // wrapped flag set. On an empty list: end(), with the flag set.
    iterator getPrevious(iterator it) { return previousOf<iterator>(*this, it); }
    const_iterator getPrevious(const_iterator it) const { return previousOf<const_iterator>(*this, it); }

    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool wrapped) const { m_wrapped = wrapped; }

private:
    template <typename It, typename Self>
    static It nextOf(Self& self, It it)
    {
        if (self.empty()) {
            self.m_wrapped = true;
            return self.end();
        }
        if (it != self.end())
            ++it;
        if (it == self.end()) {
            self.m_wrapped = true;
            return self.begin();
        }
        return it;
    }

    template <typename It, typename Self>
    static It previousOf(Self& self, It it)
    {
        if (self.empty()) {
            self.m_wrapped = true;
            return self.end();
        }
        if (it == self.begin()) {
            self.m_wrapped = true;
            it = self.end();
        }
        return std::prev(it);
    }

    mutable bool m_wrapped = false;
};

} // namespace trv
