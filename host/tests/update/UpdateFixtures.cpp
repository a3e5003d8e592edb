/*
 * Gives the update tests real files, signatures and archives to work on. Keys and signatures come
 * from the minisign command-line tool, run through a shell, and are read back from the files it
 * writes and encoded in base64. ZIP archives are built by libzip in a temporary file and returned
 * as bytes. Failures of the outside tools are thrown, so a test does not go on with a missing
 * fixture.
 */
#include "UpdateFixtures.h"

#include <sodium.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace tovik::testing {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-update-test.XXXXXX").string();
    // mkdtemp creates the folder and replaces the X characters in place, so it needs a writable
    // string, which then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw. A folder that
    // cannot be removed is left behind.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, not an error. The stream-buffer
    // iterators keep whitespace bytes.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string readText(const std::filesystem::path& path)
{
    const auto bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string base64(const std::string& text)
{
    // The length from libsodium counts the terminating zero: three bytes of text need 5 characters
    // here and leave 4 after the trim.
    std::string encoded(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1);  // the terminating zero
    return encoded;
}

void run(const std::string& command)
{
    // popen captures standard output only, so error output is merged in to appear in the
    // exception.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 512> buffer;
    while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // Anything but 0 is a failure, be it the command's exit status or pclose's own -1.
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed: " + output);
}

MinisignKeys::MinisignKeys(const std::filesystem::path& folder, const std::string& name)
    : publicKey(folder / (name + ".pub"))
    , secretKey(folder / (name + ".key"))
{
    // -W makes a key without a password, as nobody is there to type one, and -f overwrites
    // existing files. The paths stand in single quotes, so they must not contain one.
    run("minisign -G -W -f -p '" + publicKey.string() + "' -s '" + secretKey.string() + "'");
}

std::string MinisignKeys::publicKeyBase64() const
{
    return base64(readText(publicKey));
}

std::string MinisignKeys::sign(const std::filesystem::path& file, bool legacy, const std::string& trustedComment) const
{
    const auto signature = file.string() + ".minisig";
    // Removes a signature from an earlier call, so that the one read below comes from this run. A
    // missing file is no error.
    std::filesystem::remove(signature);
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + secretKey.string() + "' -m '" + file.string() + "'" +
        (trustedComment.empty() ? "" : " -t '" + trustedComment + "'"));
    return base64(readText(signature));
}

std::vector<std::uint8_t> zipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    char name[] = "/tmp/tovik-zip-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0)
        throw std::runtime_error("cannot make a temporary file");
    // mkstemp is used for the unique name. libzip opens the file by that name, so the descriptor
    // is not needed.
    close(descriptor);
    int error = 0;
    zip_t* archive = zip_open(name, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot make a ZIP archive");
    for (const auto& [entry, content] : entries) {
        // libzip copies the buffer only at zip_close, so keep every content alive until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // The final 0 above leaves the buffer with the caller, so libzip does not free it.
        // zip_file_add returns the new entry's index, or a negative number on failure.
        if (!source || zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + entry + " to a ZIP archive");
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write a ZIP archive");
    // The archive is written out by zip_close, so the bytes can be read only after it.
    auto bytes = readBytes(name);
    std::filesystem::remove(name);
    return bytes;
}

}
