#include "LocalHttpServer.h"

#include <cerrno>
#include <sys/socket.h>

namespace updatetest
{
namespace
{
constexpr int maxLifetimeMs = 120000;
constexpr int requestReadTimeoutMs = 3000;
constexpr juce::uint32 sendTimeoutMs = 10000;

// Winsock reports a full send buffer through WSAGetLastError, not errno.
bool sendWouldBlock()
{
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EAGAIN || errno == EWOULDBLOCK;
#endif
}

bool sendAll (juce::StreamingSocket& socket, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    const auto deadline = juce::Time::getMillisecondCounter() + sendTimeoutMs;

    while (size > 0)
    {
        // MSG_NOSIGNAL: a client that hangs up must not kill the test with SIGPIPE.
        const auto sent = ::send (socket.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);

        if (sent < 0 && sendWouldBlock())
        {
            // Accepted sockets may be non-blocking: wait for room in the send buffer.
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            socket.waitUntilReady (false, 50);
            continue;
        }

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= static_cast<size_t> (sent);
    }

    return true;
}

juce::String reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        default:  return "Status";
    }
}
} // namespace

LocalHttpServer::LocalHttpServer()
    : juce::Thread ("test http server")
{
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    stopThread (5000);
    listener.close();
}

juce::String LocalHttpServer::urlFor (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LocalHttpServer::setRoute (const juce::String& path, Response response)
{
    const juce::ScopedLock sl (lock);
    routes[path] = std::move (response);
}

juce::StringArray LocalHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

int LocalHttpServer::countRequests (const juce::String& path) const
{
    int count = 0;

    for (const auto& request : getRequests())
        if (request.upToFirstOccurrenceOf ("\n", false, false) == path)
            ++count;

    return count;
}

int LocalHttpServer::countHungUp (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    for (const auto& hungUpPath : hungUp)
        if (hungUpPath == path)
            ++count;

    return count;
}

void LocalHttpServer::run()
{
    const auto endTime = juce::Time::getMillisecondCounter() + maxLifetimeMs;

    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < endTime)
    {
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client != nullptr)
            answer (std::move (client));
    }

    hanging.clear();
}

void LocalHttpServer::answer (std::unique_ptr<juce::StreamingSocket> client)
{
    std::string received;
    const auto deadline = juce::Time::getMillisecondCounter() + requestReadTimeoutMs;

    while (received.find ("\r\n\r\n") == std::string::npos && juce::Time::getMillisecondCounter() < deadline)
    {
        if (client->waitUntilReady (true, 50) != 1)
            continue;

        char buffer[4096];
        const int n = client->read (buffer, sizeof (buffer), false);

        if (n <= 0)
            return;

        received.append (buffer, static_cast<size_t> (n));
    }

    const auto head = juce::String::fromUTF8 (received.data(), static_cast<int> (received.size()));
    const auto requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

    Response response;
    response.status = 404;

    {
        const juce::ScopedLock sl (lock);
        requests.add (path + "\n" + head.fromFirstOccurrenceOf ("\r\n", false, false).trim());

        if (const auto found = routes.find (path); found != routes.end())
            response = found->second;
    }

    if (response.gate != nullptr)
        while (! response.gate->wait (50))
            if (threadShouldExit())
                return;

    if (response.hang)
    {
        hanging.push_back (std::move (client));
        return;
    }

    juce::String header = "HTTP/1.1 " + juce::String (response.status) + " " + reasonPhrase (response.status) + "\r\n";

    for (const auto& [name, value] : response.headers)
        header << name << ": " << value << "\r\n";

    header << "Content-Length: " << juce::String (static_cast<juce::int64> (response.body.size())) << "\r\n"
           << "Connection: close\r\n\r\n";

    if (sendAll (*client, header.toRawUTF8(), header.getNumBytesAsUTF8()))
    {
        if (response.dripBytesPerSecond > 0)
            drip (*client, response.body, response.dripBytesPerSecond);
        else if (sendAll (*client, response.body.data(), response.body.size()) && response.awaitHangUp
                 && awaitHangUp (*client))
        {
            const juce::ScopedLock sl (lock);
            hungUp.add (path);
        }
    }

    client->close();
}

bool LocalHttpServer::awaitHangUp (juce::StreamingSocket& client)
{
    const auto deadline = juce::Time::getMillisecondCounter() + sendTimeoutMs;

    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (client.waitUntilReady (true, 50) != 1)
            continue;

        char buffer[256];

        if (client.read (buffer, sizeof (buffer), false) <= 0)
            return true;
    }

    return false;
}

void LocalHttpServer::drip (juce::StreamingSocket& client, const std::string& body, int bytesPerSecond)
{
    constexpr int stepMs = 50;
    const auto step = static_cast<size_t> (juce::jmax (1, bytesPerSecond * stepMs / 1000));

    // Ends with the server, and when the client hangs up.
    for (size_t sent = 0; sent < body.size() && ! threadShouldExit(); sent += step)
    {
        if (! sendAll (client, body.data() + sent, juce::jmin (step, body.size() - sent)))
            return;

        wait (stepMs);
    }
}

int findClosedPort()
{
    juce::StreamingSocket probe;

    if (! probe.createListener (0, "127.0.0.1"))
        return 0;

    const int port = probe.getBoundPort();
    probe.close();
    return port;
}
} // namespace updatetest
