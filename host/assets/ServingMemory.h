#pragma once

namespace tovik::assets {

// Every request decompresses its asset into fresh buffers (the output and the decoder's window).
// With the allocator's defaults, buffers of a few hundred kilobytes are mapped from and returned to
// the system each time, and the page faults cost more than the decoding. Keeping freed memory in
// the process lets the next request reuse it. Call once at start-up, before any thread starts.
void keepServingBuffersMapped();

}
