/*
 * Runs a scripted HTTP server for tests on one thread of its own, started by the constructor and
 * joined by the destructor. That thread accepts a connection, reads the request head, records it,
 * looks up the answer by path and writes it whole, held back or byte by byte before taking the
 * next connection. The test's thread shares the answers, the recorded requests and the two flags
 * with it, under m_mutex; one condition variable wakes the waits for a release or the end.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tovik::testing {

namespace {

// False when the client has gone.
bool sendAll(int socket, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // could end the test process.
        const auto n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}

LocalHttpServer::LocalHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the kernel for a free one; getsockname then writes the
    // chosen port into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on a loopback port");
    m_port = ntohs(address.sin_port);
    // Started in the body, not in an initialiser: m_thread is declared before the mutex and flags
    // that serve() uses.
    m_thread = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Wakes an answer that is held, silent or dripping, which the join below would otherwise wait
    // for.
    m_releasedOrStopping.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

void LocalHttpServer::answer(const std::string& path, Response response)
{
    // A later answer for the same path replaces the earlier one; handle() sends from its own copy,
    // so one already under way does not change.
    std::lock_guard lock(m_mutex);
    m_responses[path] = std::move(response);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalHttpServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        // Never reset, so later held answers go out without waiting too.
        m_released = true;
    }
    m_releasedOrStopping.notify_all();
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LocalHttpServer::serve()
{
    while (true) {
        // The 100 ms limit brings the loop back to m_stopping even when no client connects.
        pollfd waiting{m_listener, POLLIN, 0};
        ::poll(&waiting, 1, 100);
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        if (!(waiting.revents & POLLIN))
            continue;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        handle(connection);
        ::close(connection);
    }
}

void LocalHttpServer::handle(int connection)
{
    std::string received;
    char buffer[4096];
    while (received.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    const auto lineEnd = received.find("\r\n");
    const auto requestLine = received.substr(0, lineEnd);
    // In "GET /a?b=1 HTTP/1.1" the path starts at 4 and ends before the space at 10: "/a?b=1",
    // query included.
    const auto pathStart = requestLine.find(' ') + 1;
    request.path = requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);
    std::size_t at = lineEnd + 2;
    while (true) {
        const auto end = received.find("\r\n", at);
        if (end == at || end == std::string::npos)
            break;
        const auto line = received.substr(at, end - at);
        const auto colon = line.find(':');
        auto name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[name] = value;
        at = end + 2;
    }

    Response response;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before anything is sent, so a client that has its answer finds its request in
        // requests().
        m_requests.push_back(request);
        const auto found = m_responses.find(request.path);
        response = found != m_responses.end() ? found->second : Response{404, "not found"};
    }
    if (response.silent) {
        std::unique_lock lock(m_mutex);
        // release() wakes this wait as well, but only the server's end satisfies it.
        m_releasedOrStopping.wait(lock, [this] { return m_stopping; });
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\nConnection: close\r\n";
    if (response.contentLength && response.status != 204)
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    sendAll(connection, head + "\r\n");
    if (response.holdAfter) {
        sendAll(connection, response.body.substr(0, *response.holdAfter));
        std::unique_lock lock(m_mutex);
        m_releasedOrStopping.wait(lock, [this] { return m_released || m_stopping; });
        if (m_stopping)
            return;
        response.body.erase(0, *response.holdAfter);
    }
    if (response.dripEvery) {
        for (const char byte : response.body) {
            if (!sendAll(connection, std::string(1, byte)) || !pause(*response.dripEvery))
                return;
        }
    } else {
        sendAll(connection, response.body);
    }
    ::shutdown(connection, SHUT_WR);
}

bool LocalHttpServer::pause(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_mutex);
    // wait_for answers the predicate's last value, so the result is true when the full time has
    // passed.
    return !m_releasedOrStopping.wait_for(lock, time, [this] { return m_stopping; });
}

}
