#include "update/BrowserLink.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <sys/types.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace hvupdate
{
bool openLinkInBrowser (const juce::String& link)
{
#if JUCE_LINUX
    // JUCE's launcher builds a "/bin/sh -c" command line from the link, where
    // "$(...)", backquotes or a quote in a feed's link would run commands.
    const std::string url = juce::URL (link).toString (true).toStdString();
    const char* const launchers[] = { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "chromium",
                                      "google-chrome" };

    const pid_t child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The grandchild runs the browser on its own, so nobody has to wait for it.
        setsid();

        if (fork() == 0)
        {
            for (const auto* launcher : launchers)
            {
                const char* const argv[] = { launcher, url.c_str(), nullptr };
                execvp (launcher, const_cast<char* const*> (argv));
            }
        }

        _exit (0);
    }

    int status = 0;

    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    return true;
#else
    return juce::URL (link).launchInDefaultBrowser();
#endif
}
} // namespace hvupdate
