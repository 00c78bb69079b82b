// The bare zlib program that a conversion's time and memory are compared with:
//   vantrixer-zlib-floor inflate FILE.gz...        inflates each file whole, keeps nothing
//   vantrixer-zlib-floor deflate IN OUT.gz...      deflates IN into each OUT at the default level
#include "zlib_floor.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    using namespace vantrixer::bench;
    if (argc >= 3 && std::strcmp(argv[1], "inflate") == 0) {
        for (int i = 2; i < argc; ++i) {
            if (inflateWholeFile(argv[i]) < 0) {
                std::fprintf(stderr, "vantrixer-zlib-floor: cannot inflate %s\n", argv[i]);
                return 1;
            }
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "deflate") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        for (int i = 3; i < argc; ++i) {
            if (in.bad() || !deflateToFile(argv[i], bytes)) {
                std::fprintf(stderr, "vantrixer-zlib-floor: cannot deflate into %s\n", argv[i]);
                return 1;
            }
        }
        return 0;
    }
    std::fprintf(stderr, "usage: vantrixer-zlib-floor inflate FILE.gz... | deflate IN OUT.gz...\n");
    return 2;
}
