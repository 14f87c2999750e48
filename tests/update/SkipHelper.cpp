// Child process for the cross-process skip test: waits for a common start time,
// then records many skips for its own product. Arguments: product id, count,
// start time (ms since 1970). The update folder comes from HALVERN_UPDATE_DIR.
#include "update/Service.h"

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    const juce::String product (argv[1]);
    const int count = juce::String (argv[2]).getIntValue();
    const auto startAt = juce::String (argv[3]).getLargeIntValue();

    while (juce::Time::currentTimeMillis() < startAt)
        juce::Thread::sleep (1);

    for (int i = 1; i <= count; ++i)
        hvupdate::Service::setSkipped (product, "1.0." + juce::String (i));

    return 0;
}
