#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>

namespace tovik::bridge {

// Objects the host keeps on behalf of the page, named by integer handles ("rid"). A handle stays
// valid until the page closes it, the page reloads, or the program ends.
class ResourceTable {
public:
    using Rid = std::uint32_t;

    template <typename T>
    Rid add(std::shared_ptr<T> object)
    {
        const Rid rid = nextRid_++;
        entries_.emplace(rid, Entry{std::type_index(typeid(T)), std::move(object)});
        return rid;
    }

    // The object when the handle exists and names a T; null otherwise.
    template <typename T>
    std::shared_ptr<T> get(Rid rid) const
    {
        const auto it = entries_.find(rid);
        if (it == entries_.end() || it->second.type != std::type_index(typeid(T)))
            return nullptr;
        return std::static_pointer_cast<T>(it->second.object);
    }

    // False when no such handle exists.
    bool close(Rid rid) { return entries_.erase(rid) > 0; }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    // Handles are never reused within a run, so a stale handle cannot name a newer object.
    Rid nextRid_ = 1;
    std::map<Rid, Entry> entries_;
};

}
