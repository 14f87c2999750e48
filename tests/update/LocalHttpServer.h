#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace updatetest
{
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for feed checks: each path
// answers with a scripted response. It stops when destroyed, or by itself after
// two minutes.
class LocalHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        std::vector<std::pair<juce::String, juce::String>> headers; // sent in this order
        std::string body;
        bool hang = false; // accept and read the request, then never answer
        int dripBytesPerSecond = 0; // above 0: the body trickles out at this rate
        std::shared_ptr<juce::WaitableEvent> gate = nullptr; // when set, the answer waits until it is signalled
        bool awaitHangUp = false; // after the body, wait for the client to close the connection
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    bool isListening() const { return port > 0; }
    juce::String urlFor (const juce::String& path) const;

    void setRoute (const juce::String& path, Response response);

    // Requests seen so far, as "<path>\n<header lines>".
    juce::StringArray getRequests() const;
    int countRequests (const juce::String& path) const;
    // Answers with awaitHangUp that the client read and then hung up on.
    int countHungUp (const juce::String& path) const;

private:
    void run() override;
    void answer (std::unique_ptr<juce::StreamingSocket> client);
    bool awaitHangUp (juce::StreamingSocket& client);
    void drip (juce::StreamingSocket& client, const std::string& body, int bytesPerSecond);

    juce::StreamingSocket listener;
    int port = 0;
    mutable juce::CriticalSection lock;
    std::map<juce::String, Response> routes;
    juce::StringArray requests;
    juce::StringArray hungUp;
    std::vector<std::unique_ptr<juce::StreamingSocket>> hanging;
};

// A port on 127.0.0.1 with nothing listening on it.
int findClosedPort();
} // namespace updatetest
