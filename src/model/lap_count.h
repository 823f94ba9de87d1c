#pragma once
// The number of laps (passes over one path) a cut makes: a path's own
// (pathAttribute) and the job's. Every lap cuts the whole path again.

namespace trv {

// The most laps a cut makes: what the dialogs offer (1 to 100). The native
// document's reader refuses a path with more; the cutting job cuts a count
// from its settings or a path that is larger this many times.
inline constexpr int kMaxLaps = 100;

} // namespace trv
