// Entry names of an installer archive, one a line: each is checked as the extraction checks it,
// against a walk of its parts with both separators a Windows path has, and then the names are put
// into a real ZIP archive that is extracted into a folder deep inside a scratch folder. A name the
// check passes never climbs out; an archive with a name it refuses is refused whole and leaves its
// folder empty; nothing is ever written beside the folder, and an installer answered is an .exe or
// .msi file inside it.
#include "update/InstallerFormat.h"
#include "update/ZipInstaller.h"

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace tovik::update;
namespace fs = std::filesystem;

namespace {

// Whether the name, read with "/" and "\" as separators, ends above the folder it starts in.
bool climbsOut(std::string_view name)
{
    int depth = 0;
    while (true) {
        const auto end = name.find_first_of("/\\");
        const auto part = name.substr(0, end);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < 0)
            return true;
        if (end == std::string_view::npos)
            return false;
        name.remove_prefix(end + 1);
    }
}

// The archive of the names (each its own content) and whether every name went in; a repeated or
// empty name is left out by libzip.
std::pair<std::vector<std::uint8_t>, std::vector<std::string>> zipOf(const std::vector<std::string>& names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive)
        __builtin_trap();
    zip_source_keep(buffer);
    std::vector<std::string> added;
    for (const auto& name : names) {
        // libzip copies the content at zip_close, while `names` lives.
        zip_source_t* content = zip_source_buffer(archive, name.data(), name.size(), 0);
        if (zip_file_add(archive, name.c_str(), content, ZIP_FL_ENC_UTF_8) < 0)
            zip_source_free(content);
        else
            added.push_back(name);
    }
    std::vector<std::uint8_t> bytes;
    if (added.empty()) {
        zip_close(archive);  // libzip writes nothing for an empty archive
        zip_source_free(buffer);
        return {};
    }
    zip_stat_t stat;
    if (zip_close(archive) != 0 || zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0)
        __builtin_trap();
    bytes.resize(stat.size);
    if (zip_source_read(buffer, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
        __builtin_trap();
    zip_source_close(buffer);
    zip_source_free(buffer);
    return {std::move(bytes), std::move(added)};
}

// A folder of this process's own, in memory where the system offers it (every input writes
// files), removed when it ends.
struct ScratchFolder {
    ScratchFolder()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/fuzz-zip-entry-names-XXXXXX";
            if (mkdtemp(pattern.data())) {
                path = pattern;
                return;
            }
        }
        __builtin_trap();
    }
    ~ScratchFolder() { fs::remove_all(path); }
    fs::path path;
};

bool isInside(const fs::path& path, const fs::path& folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    while (!input.empty() && names.size() < 8) {
        const auto end = input.find('\n');
        names.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    for (const auto& name : names) {
        if (name.find('\0') != std::string::npos)
            return 0;  // cannot be a ZIP entry's name
        if (!isContainedEntryName(name))
            continue;
        const bool rooted = name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':');
        if (rooted || climbsOut(name))
            __builtin_trap();
    }

    static const ScratchFolder scratch;
    const auto& scratchBase = scratch.path;
    const auto folder = scratchBase / "a" / "b" / "c" / "inside";
    fs::remove_all(scratchBase / "a");
    fs::create_directories(folder);

    const auto [archive, added] = zipOf(names);
    const auto extracted = extractInstaller(archive, folder);
    for (const auto& entry : fs::recursive_directory_iterator(scratchBase)) {
        if (!isInside(entry.path(), folder) && !isInside(folder, entry.path()))
            __builtin_trap();  // written beside the folder
    }
    const bool refusable = std::any_of(added.begin(), added.end(), [](const std::string& name) { return !isContainedEntryName(name); });
    if (refusable && (std::holds_alternative<fs::path>(extracted) || !fs::is_empty(folder)))
        __builtin_trap();  // refused whole, before anything is written
    if (const auto* installer = std::get_if<fs::path>(&extracted)) {
        // The text after the last dot counts, as for a file named ".exe".
        const auto name = installer->filename().string();
        const auto extension = name.substr(std::min(name.rfind('.'), name.size()));
        if (!isInside(*installer, folder) || !fs::is_regular_file(*installer) || (extension != ".exe" && extension != ".msi"))
            __builtin_trap();
    }
    fs::remove_all(scratchBase / "a");
    return 0;
}
