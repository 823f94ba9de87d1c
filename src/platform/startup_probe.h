#pragma once
// Start-up measurement (bench/startup_time.sh): with TRV_STARTUP_PROBE set
// in the environment, the first time each named moment of the start is
// reached the program writes "TRV_STARTUP_PROBE <moment> <seconds> s
// <libraries> libraries" to stderr: the time since the process started and
// the shared libraries mapped at that moment. Without the variable nothing
// is written.
//
// Main thread.

namespace trv::platform {

// Reports moment (a word without blanks) once per process.
void reportStartupMoment(const char* moment);

} // namespace trv::platform
