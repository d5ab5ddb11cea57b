#ifndef ZQKTV_TICKCLOCK_H
#define ZQKTV_TICKCLOCK_H

#include <cstdint>

namespace zqKtv {

// Milliseconds since the first call in the process (that call returns 0), rounded to the
// nearest millisecond. Monotonic: wall-clock changes do not move it.
uint64_t getTickMs();

} // namespace zqKtv

#endif
