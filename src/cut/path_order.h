#pragma once
// The merge order of the cutting job: how paths and tiles are sorted.
//
// The job's comparators are not all strict orderings: several mix the low
// and high corners of the two paths they compare or answer "greater or
// equal". The order they produce is therefore the order of one particular
// procedure, a stable top-down merge sort: the first floor(n/2) elements
// and the rest are sorted, then merged by taking the head of the second
// part whenever comp(head of second, head of first) is true. Cutters' users
// rely on the same design always cutting in the same order, so the job
// sorts with exactly this procedure and never with a library sort, which
// splits and merges differently and may even misbehave on a comparator that
// is not a strict weak ordering.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace trv {

// A sort that may be stopped asks before each part of at least this many
// elements whether to go on.
inline constexpr std::size_t kSortStopCheckItems = 4096;

namespace detail {

struct NeverStop {
    bool operator()() const { return false; }
};

// Sorts the n elements from first; scratch holds at least n / 2 elements.
// False when stop() answered true: the elements are all still there, in an
// order between the old and the sorted one.
template <typename It, typename Scratch, typename Compare, typename Stop>
bool mergeSortRun(It first, std::size_t n, Scratch scratch, Compare& comp, Stop& stop)
{
    if (n < 2)
        return true;
    if (n >= kSortStopCheckItems && stop())
        return false;
    const std::size_t half = n / 2;
    const It middle = std::next(first, static_cast<std::ptrdiff_t>(half));
    if (!mergeSortRun(first, half, scratch, comp, stop) || !mergeSortRun(middle, n - half, scratch, comp, stop))
        return false;
    // The first part waits in the scratch space; the merged sequence fills
    // the range from the front and never overtakes the second part's head.
    const Scratch aEnd = std::move(first, middle, scratch);
    Scratch a = scratch;
    It b = middle;
    const It bEnd = std::next(first, static_cast<std::ptrdiff_t>(n));
    It out = first;
    while (a != aEnd && b != bEnd) {
        if (comp(*b, *a))
            *out++ = std::move(*b++);
        else
            *out++ = std::move(*a++);
    }
    std::move(a, aEnd, out);
    return true;
}

} // namespace detail

// Sorts [first, last) in the job's merge order, with scratch space that is
// grown as needed and may be reused from sort to sort. Before each part of
// kSortStopCheckItems or more elements stop() is asked; when it answers
// true the sort ends there and returns false, the range holding its
// elements partly sorted. The order of a finished sort does not depend on
// stop.
template <typename It, typename T, typename Compare, typename Stop = detail::NeverStop>
bool mergeSort(It first, It last, std::vector<T>& scratch, Compare comp, Stop stop = Stop())
{
    const auto n = static_cast<std::size_t>(std::distance(first, last));
    if (n < 2)
        return true;
    if (scratch.size() < n / 2)
        scratch.resize(n / 2);
    return detail::mergeSortRun(first, n, scratch.begin(), comp, stop);
}

// Sorts items in the job's merge order (see above). comp(a, b) true: a goes
// before b. O(n log n) comparisons and moves; recursion depth log2(n).
template <typename T, typename Compare, typename Stop = detail::NeverStop>
bool mergeSort(std::vector<T>& items, Compare comp, Stop stop = Stop())
{
    std::vector<T> scratch;
    return mergeSort(items.begin(), items.end(), scratch, comp, stop);
}

} // namespace trv
