#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovik::testing {

// A small HTTP/1.1 server on a loopback port for the update tests: answers each path with a
// scripted response and records the requests it saw. One connection at a time, closed after
// each answer.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // Without Content-Length the body ends when the connection closes.
        bool contentLength = true;
        // Sends the head and this many bytes of the body, and the rest only once release() is
        // called: a transfer seen mid-way.
        std::optional<std::size_t> holdAfter;
        // Reads the request and answers nothing until the server ends: an endpoint gone quiet.
        bool silent = false;
        // Sends the body one byte at a time, this far apart: a transfer that never quite stalls.
        std::optional<std::chrono::milliseconds> dripEvery;
    };
    struct Request {
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
    };

    LocalHttpServer();
    ~LocalHttpServer();

    void answer(const std::string& path, Response response);
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const;
    // Lets a held answer send the rest of its body.
    void release();

private:
    void serve();
    void handle(int connection);
    // Waits this long, or less if the server ends; false when it ends.
    bool pause(std::chrono::milliseconds time);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Response> m_responses;
    std::vector<Request> m_requests;
    std::condition_variable m_releasedOrStopping;
    bool m_released = false;
    bool m_stopping = false;
};

}
