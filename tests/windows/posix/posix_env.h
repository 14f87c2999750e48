#pragma once

// setenv and unsetenv as the tests use them; Windows has neither. The C
// runtime's _putenv_s also sets the process environment that JUCE reads, and
// an empty value removes the variable.
#include <stdlib.h>

inline int setenv (const char* name, const char* value, int overwrite)
{
    if (! overwrite && getenv (name) != nullptr)
        return 0;
    return _putenv_s (name, value) == 0 ? 0 : -1;
}

inline int unsetenv (const char* name)
{
    return _putenv_s (name, "") == 0 ? 0 : -1;
}
