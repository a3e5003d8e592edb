#pragma once

#include <cstdint>
#include <map>
#include <mutex>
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

private:
    void serve();
    void handle(int connection);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Response> m_responses;
    std::vector<Request> m_requests;
    bool m_stopping = false;
};

}
