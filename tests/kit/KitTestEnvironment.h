#pragma once

namespace kittest
{
// Points the update files at the program's temporary folder and the feed at a
// closed local port again (a test that changed them restores them with this).
void isolateUpdateFiles();
} // namespace kittest
