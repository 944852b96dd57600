// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target on the files named on its command line, as ordinary
// tests do with the seed corpus in builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
        // Said first, so a failure below names the input and how to replay it.
        std::fprintf(stderr, "replaying %s (again: %s %s)\n", argv[i], argv[0], argv[i]);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
