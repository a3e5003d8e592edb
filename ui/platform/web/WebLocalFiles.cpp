/*
 * Keeps the page's File objects in a JavaScript Map under numeric ids, so that C++ code can pass
 * plain ids around. holdFile() adds an entry, heldFile() and previewAddress() look it up, and
 * release() drops it together with its preview. They share one table, whose ids count up from 1,
 * so a release does not free an id for the next file.
 */
#include "platform/web/WebLocalFiles.h"

namespace tovik::web {

using emscripten::val;

namespace {

struct Table {
    val files = val::global("Map").new_();
    val previews = val::global("Map").new_();
    std::uint32_t next { 1 };
};

Table& table()
{
    static Table instance;
    return instance;
}

}

LocalFile holdFile(const val& file)
{
    Table& t = table();
    LocalFile held { t.next++, file["name"].as<std::string>(), file["type"].as<std::string>(),
        static_cast<std::int64_t>(file["size"].as<double>()) };
    t.files.call<void>("set", held.id, file);
    return held;
}

val heldFile(std::uint32_t id)
{
    return table().files.call<val>("get", id);
}

std::string WebLocalFiles::previewAddress(std::uint32_t id)
{
    Table& t = table();
    val known = t.previews.call<val>("get", id);
    // The object URL is made on the first request and then reused, so release() has a single
    // address to revoke.
    if (known.isString())
        return known.as<std::string>();
    val file = heldFile(id);
    if (file.isUndefined())
        return {};
    val address = val::global("URL").call<val>("createObjectURL", file);
    t.previews.call<void>("set", id, address);
    return address.as<std::string>();
}

void WebLocalFiles::release(std::uint32_t id)
{
    Table& t = table();
    // Fetched before the entry is deleted, because an object URL keeps its file's data alive until
    // it is revoked.
    val address = t.previews.call<val>("get", id);
    if (address.isString())
        val::global("URL").call<void>("revokeObjectURL", address);
    t.previews.call<bool>("delete", id);
    t.files.call<bool>("delete", id);
}

void WebLocalFiles::download(const std::string& address, const std::string& name)
{
    val document = val::global("document");
    val link = document.call<val>("createElement", std::string("a"));
    link.set("href", address);
    link.set("download", name);
    link.set("rel", std::string("noopener"));
    link.call<void>("click");
}

}
