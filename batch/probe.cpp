// Exits 0 when it runs as a native i386 program with its argv[0] intact.
#include <cstring>

int main(int argc, char** argv) { return argc >= 1 && strcmp(argv[0], "orv-probe") == 0 ? 0 : 1; }
