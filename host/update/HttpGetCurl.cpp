/*
 * Performs one blocking GET with libcurl, which calls back into this code while curl_easy_perform
 * runs. A Transfer on the stack of httpGet carries the state between the callbacks: onHeader keeps
 * the length of the latest answer, and onBody fixes the head at the first block before passing
 * blocks to the receiver. Once the transfer is over, httpGet fills in the head if no body came and
 * turns a curl failure into a text that names the URL.
 */
#include "update/HttpGet.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>

namespace tovik::update {

namespace {

void initialiseOnce()
{
    // Threads that arrive together wait here until the first has finished the global set-up, so
    // none creates a handle before it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* handle = nullptr;
    // Borrowed from the caller of httpGet, which outlives the transfer because the call blocks.
    const std::function<bool(const HttpHead&, std::span<const std::uint8_t>)>* onBlock = nullptr;
    HttpHead head;
    bool headKnown = false;
    // Kept apart from head because it changes with the headers of each answer, while head is fixed
    // once.
    std::optional<std::uint64_t> contentLength;

    // The first call wins: the head that the receiver saw with the first block is also the one
    // httpGet returns.
    void learnHead()
    {
        if (headKnown)
            return;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
        head.contentLength = contentLength;
        headKnown = true;
    }
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char, which bytes above 0x7F
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Line endings are cut at the back as well, since libcurl hands over a header line with its CR LF.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    // The data is not null-terminated, so its length has to come from the two sizes.
    const std::string_view line(data, size * count);
    // A new status line starts the headers of another answer (after a redirect or a 100).
    if (line.rfind("HTTP/", 0) == 0) {
        transfer.contentLength.reset();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && equalsIgnoringCase(trimmed(line.substr(0, colon)), "content-length")) {
        const auto value = trimmed(line.substr(colon + 1));
        std::uint64_t length = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value must be digits that fit 64 bits: "1024" is kept, while "12a", "-1" and
        // an empty value leave no length.
        if (!value.empty() && error == std::errc{} && end == value.data() + value.size())
            transfer.contentLength = length;
        else
            transfer.contentLength.reset();
    }
    // Any other count would make libcurl end the transfer with an error.
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Here 0 equals the length given, so libcurl takes it as success, and the receiver gets no
    // empty block.
    if (length == 0)
        return 0;
    transfer.learnHead();
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(data), length);
    // A receiver that returns false makes curl_easy_perform fail, so the stop comes back as a
    // transport error.
    return (*transfer.onBlock)(transfer.head, block) ? length : CURL_WRITEFUNC_ERROR;
}

}

bool hasHeader(const HeaderList& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return true;
    }
    return false;
}

HttpOutcome httpGet(const HttpRequest& request, const std::function<bool(const HttpHead&, std::span<const std::uint8_t>)>& onBlock)
{
    initialiseOnce();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle)
        return {{}, std::string("the HTTP client could not start")};
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.onBlock = &onBlock;

    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : request.headers)
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    // libcurl keeps only the pointer to this list, so the list must live until the transfer is
    // over.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList, &curl_slist_free_all);

    // Zeroed so that an empty text can be told apart below, where the general text for the result
    // code takes its place.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (request.timeout)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    // Only a proxy that is asked for: the environment's proxy variables are not this program's settings.
    curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy ? request.proxy->c_str() : "");

    const CURLcode result = curl_easy_perform(curl);
    // Does nothing if a block has arrived; otherwise, as for an empty body or a failed connection,
    // the head is taken now.
    transfer.learnHead();
    // A status such as 404 is not a failure here: the caller finds it in the head, with no
    // transport error.
    if (result != CURLE_OK)
        return {transfer.head, std::string("request to ") + request.url + " failed: " + (errorText[0] ? errorText : curl_easy_strerror(result))};
    return {transfer.head, std::nullopt};
}

}
