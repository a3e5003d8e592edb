#pragma once

#include <cstdint>
#include <string>

namespace tovik {

// A file the person chose, pasted or dropped. The page holds its bytes; the interface knows it by
// id until it releases it, and sends it as a request's body (HttpRequest::fileBody).
struct LocalFile {
    std::uint32_t id { 0 };
    std::string name;
    std::string type; // as the system says, possibly empty
    std::int64_t size { 0 };

    bool operator==(const LocalFile&) const = default;
};

// The files the page holds, and saving one from an address.
class LocalFiles {
public:
    virtual ~LocalFiles() = default;
    // An address the page shows the held file at (a picture's preview); valid until released.
    virtual std::string previewAddress(std::uint32_t id) = 0;
    virtual void release(std::uint32_t id) = 0;
    // Saves what `address` answers as a file named `name`, as the browser saves downloads.
    virtual void download(const std::string& address, const std::string& name) = 0;
};

}
