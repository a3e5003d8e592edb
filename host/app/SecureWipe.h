#pragma once

#include <cstddef>
#include <string>

namespace tovik {

// Overwrites memory with zeros in a way the compiler may not drop, even right before it is freed.
inline void secureWipe(void* data, std::size_t size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// Wipes the whole buffer of a string, including capacity beyond its length.
inline void secureWipe(std::string& text)
{
    secureWipe(text.data(), text.capacity());
}

}
