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

namespace detail {

// Sorts the n elements from first; scratch holds at least n / 2 elements.
template <typename It, typename Scratch, typename Compare>
void mergeSortRun(It first, std::size_t n, Scratch scratch, Compare& comp)
{
    if (n < 2)
        return;
    const std::size_t half = n / 2;
    const It middle = std::next(first, static_cast<std::ptrdiff_t>(half));
    mergeSortRun(first, half, scratch, comp);
    mergeSortRun(middle, n - half, scratch, comp);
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
}

} // namespace detail

// Sorts [first, last) in the job's merge order, with scratch space that is
// grown as needed and may be reused from sort to sort.
template <typename It, typename T, typename Compare>
void mergeSort(It first, It last, std::vector<T>& scratch, Compare comp)
{
    const auto n = static_cast<std::size_t>(std::distance(first, last));
    if (n < 2)
        return;
    if (scratch.size() < n / 2)
        scratch.resize(n / 2);
    detail::mergeSortRun(first, n, scratch.begin(), comp);
}

// Sorts items in the job's merge order (see above). comp(a, b) true: a goes
// before b. O(n log n) comparisons and moves; recursion depth log2(n).
template <typename T, typename Compare>
void mergeSort(std::vector<T>& items, Compare comp)
{
    std::vector<T> scratch;
    mergeSort(items.begin(), items.end(), scratch, comp);
}

} // namespace trv
