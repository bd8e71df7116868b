// The floor for a command-line read's start-up: a program that links only the C++ runtime and
// the picture decoder's libraries, reads one picture file and prints its size.
//   lean_start FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "picture/picture_decoder.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(file), {}};
    const tarvelon::DecodedPicture picture = tarvelon::DecodePicture(data);
    if (!picture.ok()) return 1;
    std::printf("%d x %d\n", picture.widthPx, picture.heightPx);
}
