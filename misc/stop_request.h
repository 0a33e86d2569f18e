#pragma once
// A request to stop the whole program, made by a termination signal. A blocking write that a signal
// interrupts goes on again unless a stop was requested, so that a signal ends any wait (a FIFO whose
// reader stopped reading, a full pipe) instead of being swallowed. Safe to call from a signal handler.
namespace tq {

void RequestStop();
bool StopRequested();

}  // namespace tq
