/*
 * Gives the program's arguments from anywhere. A list set by the program or a test wins; otherwise
 * each call reads the process's NUL-separated command line again, uncached.
 */
#include "platform/program_arguments.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace platform {

namespace {

std::mutex g_lock;
// An empty optional means "use the process's own", whereas a set empty vector means "no
// arguments".
std::optional<std::vector<std::string>> g_arguments;

std::vector<std::string> processArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\0', at);
        const std::size_t stop = end == std::string::npos ? all.size() : end;
        args.push_back(all.substr(at, stop - at));
        // A trailing NUL moves at to the end, so it adds no empty argument: "prog\0-x\0" gives
        // ["prog", "-x"].
        at = stop + 1;
    }
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

} // namespace

std::vector<std::string> programArguments() {
    {
        std::lock_guard lock(g_lock);
        if (g_arguments)
            return *g_arguments;
    }
    return processArguments();
}

void setProgramArguments(std::vector<std::string> Arguments) {
    std::lock_guard lock(g_lock);
    g_arguments = std::move(Arguments);
}

void clearProgramArguments() {
    std::lock_guard lock(g_lock);
    g_arguments.reset();
}

} // namespace platform
