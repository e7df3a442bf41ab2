#include <cstdio>

#include "tools/imagegen/BundleImages.h"

// Draws the bundle's images into the directory given as the only argument.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle-dir>\n", argv[0]);
        return 2;
    }
    const int failed = imagegen::writeAll(argv[1]);
    if (failed > 0) std::fprintf(stderr, "imagegen: %d image(s) could not be written to %s\n", failed, argv[1]);
    return failed > 0 ? 1 : 0;
}
