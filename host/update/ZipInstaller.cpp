/*
 * Unpacks an archive held in memory and reports which of its files is the installer. It works in
 * two passes: the first lists the entries and checks each name, the second writes them out. A
 * failure in the second pass returns at once and leaves the files already written in the folder.
 */
#include "update/ZipInstaller.h"

#include "update/InstallerFormat.h"
#include "update/TemporaryFolder.h"

#include <zip.h>

#include <memory>
#include <optional>
#include <vector>

namespace tovik::update {

namespace {

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Only the part after the last slash is searched, so a dot in a folder name does not count:
// "v1.2/setup" has no extension, while "a/setup.tar.exe" has "exe".
std::string extensionOf(const std::string& name)
{
    const auto slash = name.find_last_of("/\\");
    const auto base = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = base.rfind('.');
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}

// Fills `bytes` with the entry's content and returns a failure text, or nothing on success. The
// buffer is the caller's and is resized for each entry.
std::optional<std::string> readEntry(zip_t* archive, zip_uint64_t index, std::uint64_t size, std::vector<std::uint8_t>& bytes)
{
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!file)
        return std::string("could not open an archive entry: ") + zip_strerror(archive);
    bytes.resize(size);
    std::uint64_t done = 0;
    // One read may deliver less than asked for, so reading goes on until the listed size is
    // reached. Data that ends sooner is a failure.
    while (done < size) {
        const auto read = zip_fread(file.get(), bytes.data() + done, size - done);
        if (read <= 0)
            return std::string("could not read an archive entry");
        done += static_cast<std::uint64_t>(read);
    }
    return std::nullopt;
}

}

std::variant<std::filesystem::path, std::string> extractInstaller(std::span<const std::uint8_t> archiveBytes,
    const std::filesystem::path& folder)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes in the caller's ownership; the source only refers to them, so they
    // must stay in place until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(archiveBytes.data(), archiveBytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::string("could not read the archive");
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // An opened archive takes over the source, but after a failed open it is still ours to
        // free. The reason is copied out before the error object that holds its text is released.
        zip_source_free(source);
        std::string reason = std::string("could not read the archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return reason;
    }
    zip_error_fini(&error);

    struct Entry {
        zip_uint64_t index;
        std::string name;
        std::uint64_t size;
        bool directory;
    };
    std::vector<Entry> entries;
    const auto count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return std::string("could not read the archive's listing");
        const std::string name = stat.name;
        if (!isContainedEntryName(name))
            return "the archive entry \"" + name + "\" would be written outside its folder";
        const bool directory = !name.empty() && (name.back() == '/' || name.back() == '\\');
        entries.push_back({static_cast<zip_uint64_t>(i), name, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0, directory});
    }

    std::optional<std::filesystem::path> installer;
    std::vector<std::uint8_t> bytes;
    for (const auto& entry : entries) {
        // Joining an absolute path would replace `folder` altogether, so any root is stripped from
        // the entry's name first.
        const auto target = folder / std::filesystem::path(entry.name).relative_path();
        std::error_code fsError;
        if (entry.directory) {
            std::filesystem::create_directories(target, fsError);
            if (fsError)
                return "could not extract " + entry.name + ": " + fsError.message();
            continue;
        }
        // An archive may list a file without listing its folders. Folders that already exist are
        // no error.
        std::filesystem::create_directories(target.parent_path(), fsError);
        if (fsError)
            return "could not extract " + entry.name + ": " + fsError.message();
        if (auto failure = readEntry(archive.get(), entry.index, entry.size, bytes))
            return *failure;
        if (auto failure = writeNewFile(target, bytes))
            return *failure;
        const auto extension = extensionOf(entry.name);
        // The first match is kept, yet the loop goes on so that files the installer may need
        // beside it are extracted too.
        if (!installer && (extension == "exe" || extension == "msi"))
            installer = target;
    }
    if (!installer)
        return std::string("no installer in the archive");
    return *installer;
}

}
