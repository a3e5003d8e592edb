#include "assets/ServingMemory.h"

#include <malloc.h>

namespace tovik::assets {

void keepServingBuffersMapped()
{
    // Blocks below 8 MiB come from the heap rather than their own mappings, and up to 64 MiB of
    // free heap stays with the process; the largest asset is well below both.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}
