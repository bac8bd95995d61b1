/*
 * Prints the usage line and exits with status 1.
 */
#include <cstdio>
int main(int argc, char**) {
    std::puts("usage: tarnc [options] <source> [output]");
    return 1;
}
