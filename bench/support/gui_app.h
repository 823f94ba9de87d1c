#pragma once
// For benchmarks that make windows: when a display is there, the benchmark
// main starts the toolkit's window part (with the PNG reader) instead of
// its non-GUI part alone. Cases call haveDisplay() first and skip without.

namespace trv::bench {

bool haveDisplay();

} // namespace trv::bench
