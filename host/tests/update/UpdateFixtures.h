#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik::testing {

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string base64(const std::string& text);

// Runs a shell command; throws with its output when it fails.
void run(const std::string& command);

// A key pair made by the real minisign tool, and signatures it makes.
struct MinisignKeys {
    explicit MinisignKeys(const std::filesystem::path& folder, const std::string& name = "key");
    // base64 of the public-key file, as the program is built with it.
    std::string publicKeyBase64() const;
    // base64 of the signature file minisign writes for `file` (pre-hashed unless `legacy`).
    std::string sign(const std::filesystem::path& file, bool legacy = false, const std::string& trustedComment = "") const;

    std::filesystem::path publicKey;
    std::filesystem::path secretKey;
};

// A ZIP archive holding the given entries in order (name → content), built with libzip.
std::vector<std::uint8_t> zipArchive(const std::vector<std::pair<std::string, std::string>>& entries);

}
