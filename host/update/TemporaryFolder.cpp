/*
 * Gives a download a place on disk: a randomly named folder, and a write that reports failure as
 * text.
 */
#include "update/TemporaryFolder.h"

#include "bridge/SystemRandom.h"

#include <cstdio>
#include <fstream>

namespace tovik::update {

std::variant<std::filesystem::path, std::string> makeTemporaryFolder()
{
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error)
        return "no temporary folder: " + error.message();
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Twelve random bytes become 24 hexadecimal digits in the name.
        unsigned char random[12];
        try {
            bridge::systemRandomBytes(random, sizeof random);
        } catch (const std::exception& e) {
            return std::string("no temporary folder: ") + e.what();
        }
        std::string name = "tovik-update-";
        for (const unsigned char byte : random) {
            // Two digits and the closing null that snprintf writes.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            name += hex;
        }
        const auto folder = base / name;
        // False without an error means that a folder of this name already exists, so another name
        // is tried. With an error, a new name would not help and the loop ends.
        if (std::filesystem::create_directory(folder, error)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
            return folder;
        }
        if (error)
            return "could not create a temporary folder: " + error.message();
    }
    return std::string("could not create a temporary folder: every name was taken");
}

std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    if (std::filesystem::exists(path))
        return "could not write " + path.string() + ": it exists";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails only now, on a full disk for
    // example, is caught because the stream is tested afterwards.
    file.close();
    if (!file)
        return "could not write " + path.string();
    return std::nullopt;
}

}
