#pragma once

// Bulk work that may run beside the clipboard's fetches (reading a large history at the start, compacting its
// texts) yields the processor to them: a copy replaced within a few milliseconds is fetched before it goes.

namespace rararodar {

// The nice value of bulk work's threads: their share of a busy processor is about a third of a normal thread's.
inline constexpr int BULK_WORK_NICE = 5;

// Lowers the calling thread's priority to BULK_WORK_NICE, unless it is lower already, for the rest of its life
// (a raised value cannot be taken back without privilege); the threads it starts from then on inherit it.
// False when the system refused.
[[nodiscard]] bool lower_current_thread_to_bulk_work();

}  // namespace rararodar
