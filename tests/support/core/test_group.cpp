#include "test_group.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace nivra::test::group {

namespace {

std::map<std::string, Main> &members()
{
    static std::map<std::string, Main> all;
    return all;
}

} // namespace

Member::Member(const char *name, Main main)
{
    members().emplace(name, main);
}

int run(int argc, char *argv[])
{
    const auto found = argc > 1 ? members().find(argv[1]) : members().end();
    if (found == members().end()) {
        std::fprintf(stderr, "usage: %s <test> [QTest options]\nThe tests of this executable:\n", argv[0]);
        for (const auto &[name, main] : members())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees its own name where the executable's stood, then its options.
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}

} // namespace nivra::test::group
